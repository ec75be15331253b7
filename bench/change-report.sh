#!/usr/bin/env bash
# What the change report adds to a rehearsal: a demo database filled to about 500 MB (rows of a
# table with a primary key and of one without), rehearsed embedded; prints the database's size,
# the rehearsal's seconds, the report's two readings (every table before and after the update)
# and their share, from the rehearsal's JSON.
#   BUILD=build (the build folder)  ROWS=3000000 (rows of each filler table)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
rows=${ROWS:-3000000}
work=$(mktemp -d /tmp/rvbench-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/tools/rvmkdemo" "$work/demo" tests/fixtures 2000 >/dev/null
db="$work/demo/data/rv.fdb"
isql-fb -q "$db" <<SQL
CREATE TABLE BENCH_KEYED (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(60));
CREATE TABLE BENCH_ROWS (ID INTEGER, TXT VARCHAR(60));
COMMIT;
SET TERM ^ ;
EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < $rows) DO BEGIN
  INSERT INTO BENCH_KEYED VALUES (:I, LPAD(:I, 60, 'x'));
  INSERT INTO BENCH_ROWS VALUES (:I, LPAD(:I, 60, 'y')); I = I + 1; END END^
SET TERM ; ^
COMMIT;
SQL
echo "database: $(du -m "$db" | cut -f1) MB, $((2 * rows)) filler rows"
/usr/bin/time -f "peak memory: %M kB" "$build/src/rvimport" --rehearse --package "$work/demo" --database "$db" --json \
  --quiet 2>"$work/time" | python3 -c 'import json,sys
a=[json.loads(l) for l in sys.stdin if l.startswith("{")][-1]
c=a["changes"]
print("rehearsal: %.2f s (exit %d); the report: %d tables, %d rows read, %.2f s (%.1f %% of the rehearsal)" % (
  a["seconds"], a["status"], c["tablesRead"], c["rowsRead"], c["seconds"], 100 * c["seconds"] / a["seconds"]))'
grep "peak memory" "$work/time"
