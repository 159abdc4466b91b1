#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test twice (the CUPS
# tests on a queue of a private CUPS daemon): with the fonts a desktop has,
# the Noto families among them, and again with the Noto families hidden, so that
# a test holds whichever faces a machine has. Then the Debian package is built,
# installed, used and removed; then every test runs again under the sanitizers,
# both ways, and each fuzz harness for a short while where clang with libFuzzer is installed.
# Each stage tells how long it took. With TESS_NO_SKIPS=1 (CI) a test that skips
# in the run with every package installed fails it.
set -euo pipefail
cd "$(dirname "$0")/.."

start=$SECONDS
stage() {
  local name=$1 t0=$SECONDS
  shift
  echo "test.sh: == $name" >&2
  "$@"
  echo "test.sh: == $name took $((SECONDS - t0)) s" >&2
}

strict=()
if [ "${TESS_NO_SKIPS:-0}" = 1 ]; then strict=(--no-skips); fi

build() {
  # Line tables only: stacks and profiles keep file and line, and the build takes
  # about two thirds of the time it takes with full debugging information.
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
  cmake --build build
}

fuzz() {
  # The fuzz harnesses need clang's libFuzzer runtime, which the build itself does not.
  if command -v clang++ >/dev/null &&
    echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
    ./scripts/fuzz.sh 20
  else
    echo "test.sh: clang with libFuzzer is not installed; the fuzz harnesses were not run" >&2
  fi
}

stage "packages" ./scripts/deps.sh
stage "build" build
# The tests run beside a CUPS daemon of their own with a real queue; it is stopped
# when they end, also when one fails. The daemon keeps the system's fonts; only
# the tests see them without Noto.
stage "tests" ./scripts/with-cups.sh ./scripts/ctest.sh build "${strict[@]}"
stage "tests without Noto" ./scripts/with-cups.sh ./scripts/without-noto.sh ./scripts/ctest.sh build
# The Debian package: built, validated, installed, used and removed (needs root).
stage "package" ./scripts/package-test.sh
# The sanitizer tree is built once and its tests run both ways as well: without
# Noto the scripts take the paths for text that no face covers, with it they are
# shaped and embedded, and the second run costs a minute on two cores, a small
# part of the stage's build.
stage "sanitizers" ./scripts/with-cups.sh ./scripts/test-sanitize.sh "${strict[@]}"
stage "sanitizers without Noto" ./scripts/with-cups.sh ./scripts/without-noto.sh ./scripts/ctest.sh build-asan
stage "fuzzers" fuzz
echo "test.sh: everything passed in $((SECONDS - start)) s" >&2
