// A short, deterministic run of a fuzz entry for `make test`, without clang:
// every seed of the corpus directory, then a fixed number of mutations of them
// (byte flips, cuts, splices, repeated pieces, and tokens of the target's
// dictionary file, one token a line, inserted between blanks) drawn from a fixed seed, so every run feeds
// the same inputs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int kFuzzSmokeMutations = 4000;
constexpr std::size_t kFuzzSmokeMaxLen = 4096;

std::vector<std::string> fuzz_smoke_read_words(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> words;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) words.push_back(line);
  }
  return words;
}

std::vector<std::string> fuzz_smoke_read_corpus(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> seeds;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    seeds.push_back(text.str());
  }
  return seeds;
}

std::string fuzz_smoke_mutate(const std::vector<std::string>& seeds, const std::vector<std::string>& words,
                              std::mt19937_64& rng) {
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % std::max<std::size_t>(n, 1)); };
  std::string s = seeds[pick(seeds.size())];
  const int steps = 1 + static_cast<int>(pick(4));
  for (int i = 0; i < steps; ++i) {
    const std::size_t at = pick(s.size() + 1);
    switch (pick(6)) {
      case 0:  // flip a byte
        if (!s.empty()) s[pick(s.size())] = static_cast<char>(rng());
        break;
      case 1:  // cut the tail
        s.resize(at);
        break;
      case 2:  // insert a token of the dictionary
        if (!words.empty()) s.insert(at, " " + words[pick(words.size())] + " ");
        break;
      case 3: {  // splice in a piece of another seed
        const std::string& other = seeds[pick(seeds.size())];
        const std::size_t from = pick(other.size() + 1);
        s.insert(at, other.substr(from, pick(other.size() - from + 1)));
        break;
      }
      case 4:  // erase a range
        s.erase(at, pick(16));
        break;
      default: {  // repeat a piece, which builds deep nesting and long lists
        const std::string piece = s.substr(at, 1 + pick(12));
        for (std::size_t k = pick(64); k > 0 && s.size() < kFuzzSmokeMaxLen; --k) s.insert(at, piece);
        break;
      }
    }
  }
  if (s.size() > kFuzzSmokeMaxLen) s.resize(kFuzzSmokeMaxLen);
  return s;
}

void fuzz_smoke_run(const std::string& s) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <corpus directory> <dictionary file>\n", argv[0]);
    return 2;
  }
  const auto seeds = fuzz_smoke_read_corpus(argv[1]);
  const auto words = fuzz_smoke_read_words(argv[2]);
  if (seeds.empty()) {
    std::fprintf(stderr, "no seeds in %s\n", argv[1]);
    return 2;
  }
  for (const auto& s : seeds) fuzz_smoke_run(s);
  std::mt19937_64 rng(0x5eed5eedULL);
  for (int i = 0; i < kFuzzSmokeMutations; ++i) fuzz_smoke_run(fuzz_smoke_mutate(seeds, words, rng));
  std::printf("%zu seeds and %d mutations read\n", seeds.size(), kFuzzSmokeMutations);
  return 0;
}
