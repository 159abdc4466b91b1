#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tessaline needs.
# Idempotent: quiet and fast when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic fonts-urw-base35 fontconfig adwaita-icon-theme
  fonts-noto-core fonts-noto-cjk
  poppler-utils mupdf-tools xvfb xauth gettext fonts-symbola
  desktop-file-utils appstream lintian man-db
  libharfbuzz-dev libfribidi-dev libfontconfig-dev libdeflate-dev qpdf
  libcups2-dev cups printer-driver-cups-pdf cups-ipp-utils
  libsource-highlight-dev
  libarchive-dev libuchardet-dev libicu-dev unicode-data
  bash-completion locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The locales the tests run the command line under: its messages follow the locale's
# language and encoding.
for spec in ja_JP:UTF-8:ja_JP.UTF-8 ja_JP:EUC-JP:ja_JP.eucJP en_US:UTF-8:en_US.UTF-8; do
  IFS=: read -r input charset name <<<"$spec"
  normal=$(printf '%s' "$name" | tr 'A-Z' 'a-z' | sed 's/-//g')
  if ! locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/-//g' | grep -qx "$normal"; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO localedef -i "$input" -f "$charset" "$name" 2>/dev/null || echo "Could not make the locale $name" >&2
  fi
done
