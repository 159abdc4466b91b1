#!/usr/bin/env bash
# Builds the Debian package from build/, checks it with lintian and the desktop
# validators, installs it, prints from the installed program outside the build
# tree, and removes it again. Needs root (or password-less sudo) for apt-get;
# without it the check is skipped with a message.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then SUDO="sudo"; else
    echo "package-test.sh: not root and no password-less sudo; the package was not installed and tested" >&2
    exit 0
  fi
fi
if dpkg-query -W -f='${Status}' tessaline 2>/dev/null | grep -q '^install ok installed$'; then
  echo "package-test.sh: a tessaline package is installed already; it is left alone and not tested" >&2
  exit 0
fi

rm -f build/tessaline_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls "$root"/build/tessaline_*.deb)
lintian --fail-on error --suppress-tags maintscript-calls-ldconfig "$deb"
# The toolkit's Japanese texts are loaded at run time: only the package names them.
dpkg-deb -f "$deb" Depends | grep -q qt6-translations-l10n

work=$(mktemp -d)
cleanup() {
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tessaline >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
desktop-file-validate /usr/share/applications/Tessaline.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.example.tessaline.metainfo.xml >/dev/null
man -l /usr/share/man/man1/Tessaline.1.gz >/dev/null
# The Japanese page, found by man under a Japanese locale, without a warning.
test -z "$(LC_ALL=ja_JP.UTF-8 MANWIDTH=80 man --warnings -l /usr/share/man/ja/man1/Tessaline.1.gz 2>&1 >/dev/null)"
LC_ALL=ja_JP.UTF-8 man -w Tessaline | grep -q '/man/ja/man1/Tessaline.1'
# The shell's completion, where bash-completion loads it on demand.
bash -n /usr/share/bash-completion/completions/Tessaline

# From a folder outside the build tree, with a settings file of its own.
cd "$work"
export XDG_CONFIG_HOME="$work/config" HOME="$work"
test "$(/usr/bin/Tessaline --version)" = "Tessaline 1.3.0.1"
/usr/bin/Tessaline --help | grep -q -- '--print-to='
if /usr/bin/Tessaline --no-such-switch 2>/dev/null; then echo "an unknown switch was accepted" >&2; exit 1; fi

# The conversion kit comes from the program's own library folder: EUC-JP and
# ISO-2022-JP lines read back as Japanese.
mkdir -p in "$XDG_CONFIG_HOME/Tessaline"
cp "$root"/tests/fixtures/japanese-*.txt in/
printf '[JConvert]\nDllIndex=1\nConvType=0\n' > "$XDG_CONFIG_HOME/Tessaline/Tessaline.ini"
/usr/bin/Tessaline --print-to="$work/out.pdf" "$work/in" '*.txt' 2>/dev/null
pages=$(pdfinfo out.pdf | awk '/^Pages:/ { print $2 }')
test "$pages" -ge 3
text=$(pdftotext out.pdf -)
for f in euc jis sjis; do
  echo "$text" | grep -q "japanese-$f.txt"
done
test "$(echo "$text" | grep -c '日本語の文章です')" -eq 3

# The highlighting definitions of our own are installed in the program's data
# folder, where it finds them.
test -f /usr/share/tessaline/highlight/toml.lang
mkdir -p toml
cp "$root"/tests/fixtures/highlight/sample.toml toml/
/usr/bin/Tessaline --print-to="$work/toml.pdf" --set Format.Highlight=2 "$work/toml" '*.toml' 2>/dev/null
pdftotext toml.pdf - | grep -q 'tessaline'

$SUDO env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tessaline >/dev/null
test ! -e /usr/bin/Tessaline
test ! -e /usr/share/tessaline
test ! -e /usr/lib/tessaline
echo "package-test.sh: $(basename "$deb") built, validated, installed, printed $pages pages, removed" >&2
