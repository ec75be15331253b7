#!/bin/bash
# The loader's throughput of two builds side by side: runs their rvbench alternately, so that the
# machine's drift hits both, and prints the mean of each figure per build.
#   bash bench/compare-loader.sh OLD_RVBENCH NEW_RVBENCH [LINES] [ROUNDS]
# e.g. a build of the previous commit in /tmp/old:  git worktree add /tmp/oldtree HEAD~1 &&
#   cmake -S /tmp/oldtree -B /tmp/old -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build /tmp/old --target rvbench
# Needs the loopback server of scripts/start-server.sh (RV_TEST_SERVER, RV_TEST_USER, RV_TEST_PASSWORD).
set -euo pipefail
old=$1 new=$2 lines=${3:-100000} rounds=${4:-3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((r = 1; r <= rounds; r++)); do
    for which in old new; do
        bin=$old
        [ "$which" = new ] && bin=$new
        "$bin" "$lines" > "$out/$which.$r" 2>&1
    done
done
figure() { # build, label: the mean lines/s of that line over the rounds
    awk -v label="$2" '$1 == label":" { sum += $2; n++ } END { if (n) printf "%.0f", sum / n }' "$out/$1".*
}
printf '%-10s %12s %12s %8s\n' "lines/s" old new new/old
for label in loader baseline blocks; do
    o=$(figure old "$label") n=$(figure new "$label")
    printf '%-10s %12s %12s %8s\n' "$label" "$o" "$n" "$(awk -v a="$n" -v b="$o" 'BEGIN { printf "%.3f", a / b }')"
done
