#!/usr/bin/env bash
# The batch mode on Hindi text against paps writing PostScript, alternately in one
# session: 6,000 lines of the Hindi message catalogues the system holds (msgunfmt
# of /usr/share/locale/hi/LC_MESSAGES/*.mo, the msgstr texts), every row shaped.
# paps shapes with Pango and writes its PostScript to a file; we write the PDF.
#
#   bench/hindi-vs-paps.sh [build/bin/Tessaline] [rounds]
#
# Needs paps, gettext and a Devanagari face (fonts-noto-core); none of them is a
# build dependency, only this measurement uses them.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bench_start "${1:-build/bin/Tessaline}"
rounds=${2:-5}
mkdir -p "$work/in"

for mo in /usr/share/locale/hi/LC_MESSAGES/*.mo; do
  msgunfmt "$mo" 2>/dev/null || true
done | sed -n 's/^msgstr "\(.*\)"$/\1/p' | sed 's/\\n/ /g' | grep -P '[\x{0900}-\x{097F}]' |
  head -n 6000 >"$work/in/lines.txt" || true
# Fewer lines than 6,000 come round again.
for _ in 1 2 3 4 5 6; do cat "$work/in/lines.txt"; done | head -n 6000 >"$work/in/hindi.txt" || true
lines=$(wc -l <"$work/in/hindi.txt")
echo "text: $lines lines, $(wc -c <"$work/in/hindi.txt") bytes"
[ "$lines" -gt 0 ] || { echo "no Hindi catalogues on this machine" >&2; exit 1; }

ours() { measure "$bin" --print-to="$work/out/ours.pdf" "$work/in/hindi.txt"; }
peer() { measure sh -c "paps --header '$work/in/hindi.txt' >'$work/out/peer.ps'"; }

ours >/dev/null
peer >/dev/null
alternate "paps" "$rounds"
echo "pages: ours $(pdf_pages "$work/out/ours.pdf"), paps $(grep -c '^%%Page:' "$work/out/peer.ps")"
echo "faces in our PDF: $(pdffonts "$work/out/ours.pdf" | awk 'NR > 2 {printf "%s ", $1}')"
echo "ratio ours/paps: wall $(ratio "$ours_total" "$peer_total")"
