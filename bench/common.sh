# shellcheck shell=bash disable=SC2034
# Sourced by the scripts that time the batch mode against another program: the
# program under test, a work folder that goes when the script ends, a settings
# folder of its own, and the measurement of one command.
#
#   bench_start PROGRAM   sets bin, work and XDG_CONFIG_HOME

bench_start() {
  bin=$(realpath "$1")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
  mkdir -p "$XDG_CONFIG_HOME" "$work/out"
}

# Wall seconds, processor seconds (user and system), system seconds and peak
# resident kilobytes of one command; on a busy machine the processor time is the
# fairer figure.
measure() {
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>&1
  awk '{printf "%s %.2f %s %s\n", $1, $2 + $3, $3, $4}' "$work/time"
}

# The number of pages of a PDF.
pdf_pages() {
  pdfinfo "$1" | awk '/^Pages/{print $2}'
}

# a / b to three decimals.
ratio() {
  echo "$1 / $2" | bc -l | cut -c1-5
}
