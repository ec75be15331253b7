#!/usr/bin/env bash
# What a console mode costs before it does anything: --check on the demo database against isql-fb
# reading one row of the same file, in instructions (callgrind, the whole process with its dynamic
# loader) and in shared libraries loaded; the console program loads no window library.
#   bash bench/check-startup.sh [BUILD]      (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/rvmkdemo" "$work/demo" tests/fixtures 400 >/dev/null
echo "select count(*) from rdb\$database;" >"$work/one-row.sql"
instructions() {
    # --check ends 1 when versions are pending: its status is no failure here
    { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null || true; } |
        sed -nE 's/.*Collected : ([0-9]+).*/\1/p'
}
check=$(instructions "$build/src/rvimport" --check --package "$work/demo" --database "$work/demo/data/rv.fdb")
isql=$(instructions isql-fb -q -i "$work/one-row.sql" "$work/demo/data/rv.fdb")
libraries=$(ldd "$build/src/rvimport" | wc -l)
qt=$(ldd "$build/src/rvimport" | grep -ci 'libQt6' || true)
window=$(ldd "$build/src/rvimport-window" | wc -l)
awk -v c="$check" -v i="$isql" -v l="$libraries" -v q="$qt" -v w="$window" 'BEGIN {
    printf "--check: %.1fM instructions; isql-fb reading one row: %.1fM (%.2fx)\n", c / 1e6, i / 1e6, c / i
    printf "shared libraries: rvimport %d (Qt: %d), rvimport-window %d\n", l, q, w
}'
