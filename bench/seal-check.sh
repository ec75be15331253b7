#!/usr/bin/env bash
# The cost of a sealed package's check against the run it guards, on the embedded engine: a demo
# installation with at least 1 GB of data files (LINES, as scripts/demo.sh takes it; default
# 8000000: six files of 4 million lines, 1.05 GB), sealed by the program; then
#   - the seal written (--seal-package: every file hashed once),
#   - the check alone (--check), its seconds from the JSON's "seal": every file hashed and copied on
#     the way into the checked copy in $TMPDIR (else /var/tmp), which a run reads alone,
#   - the unattended run of the whole package, its seconds and the seal's share of them.
# Usage: bash bench/seal-check.sh [BUILD_DIR] [LINES]     (run from the source tree)
set -euo pipefail
build="${1:-build}"
lines="${2:-8000000}"
work=$(mktemp -d "${TMPDIR:-/tmp}/rvsealbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/tools/rvmkdemo" "$work/demo" tests/fixtures "$lines" >/dev/null
cp "$build/src/rvimport" "$work/demo/rvimport"
cd "$work/demo"
bytes=$(find . -name '*.TXT' -printf '%s\n' | awk '{ s += $1 } END { print s }')
echo "data files: $((bytes / 1000000)) MB"
start=$(date +%s%N)
./rvimport --seal-package . >/dev/null
echo "seal written: $(( ($(date +%s%N) - start) / 1000000 )) ms"
field() { python3 -c "import json,sys; d=json.loads(sys.stdin.read()); print($1)"; }
# Cold where the machine lets us drop the page cache (root), warm otherwise.
sync; echo 3 2>/dev/null >/proc/sys/vm/drop_caches && echo "(page cache dropped)" || true
{ ./rvimport --check --json 2>/dev/null || true; } | field "'check: seal %s, %d files in %.2f s' % (d['seal']['state'], d['seal']['filesChecked'], d['seal']['seconds'])"
sync; echo 3 2>/dev/null >/proc/sys/vm/drop_caches || true
{ ./rvimport --unattended --confirm-backup --confirm-no-users --json 2>/dev/null || true; } | field \
  "'run: status %d, %.1f s; its seal check %.2f s = %.2f %% of the run' % (d['status'], d['seconds'], d['seal']['seconds'], 100 * d['seal']['seconds'] / d['seconds'])"
