#!/usr/bin/env bash
# Sets up and starts the wizard on a demo installation: installs what is missing, builds, creates
# demo/ (settings, registry file, embedded database at data version 80, a three-version package)
# and starts the wizard there.   LINES=n sets the demo's size: n/2 lines in each of its six data
# files (default 100000).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
rm -rf demo
./build/tools/rvmkdemo demo tests/fixtures "${LINES:-100000}" >/dev/null
cp build/src/rvimport build/src/rvimport-window demo/ # the console program and the window it starts
echo "Demo installation: $root/demo"
unattended="$root/demo/rvimport --unattended --confirm-backup --confirm-no-users"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/demo/rvimport"
fi
echo "No display is available: the wizard is started under Xvfb for ${DEMO_SECONDS:-20} seconds, where nobody can see it."
echo "Run the same package without a window:"
echo "  $unattended"
xvfb-run -a timeout "${DEMO_SECONDS:-20}" "$root/demo/rvimport" || true
