#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang into build-fuzz/ and runs each one for
# the given number of seconds (default 30) on its seed corpus in tests/fuzz/corpus/.
# New inputs the fuzzer finds stay in build-fuzz/corpus/, never in the checkout.
# A crash or sanitizer finding ends the script with failure; the reproducer is
# written to build-fuzz/crashes/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is missing (Debian: clang libclang-rt-14-dev)" >&2
  exit 1
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTESSALINE_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzzers

export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for seeds in tests/fuzz/corpus/*/; do
  name="$(basename "$seeds")"
  work="build-fuzz/corpus/$name"
  crashes="build-fuzz/crashes/$name"
  mkdir -p "$work" "$crashes"
  echo "== fuzz_$name for ${seconds}s" >&2
  if ! ./build-fuzz/bin/"fuzz_$name" -max_total_time="$seconds" -max_len=4096 -timeout=25 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$crashes/" "$work" "$seeds" 2>"build-fuzz/fuzz_$name.log"; then
    echo "fuzz_$name: FAILED, reproducer in $crashes/" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "build-fuzz/fuzz_$name.log" | head -5 >&2 || true
    status=1
  else
    grep -E '^stat::number_of_executed_units' "build-fuzz/fuzz_$name.log" >&2 || true
  fi
done
exit "$status"
