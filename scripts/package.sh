#!/usr/bin/env bash
# Builds the Debian package build/tessaline_<version>_<arch>.deb; install it with
#   sudo apt-get install ./build/tessaline_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target Tessaline jcode gzipped_docs
rm -f build/tessaline_*.deb
(cd build && cpack -G DEB >/dev/null)
ls "$(pwd)"/build/tessaline_*.deb
