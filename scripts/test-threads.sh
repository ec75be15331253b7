#!/usr/bin/env bash
# The run on a worker thread beside the window's thread, under ThreadSanitizer: the worker, the
# cancel handshake and the view bridge's hand-over, with a recording view and the real database
# (Debian's Qt and Firebird client are not instrumented, so the window itself is tested elsewhere).
# First a deliberately racy probe, which ThreadSanitizer must report: proof that it is active.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/start-server.sh
cmake -S . -B build-tsan -G Ninja -DRV_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-tsan --target rvthreadtests rvtsanprobe
export TSAN_OPTIONS="suppressions=$(pwd)/scripts/tsan.supp halt_on_error=1 exitcode=66 second_deadlock_stack=1"
set +e
probe=$(./build-tsan/tests/rvtsanprobe 2>&1)
status=$?
set -e
if [ "$status" -ne 66 ] || ! grep -q "WARNING: ThreadSanitizer: data race" <<<"$probe"; then
  echo "ThreadSanitizer did not report the racy probe (exit status $status):" >&2
  echo "$probe" >&2
  exit 1
fi
echo "ThreadSanitizer is active: it reported the racy probe."
export RV_TEST_SERVER=${RV_TEST_SERVER:-localhost}
export RV_TEST_USER=${RV_TEST_USER:-RVTEST}
export RV_TEST_PASSWORD=${RV_TEST_PASSWORD:-rvtest}
./build-tsan/tests/rvthreadtests
