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

# Runs the functions ours and peer alternately, rounds times, and prints each
# round; sums their wall and processor seconds in ours_total, peer_total,
# ours_cpu and peer_cpu.
#
#   alternate PEER-NAME ROUNDS
alternate() {
  local name=$1 i o oc os om p pc ps pm
  ours_total=0 peer_total=0 ours_cpu=0 peer_cpu=0
  for i in $(seq "$2"); do
    read -r o oc os om < <(ours)
    read -r p pc ps pm < <(peer)
    echo "round $i: ours ${o}s (cpu ${oc}s, system ${os}s, ${om} kB)  $name ${p}s (cpu ${pc}s, system ${ps}s, ${pm} kB)"
    ours_total=$(echo "$ours_total + $o" | bc -l)
    peer_total=$(echo "$peer_total + $p" | bc -l)
    ours_cpu=$(echo "$ours_cpu + $oc" | bc -l)
    peer_cpu=$(echo "$peer_cpu + $pc" | bc -l)
  done
}

# The number of pages of a PDF.
pdf_pages() {
  pdfinfo "$1" | awk '/^Pages/{print $2}'
}

# a / b to three decimals.
ratio() {
  echo "$1 / $2" | bc -l | cut -c1-5
}
