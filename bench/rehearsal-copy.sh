#!/usr/bin/env bash
# The rehearsal's copy against the logical copy (a backup and a restore) of the same database, in one
# run: a demo database filled to about 160 MB (2.3 million rows in one table), rehearsed embedded and on
# the loopback server, each with the copy it chooses and with --logical-copy. Prints the seconds of
# each copy (the copy under the backup lock and its fix-up, or the backup and the restore) as the
# rehearsal's JSON reports them.
#   BUILD=build (the build folder)  ROWS=2300000
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
rows=${ROWS:-2300000}
work=$(mktemp -d /tmp/rvbench-XXXXXX)
chmod 0777 "$work" # the server makes its copy here too
trap 'rm -rf "$work"' EXIT
"$build/tools/rvmkdemo" "$work/demo" tests/fixtures 2000 >/dev/null
db="$work/demo/data/rv.fdb"
isql-fb -q "$db" <<SQL
CREATE TABLE BENCH_FILL (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(40));
COMMIT;
SET TERM ^ ;
EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < $rows) DO BEGIN
  INSERT INTO BENCH_FILL VALUES (:I, LPAD(:I, 40, 'x')); I = I + 1; END END^
SET TERM ; ^
COMMIT;
SQL
chmod 0666 "$db"
chmod 01777 "$work/demo/data" # the server makes its own copy there; sticky, as a shared folder should be
echo "database: $(du -m "$db" | cut -f1) MB"
user=${RV_TEST_USER:-RVTEST}
password=${RV_TEST_PASSWORD:-rvtest}
printf '[Login]\nUserName=%s\nPassword=%s\n' "$user" "$password" >"$work/server.conf"
chmod 0600 "$work/server.conf"
seconds() { # the copy's seconds from the JSON: copy method, first step, second step
  python3 -c 'import json,sys
a=[json.loads(l) for l in sys.stdin if l.startswith("{")][-1]
j=a["rehearsal"]; j["status"]=a["status"]
o=j
print("%-8s %7.2f s (%.2f + %.2f)  exit %s" % (o["copyMethod"], o["backupSeconds"]+o["restoreSeconds"], o["backupSeconds"], o["restoreSeconds"], o.get("status")))'
}
for target in embedded server; do
  if [ $target = embedded ]; then args=(--database "$db"); else args=(--server localhost --database "$db" --settings "$work/server.conf"); fi
  for copy in chosen --logical-copy; do
    extra=(); [ $copy = chosen ] || extra=(--logical-copy)
    printf '%-9s %-15s ' $target $copy
    "$build/src/rvimport" --rehearse --package "$work/demo" "${args[@]}" "${extra[@]}" --json --quiet 2>/dev/null | seconds || true
  done
done
