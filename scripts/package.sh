#!/usr/bin/env bash
# Builds the Debian package rvimport_VERSION_ARCH.deb in build-deb/ (a release build of its own,
# without tests) and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >/dev/null
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build-deb
(cd build-deb && cpack >/dev/null)
ls "$PWD"/build-deb/rvimport_*.deb
