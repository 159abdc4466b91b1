#!/usr/bin/env bash
# The batch mode on many small files against reading them: 100,000 files of ten
# lines in 100 folders, printed to PDF and, alternately in the same session, read
# by cat in list order into a file. The floor of the batch mode is reading the
# files; the ratio says how far above it the listing, the scan, the layout, the
# drawing and the writer are. With strace installed it also counts the system
# calls of a run of 300 of the files, per file.
#
#   bench/small-files-vs-cat.sh [build/bin/Tessaline] [rounds] [files]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bench_start "${1:-build/bin/Tessaline}"
rounds=${2:-3}
count=${3:-100000}
mkdir -p "$work/small"

folders=100
per=$(((count + folders - 1) / folders))
text=$(for i in $(seq 0 9); do echo "line $i of a small file, some words to print"; done)
for d in $(seq 0 $((folders - 1))); do
  mkdir -p "$work/small/$d"
  (cd "$work/small/$d" && for f in $(seq 0 $((per - 1))); do printf '%s\n' "$text" >"$f.txt"; done)
done
files=$(find "$work/small" -name '*.txt' | wc -l)
echo "tree: $files files of 10 lines"

ours() { measure "$bin" --print-to="$work/out/ours.pdf" "$work/small" '*.txt' -R; }
peer() { measure sh -c "find '$work/small' -name '*.txt' -print0 | sort -z | xargs -0 cat >'$work/out/cat.txt'"; }

# One warm-up of each, so that both find the files in the page cache.
ours >/dev/null
peer >/dev/null
alternate "cat" "$rounds"
echo "pages: $(pdf_pages "$work/out/ours.pdf")"
echo "ratio ours/cat: wall $(ratio "$ours_total" "$peer_total")"

if command -v strace >/dev/null; then
  mkdir -p "$work/few"
  for f in $(seq 0 $((per < 300 ? per - 1 : 299))); do cp "$work/small/0/$f.txt" "$work/few/"; done
  few=$(find "$work/few" -name '*.txt' | wc -l)
  strace -f -c -o "$work/strace" "$bin" --print-to="$work/out/few.pdf" "$work/few" '*.txt' >/dev/null 2>&1 || true
  echo "system calls per file ($few files, start-up included):"
  awk -v n="$few" '$NF ~ /^(openat|newfstatat|statx|read|pread64|close|getdents64)$/ {
    printf "  %-12s %6.2f\n", $NF, $4 / n }' "$work/strace"
fi
