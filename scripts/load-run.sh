#!/bin/bash
# Many batch runs at once into one folder, sharing one temporary folder: a third
# print files, a third standard input, a third write to standard output. Every run
# must end with 0, every PDF must be whole (qpdf --check), and nothing may be left
# in the temporary folder or beside the targets.
#   scripts/load-run.sh [BUILD-DIR] [RUNS]
set -u
build=${1:-build}
runs=${2:-50}
program=$(realpath "$build/bin/Tessaline")
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/out" "$work/tmp" "$work/config/Tessaline" "$work/runtime"
chmod 700 "$work/runtime"
printf '[Format]\nPrintDate=0\n' >"$work/config/Tessaline/Tessaline.ini"
inputs=(/usr/include/stdio.h /usr/include/stdlib.h /usr/include/string.h /usr/include/unistd.h)
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
pids=()
for ((i = 0; i < runs; i++)); do
  case $((i % 3)) in
  0) "$program" --print-to="$work/out/files-$i.pdf" "${inputs[@]}" 2>"$work/out/err-$i" & ;;
  1) cat "${inputs[@]}" | "$program" --print-to="$work/out/stdin-$i.pdf" --title="in $i" - 2>"$work/out/err-$i" & ;;
  2) "$program" --print-to=/dev/stdout "${inputs[@]}" >"$work/out/stdout-$i.pdf" 2>"$work/out/err-$i" & ;;
  esac
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=$((failed + 1))
done
bad=0
for pdf in "$work"/out/*.pdf; do
  qpdf --check "$pdf" >/dev/null 2>&1 || { bad=$((bad + 1)); echo "not whole: $pdf"; }
done
left=$(find "$work/tmp" -mindepth 1 | wc -l)
hidden=$(find "$work/out" -name '.*' | wc -l)
pdfs=$(ls "$work"/out/*.pdf | wc -l)
printf 'runs %d, failed %d, PDFs %d, not whole %d, left in the temporary folder %d, hidden beside the targets %d\n' \
  "$runs" "$failed" "$pdfs" "$bad" "$left" "$hidden"
[ "$failed" -eq 0 ] && [ "$bad" -eq 0 ] && [ "$left" -eq 0 ] && [ "$hidden" -eq 0 ] && [ "$pdfs" -eq "$runs" ]
