#!/usr/bin/env bash
# Builds the Debian package rvimport_VERSION_ARCH.deb in build-deb/ (a release build of its own,
# without tests) and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >/dev/null
# The distribution's hardening flags. CMake reads neither CPPFLAGS nor LDFLAGS on its own: the
# preprocessor's (the fortify level) go with the compiler's, the linker's (relro, bind now) by name.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build build-deb
(cd build-deb && cpack >/dev/null)
ls "$PWD"/build-deb/rvimport_*.deb
