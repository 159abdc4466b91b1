#!/usr/bin/env bash
# The batch mode's peak memory on one very long line, against the line's length: a
# file of one line of letters with a word at its end, and the same length of NUL
# bytes on standard input (printed as marks, --binary). A line is read through the
# store's window in pieces, so the peak must not grow with the line; each run prints
# the peak resident size and what it costs per byte of the line, and checks that the
# line's last word is on the last page.
#
#   bench/longline-memory.sh [build/bin/Tessaline] [MiB...]   (default: 8 64)
set -euo pipefail
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
bench_start "${1:-build/bin/Tessaline}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(8 64)

# Peak resident size in KiB of the command, from the kernel's account of the child.
peak() {
  python3 - "$@" <<'EOF'
import resource, subprocess, sys
stdin = open(sys.argv[1], 'rb') if sys.argv[1] != '-' else None
code = subprocess.call(sys.argv[2:], stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, code)
EOF
}

# What a file of one short line peaks at: the rest is what the long line costs.
echo "a short line LASTWORD" >"$work/short.txt"
read -r base _ < <(peak - "$bin" --print-to="$work/short.pdf" "$work/short.txt")
echo "one short line: peak $((base / 1024)) MiB"

report() { # name bytes kib code
  awk -v n="$1" -v b="$2" -v k="$3" -v c="$4" -v base="$base" \
    'BEGIN { printf "%-30s peak %8.1f MiB, %+7.1f MiB over a short line: %6.3f bytes per byte of the line; exit %s\n",
             n, k / 1024, (k - base) / 1024, (k - base) * 1024 / b, c }'
}

for mib in "${sizes[@]}"; do
  bytes=$((mib * 1024 * 1024))
  python3 -c "import sys; n=$bytes; w=b'abcdefghi '; sys.stdout.buffer.write(w*(n//10) + b'x'*(n%10) + b'LASTWORD\n')" \
    >"$work/line.txt"
  read -r kib code < <(peak - "$bin" --print-to="$work/line.pdf" "$work/line.txt")
  report "letters, $mib MiB" "$bytes" "$kib" "$code"
  pages=$(pdf_pages "$work/line.pdf")
  if ! pdftotext -f "$pages" -l "$pages" "$work/line.pdf" - | grep -q LASTWORD; then
    echo "longline-memory: the line's last word is not on its last page" >&2
    exit 1
  fi
  head -c "$bytes" /dev/zero >"$work/zeros"
  read -r kib code < <(peak "$work/zeros" "$bin" --binary --print-to="$work/zeros.pdf" -)
  report "NUL bytes on stdin, $mib MiB" "$bytes" "$kib" "$code"
  rm -f "$work/line.txt" "$work/zeros" "$work/"*.pdf
done
