#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (the CUPS tests
# on a queue of a private CUPS daemon); then the Debian package is built, installed,
# used and removed; then every test runs again under the sanitizers, and each fuzz
# harness for a short while where clang with libFuzzer is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
# Line tables only: stacks and profiles keep file and line, and the build takes
# about two thirds of the time it takes with full debugging information.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build
# The tests run beside a CUPS daemon of their own with a real queue; it is stopped
# when they end, also when one fails.
./scripts/with-cups.sh ctest --test-dir build --output-on-failure -j"$(nproc)"

# The Debian package: built, validated, installed, used and removed (needs root).
./scripts/package-test.sh

./scripts/with-cups.sh ./scripts/test-sanitize.sh

# The fuzz harnesses need clang's libFuzzer runtime, which the build itself does not.
if command -v clang++ >/dev/null &&
  echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  ./scripts/fuzz.sh 20
else
  echo "test.sh: clang with libFuzzer is not installed; the fuzz harnesses were not run" >&2
fi
