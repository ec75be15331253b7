#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 300).
# Crashing inputs are left in build-fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
jobs=${JOBS:-2}
CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DRV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz
mkdir -p build-fuzz/crashes
run() {
  local t=$1
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
  "build-fuzz/fuzz/fuzz$t" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -artifact_prefix="build-fuzz/crashes/$t/" "build-fuzz/corpus/$t" "fuzz/seeds/$t" $([ "$t" = Script ] && echo tests/fixtures) \
    >"build-fuzz/$t.log" 2>&1 && echo "$t: $(grep -E '^#[0-9]+.*(DONE|pulse)' "build-fuzz/$t.log" | tail -1)" \
    || echo "$t: FAILED, see build-fuzz/$t.log"
}
export -f run
export seconds
printf '%s\n' Ini RegFile Numbers LineReader Script VersionInfo Seal | xargs -P "$jobs" -I{} bash -c 'run {}'
