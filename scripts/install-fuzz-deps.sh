#!/usr/bin/env bash
# Installs the libFuzzer runtime of clang 14 for `make fuzz` (only what is
# missing). Never needed by `make test`, which drives the fuzz entry itself.
set -euo pipefail

if ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  exit 0
fi

echo "installing: libclang-rt-14-dev"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends libclang-rt-14-dev
