#!/usr/bin/env bash
# Builds everything but the benchmarks with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs every test there; any sanitizer finding fails its test.
# Arguments go to scripts/ctest.sh (--no-skips, then ctest's own).
# The sanitizer options (and the leak suppressions for Qt's own allocations) come with
# the tests from tests/CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
# -O1 with line tables only: the sanitizers' stacks keep their file and line, and
# the build is much quicker than with full optimisation and debugging information.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DTESSALINE_SANITIZE=ON -DTESSALINE_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
./scripts/ctest.sh build-asan "$@"
