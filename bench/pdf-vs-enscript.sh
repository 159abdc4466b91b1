#!/usr/bin/env bash
# The batch mode against enscript and ps2pdf on the C headers of libc6-dev, run
# alternately in one session so that both see the same machine; then the corpus
# ten times over (time and peak memory) and 40,000 small files.
#
#   bench/pdf-vs-enscript.sh [build/bin/Tessaline] [rounds]
#
# Needs libc6-dev, enscript and ghostscript (not part of scripts/deps.sh: only this
# measurement uses them).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bench_start "${1:-build/bin/Tessaline}"
rounds=${2:-5}
mkdir -p "$work/corpus"

# The corpus as a tree of its own, so that the batch lists exactly these files.
dpkg -L libc6-dev | grep '\.h$' | while read -r f; do
  [ -f "$f" ] && install -D -m 644 "$f" "$work/corpus${f#/usr/include}"
done
files=$(find "$work/corpus" -name '*.h' | wc -l)
lines=$(find "$work/corpus" -name '*.h' -print0 | xargs -0 cat | wc -l)
echo "corpus: $files files, $lines lines"

ours() { measure "$bin" --print-to="$work/out/ours.pdf" "$work/corpus" '*.h' -R; }
# enscript writes its PostScript to a file that ps2pdf then converts: read from a
# pipe, Ghostscript takes its input one byte per system call, which would make the
# peer about four times slower than it is.
peer() {
  measure sh -c "find '$work/corpus' -name '*.h' | sort | xargs enscript -q -p - >'$work/out/peer.ps' && ps2pdf '$work/out/peer.ps' '$work/out/peer.pdf'"
}

alternate "enscript, ps2pdf" "$rounds"
echo "pages: ours $(pdf_pages "$work/out/ours.pdf"), peer $(pdf_pages "$work/out/peer.pdf")"
echo "size: ours $(stat -c %s "$work/out/ours.pdf") bytes, peer $(stat -c %s "$work/out/peer.pdf") bytes"
echo "ratio ours/peer: wall $(ratio "$ours_total" "$peer_total"), cpu $(ratio "$ours_cpu" "$peer_cpu")"

# Ten times the corpus: ten copies of the tree.
mkdir -p "$work/ten"
for k in $(seq 10); do cp -r "$work/corpus" "$work/ten/$k"; done
read -r t tc _ tm < <(measure "$bin" --print-to="$work/out/ten.pdf" "$work/ten" '*.h' -R)
echo "10x corpus: ${t}s (cpu ${tc}s), peak ${tm} kB, $(pdf_pages "$work/out/ten.pdf") pages"

# Many small files: 40,000 of five lines.
mkdir -p "$work/small"
for d in $(seq 0 39); do
  mkdir -p "$work/small/$d"
  for f in $(seq 0 999); do printf 'line one\nline two\nline three\nline four\nline five\n' >"$work/small/$d/$f.txt"; done
done
read -r s sc _ sm < <(measure "$bin" --print-to="$work/out/small.pdf" "$work/small" '*.txt' -R)
echo "40,000 small files: ours ${s}s (cpu ${sc}s, ${sm} kB), $(pdf_pages "$work/out/small.pdf") pages"
read -r ps pc _ psm < <(measure sh -c "find '$work/small' -name '*.txt' | sort | xargs enscript -q -p - >'$work/out/peer-small.ps' && ps2pdf '$work/out/peer-small.ps' '$work/out/peer-small.pdf'")
echo "40,000 small files: enscript, ps2pdf ${ps}s (cpu ${pc}s, ${psm} kB)"
