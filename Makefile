# make test: install what is missing, build with AddressSanitizer and
#            UndefinedBehaviorSanitizer, run every test.
# make fuzz: build the libFuzzer targets (SQL parser, storage readers, document
#            operation readers) and run each for FUZZ_SECONDS (the test build
#            runs short deterministic passes).
# make crash-test: the long storage crash tests (power cuts and SIGKILL rounds).
# make run:  install what is missing, build optimised, run the main job
#            (`quorvyn config validate quorvyn.toml`; RUN_ARGS=... runs another command).
JOBS ?= $(shell nproc)
ASAN_DIR := build/asan
REL_DIR := build/release
GENERATOR := -G Ninja

.PHONY: deps test run build-asan build-release bench fuzz crash-test format clean

deps:
	@bash scripts/install-deps.sh

$(ASAN_DIR)/build.ninja: | deps
	cmake -S . -B $(ASAN_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DQUORVYN_SANITIZE=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"

$(REL_DIR)/build.ninja: | deps
	cmake -S . -B $(REL_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DQUORVYN_TESTS=OFF

build-asan: deps $(ASAN_DIR)/build.ninja
	cmake --build $(ASAN_DIR) -j $(JOBS)

build-release: deps $(REL_DIR)/build.ninja
	cmake --build $(REL_DIR) -j $(JOBS) --target quorvyn

test: build-asan
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# The long versions of the storage crash tests (`make test` runs a few of each):
# POWER_CUTS simulated power cuts per directory layout, below the process, and
# CRASH_ROUNDS SIGKILL rounds against one data directory.
POWER_CUTS ?= 3000
CRASH_ROUNDS ?= 200
crash-test: build-asan
	QUORVYN_POWER_CUTS=$(POWER_CUTS) QUORVYN_CRASH_ROUNDS=$(CRASH_ROUNDS) ./$(ASAN_DIR)/tests/storage/storage_tests \
	  --gtest_filter='PowerLossTest.*:ProcessCrashTest.*'

# Until the server can be built, the main job checks the suggested configuration.
RUN_ARGS ?= config validate quorvyn.toml
run: build-release
	./$(REL_DIR)/src/cli/quorvyn $(RUN_ARGS)

bench: deps
	@bash scripts/install-bench-deps.sh
	cmake -S . -B build/bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DQUORVYN_TESTS=OFF -DQUORVYN_BENCH=ON
	cmake --build build/bench -j $(JOBS)

# The build is instrumented by g++ (-fsanitize-coverage=trace-pc) and linked
# with clang's libFuzzer runtime: clang 14 cannot compile libstdc++ 12's
# std::expected over a non-trivial error type, which every module uses.
FUZZ_SECONDS ?= 60
fuzz: deps
	@bash scripts/install-fuzz-deps.sh
	cmake -S . -B build/fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DQUORVYN_SANITIZE=ON -DQUORVYN_TESTS=OFF \
	  -DQUORVYN_FUZZ=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
	cmake --build build/fuzz -j $(JOBS) --target sql_parser_fuzz storage_read_fuzz document_op_fuzz
	mkdir -p build/fuzz/corpus build/fuzz/storage_corpus build/fuzz/document_corpus
	./build/fuzz/fuzz/sql_parser_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	  build/fuzz/corpus fuzz/corpus/sql
	./build/fuzz/fuzz/storage_read_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=8192 build/fuzz/storage_corpus
	./build/fuzz/fuzz/document_op_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	  build/fuzz/document_corpus fuzz/corpus/document

format:
	git ls-files '*.h' '*.cc' | xargs clang-format -i

clean:
	rm -rf build
