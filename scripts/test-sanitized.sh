#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/start-server.sh
cmake -S . -B build-asan -G Ninja -DRV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan
export RV_TEST_SERVER=${RV_TEST_SERVER:-localhost}
export RV_TEST_USER=${RV_TEST_USER:-RVTEST}
export RV_TEST_PASSWORD=${RV_TEST_PASSWORD:-rvtest}
# The Firebird client and engine are not built with the sanitizers; their own allocations that
# live until the process ends are not ours to report.
# The copy lies where every user can read it: some tests start the program as another user, which
# may not enter the clone's folder (a clone under /root), and the checker stops when it cannot read
# its suppressions.
suppressions=$(mktemp /tmp/rvimport-lsan-XXXXXX.supp)
trap 'rm -f "$suppressions"' EXIT
cp scripts/lsan.supp "$suppressions"
chmod 644 "$suppressions"
export LSAN_OPTIONS=suppressions=$suppressions:print_suppressions=0
# The Firebird client loads and unloads plugins that have thread-local storage; the leak checker's
# record of a thread's dynamic TLS keeps an unloaded module's slot, and scanning that stale range
# crashes the checker itself ("Tracer caught signal 11"). Without tracking dynamic TLS the checker
# still scans every thread's stack, static TLS, registers and the globals.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 1800
