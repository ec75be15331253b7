#!/usr/bin/env bash
# Installs what is missing, starts the loopback Firebird server, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/start-server.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
export RV_TEST_SERVER=${RV_TEST_SERVER:-localhost}
export RV_TEST_USER=${RV_TEST_USER:-RVTEST}
export RV_TEST_PASSWORD=${RV_TEST_PASSWORD:-rvtest}
cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 900
