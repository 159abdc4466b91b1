#!/usr/bin/env bash
# Runs a command on a machine that looks as if the Noto families were not
# installed: a fontconfig configuration of its own (in a temporary folder, reached
# through FONTCONFIG_FILE) takes the system's configuration and rejects every Noto
# font file, so neither Qt nor our own shaping finds one. The system's fonts and
# caches are left alone. The tests must pass this way as well as with Noto: a
# script without a face skips, and nothing may assume a face of one family.
#
# Usage: scripts/without-noto.sh COMMAND [ARGUMENT...]
set -uo pipefail

say() { echo "without-noto.sh: $*" >&2; }

dir=$(mktemp -d /tmp/tessaline-fonts.XXXXXX)
cleanup() { rm -rf "$dir"; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

system=${FONTCONFIG_FILE:-/etc/fonts/fonts.conf}
cat >"$dir/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="no">$system</include>
  <selectfont>
    <rejectfont>
      <glob>*/noto/*</glob>
      <glob>*/Noto*</glob>
    </rejectfont>
  </selectfont>
</fontconfig>
CONF
export FONTCONFIG_FILE="$dir/fonts.conf"

# A Noto face that slipped through would make this run the same as the other one.
left=$(fc-list : family file | grep -i noto)
if [ -n "$left" ]; then
  say "these Noto faces are still visible:"
  echo "$left" | head -5 >&2
  exit 1
fi
say "the Noto families are hidden ($(fc-list : file | wc -l) faces remain)"

"$@"
