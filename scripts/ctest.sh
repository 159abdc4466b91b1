#!/usr/bin/env bash
# Runs every test of a build tree with ctest and then names each test that skipped
# with the reason it gave (ctest itself says only "Skipped"). With --no-skips a
# skipped test fails the run: on a machine that has every package of
# scripts/deps.sh nothing has a reason to skip.
#
# Usage: scripts/ctest.sh BUILD-DIR [--no-skips] [CTEST-ARGUMENT...]
set -uo pipefail

build=${1:?usage: scripts/ctest.sh BUILD-DIR [--no-skips] [CTEST-ARGUMENT...]}
shift
strict=0
if [ "${1:-}" = "--no-skips" ]; then
  strict=1
  shift
fi

ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
status=$?

# The log holds each test's output; a skip is the line after "file:line: Skipped"
# up to GoogleTest's "[  SKIPPED ]".
log="$build/Testing/Temporary/LastTest.log"
skips=""
if [ -f "$log" ]; then
  skips=$(awk '
    /^[0-9]+\/[0-9]+ Test: / { test = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", test); sub(/  # GetParam.*/, "", test) }
    /: Skipped$/ { reason = ""; inskip = 1; next }
    inskip && /^\[  SKIPPED \]/ { print "  " test ": " (reason == "" ? "(no reason given)" : reason); inskip = 0; next }
    inskip { reason = reason (reason == "" ? "" : " ") $0 }
  ' "$log")
fi
if [ -n "$skips" ]; then
  echo "ctest.sh: $(echo "$skips" | wc -l) tests skipped in $build:" >&2
  echo "$skips" >&2
  if [ "$strict" = 1 ]; then
    echo "ctest.sh: no test may skip here (--no-skips)" >&2
    [ "$status" -ne 0 ] || status=1
  fi
fi
exit "$status"
