#!/usr/bin/env bash
# Builds the Debian package rvimport_VERSION_ARCH.deb in build-deb/ (a release build of its own,
# without tests) and prints its path.
#   RV_PACKAGE_BUILD  the build folder (default build-deb; the Debian 13 root builds in its own)
#   RV_DEPS_READY=1   the packages are there already (a root that installed its own)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${RV_PACKAGE_BUILD:-build-deb}
[ "${RV_DEPS_READY:-}" = 1 ] || bash scripts/install-deps.sh >/dev/null
# The distribution's hardening flags. CMake reads neither CPPFLAGS nor LDFLAGS on its own: the
# preprocessor's (the fortify level) go with the compiler's, the linker's (relro, bind now) by name.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$out"
(cd "$out" && cpack >/dev/null)
ls "$PWD/$out"/rvimport_*.deb
