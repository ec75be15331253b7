#!/usr/bin/env bash
# The package check's memory on a data file of one long line: the demo package with DV81/HERST.TXT
# replaced by a single line of MEGABYTES (default 200) MB, checked by --validate-package; prints the
# check's peak resident memory (the kernel's high-water mark of the process) and its time.
# Usage: bash bench/package-check-memory.sh [BUILD_DIR] [MEGABYTES]     (run from the source tree)
set -euo pipefail
build="${1:-build}"
megabytes="${2:-200}"
work=$(mktemp -d "${TMPDIR:-/tmp}/rvcheckbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/tools/rvmkdemo" "$work/demo" tests/fixtures 400 >/dev/null
python3 - "$work/demo/DV81/HERST.TXT" "$megabytes" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(b"     1" + b"x" * (int(sys.argv[2]) * 1024 * 1024) + b"\r\n")
PY
python3 - "$build/src/rvimport" "$work/demo" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run([sys.argv[1], "--validate-package", sys.argv[2]], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
print(f"package check of a one-line data file: peak {peak} MB resident, {time.monotonic() - start:.2f} s")
PY
