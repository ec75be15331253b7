#!/usr/bin/env bash
# The loader's instructions a line against the floor of the same procedure called by a PSQL loop
# inside the engine (callgrind, embedded, the whole process). Each is measured at two sizes and the
# difference taken, so that what a process costs once (the start, the engine's attach, the package)
# drops out and only the work a line adds is left.
#   bash bench/loader-instructions.sh [BUILD] [LINES]     (default build, 20000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
lines=${2:-20000}
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/bench/rvbench" "$@" 2>&1 >/dev/null |
        sed -nE 's/.*Collected : ([0-9]+).*/\1/p'
}
l1=$(instructions --load-only "$lines")
l2=$(instructions --load-only $((2 * lines)))
f1=$(instructions --floor-only "$lines")
f2=$(instructions --floor-only $((2 * lines)))
awk -v l1="$l1" -v l2="$l2" -v f1="$f1" -v f2="$f2" -v n="$lines" 'BEGIN {
    loader = (l2 - l1) / n; floor = (f2 - f1) / n
    printf "instructions a line: loader %.0f, in-engine floor %.0f (%.2fx)\n", loader, floor, loader / floor
}'
