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
export LSAN_OPTIONS=suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0
# The Firebird client loads and unloads plugins that have thread-local storage; the leak checker's
# record of a thread's dynamic TLS keeps an unloaded module's slot, and scanning that stale range
# crashes the checker itself ("Tracer caught signal 11"). Without tracking dynamic TLS the checker
# still scans every thread's stack, static TLS, registers and the globals.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-asan
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j2 --timeout 1800 && exit 0

# LeakSanitizer's own stop-the-world tracer now and then crashes while the process exits ("Tracer
# caught signal 11"), after every test of the program has passed. That is the leak checker failing,
# not a test: such tests, and only they, run once more. A failed test or a leak report never does.
only_the_leak_checker_crashed() {
  local name output
  [ -s Testing/Temporary/LastTestsFailed.log ] || return 1
  while IFS=: read -r _ name; do
    output=$(awk -v t="Testing: $name" '!on && substr($0, length($0) - length(t) + 1) == t {on=1}
                                      on {print} on && /^<end of output>$/ {exit}' \
               Testing/Temporary/LastTest.log)
    grep -q 'Tracer caught signal' <<<"$output" || return 1
    grep -q 'LeakSanitizer has encountered a fatal error' <<<"$output" || return 1
    grep -q '^\[  PASSED  \]' <<<"$output" || return 1
    grep -q '^\[  FAILED  \]\|detected memory leaks' <<<"$output" && return 1
  done < Testing/Temporary/LastTestsFailed.log
  return 0
}
only_the_leak_checker_crashed || exit 1
echo "The leak checker itself crashed at the end of: $(cut -d: -f2 Testing/Temporary/LastTestsFailed.log | tr '\n' ' ')- running those once more."
ctest --output-on-failure --rerun-failed --timeout 1800
