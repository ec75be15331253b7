#!/usr/bin/env bash
# The Ansible rollout (packaging/ansible) on five "hosts" of this machine (ansible_connection=local),
# each with its own demo database: three local files (the embedded engine) and two on the loopback
# server. Tries, in order:
#   1. a broken canary (its database cannot be reached): the rollout stops, nothing else is touched;
#      so does a busy canary (another program holds its database) and an unreachable one, each with
#      its row in the report;
#   2. check mode: every host reports what is pending, and nothing changes;
#   3. a healthy canary, a broken host in the first batch and max_fail_percentage 0: that batch's
#      healthy host is updated, the broken one fails with its cause in the report, and the rollout
#      stops before the second batch;
#   4. the broken host mended, the same playbook again: the rest becomes current, the current ones
#      are "ok" (not changed); the report's rows equal what each database holds.
# Usage: bash scripts/check-rollout.sh [BUILD_DIR]   (the loopback server running; ansible-core installed)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v ansible-playbook >/dev/null || fail "ansible-playbook is not installed"
work=$(mktemp -d /tmp/rvrollout.XXXXXX)
chmod 0755 "$work"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT # KEEP=1: the folder stays for a look
"$build/tools/rvmkdemo" "$work/demo" tests/fixtures 4000 >/dev/null
program="$build/src/rvimport"
settings="$work/server.conf"
printf '[Login]\nUserName=%s\nPassword=%s\n' "${RV_TEST_USER:-RVTEST}" "${RV_TEST_PASSWORD:-rvtest}" >"$settings"
chmod 0600 "$settings"
server=${RV_TEST_SERVER:-localhost}
for h in h1 h2 h3 h4 h5; do cp "$work/demo/data/rv.fdb" "$work/$h.fdb"; done
chmod 0666 "$work"/h*.fdb # the server opens h4 and h5 as its own user
rm "$work/h3.fdb" # the broken host: a database that cannot be reached
# The role's default backup folder is the units' /var/lib/ravendix/backups: what this check makes
# there is removed again, and what was there stays.
backups=/var/lib/ravendix/backups
mkdir -p "$backups"
ours=$(mktemp /tmp/rvrollout-since.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"; find "$backups" -name "*.fbk" -newer "$ours" -delete 2>/dev/null; rm -f "$ours"' EXIT

inventory() { # inventory CANARY
    cat <<INI
[rvimport_canary]
$1

[rvimport_dealers]
h1 rvimport_database=$work/h1.fdb
h2 rvimport_database=$work/h2.fdb
h3 rvimport_database=$work/h3.fdb
h4 rvimport_database=$work/h4.fdb rvimport_server=$server rvimport_settings=$settings
h5 rvimport_database=$work/h5.fdb rvimport_server=$server rvimport_settings=$settings

[rvimport_dealers:vars]
ansible_connection=local
ansible_python_interpreter=$(command -v python3)
rvimport_program=$program
rvimport_package=$work/demo
INI
}
# data version and manufacturer rows of a host's database, as the program reads them
state() {
    local h=$1
    local args=(--check --json --quiet --package "$work/demo" --database "$work/$h.fdb")
    [ "$h" = h4 ] || [ "$h" = h5 ] && args+=(--server "$server" --settings "$settings")
    { "$program" "${args[@]}" 2>/dev/null || true; } | # 1: pending
        python3 -c 'import json,sys; d=json.load(sys.stdin); print(d["database"]["dataVersion"])' || echo none
}
states() { for h in h1 h2 h3 h4 h5; do echo "$h $(state $h)"; done; }
playbook() { # playbook NAME CANARY MORE...: runs the rollout, its output in $work/NAME.out; the exit status
    local name=$1 canary=$2; shift 2
    inventory "$canary" >"$work/$name.ini"
    local status=0
    ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ansible-playbook -i "$work/$name.ini" packaging/ansible/rollout.yml \
        -e rollout_report="$work/$name.json" -e rvimport_busy_delay=1 "$@" >"$work/$name.out" 2>&1 || status=$?
    return $status
}
report() { # report NAME HOST FIELD
    python3 -c 'import json,sys; r={x["host"]: x for x in json.load(open(sys.argv[1]))["hosts"]}; v=r.get(sys.argv[2], {}).get(sys.argv[3]); print("missing" if sys.argv[2] not in r else v)' \
        "$work/$1.json" "$2" "$3"
}
recap() { grep -E "^$2 +:" "$work/$1.out" || true; }

echo "== a broken canary stops the rollout before any other database"
before=$(states)
playbook canary h3 && { cat "$work/canary.out"; fail "the rollout went on after its canary failed"; }
[ "$(states)" = "$before" ] || fail "a database changed after the canary failed"
[ "$(report canary h3 state)" = failed ] || { cat "$work/canary.out"; fail "the report has no failed canary"; }
cause=$(report canary h3 cause)
grep -q "h3.fdb" <<<"$cause" || fail "the canary's cause does not name its database: $cause"
[ "$(report canary h1 state)" = missing ] || fail "a host beside the canary was touched"
# The table on the screen: one line a host, a cause of several lines joined into it.
[ "$(grep -c '"h3  ' "$work/canary.out")" -ge 1 ] && grep '"h3  ' "$work/canary.out" | grep -q "failed .*h3.fdb" ||
    { cat "$work/canary.out"; fail "the table's row of h3 does not hold its cause"; }

echo "== a busy or unreachable canary stops the rollout too, with its report"
cp "$work/demo/data/rv.fdb" "$work/h3.fdb"; chmod 0666 "$work/h3.fdb"
before=$(states)
# Another program holds the canary's file (the embedded engine opens it exclusively): busy.
sleep 120 | isql-fb -q "$work/h1.fdb" >/dev/null 2>&1 &
holder=$!
for _ in $(seq 50); do "$program" --check --quiet --package "$work/demo" --database "$work/h1.fdb" >/dev/null 2>&1 && break
    [ $? -eq 13 ] && break; sleep 0.1; done
playbook busy h1 -e rvimport_busy_retries=1 && { cat "$work/busy.out"; pkill -P $holder; fail "the rollout went on after a busy canary"; }
pkill -P $holder 2>/dev/null || true; kill $holder 2>/dev/null || true; wait $holder 2>/dev/null || true
[ "$(report busy h1 state)" = busy ] || { cat "$work/busy.out"; fail "the report has no busy canary"; }
playbook unreachable "h1 ansible_connection=ssh ansible_host=127.0.0.1 ansible_port=1" &&
    { cat "$work/unreachable.out"; fail "the rollout went on after an unreachable canary"; }
[ "$(report unreachable h1 state)" = unreachable ] || { cat "$work/unreachable.out"; fail "no report of the unreachable canary"; }
grep -E '"h1 +- +- +unreachable +- +-' "$work/unreachable.out" >/dev/null && ! grep -q "None" "$work/unreachable.out" ||
    { cat "$work/unreachable.out"; fail "the table shows the unreachable host's unknown values as None"; }
for h in h2 h3 h4 h5; do
    [ "$(report busy $h state)" = missing ] && [ "$(report unreachable $h state)" = missing ] ||
        fail "$h was touched after its canary did not take the package"
done
[ "$(states)" = "$before" ] || fail "a database changed after a busy or unreachable canary"
rm "$work/h3.fdb"

echo "== check mode reports what is pending and changes nothing"
rm -f "$work/h3.fdb"; cp "$work/demo/data/rv.fdb" "$work/h3.fdb"; chmod 0666 "$work/h3.fdb"
before=$(states)
playbook check h1 --check || { cat "$work/check.out"; fail "check mode failed"; }
[ "$(states)" = "$before" ] || fail "check mode changed a database"
for h in h1 h2 h3 h4 h5; do
    [ "$(report check $h pending)" = "[81, 82, 83]" ] || { cat "$work/check.json"; fail "$h: pending not reported"; }
done
rm "$work/h3.fdb"

echo "== a failure in the first batch stops the rollout before the second"
playbook batches h1 -e rollout_serial=2 -e rollout_max_fail_percentage=0 &&
    { cat "$work/batches.out"; fail "the rollout went on after a failed batch"; }
[ "$(report batches h1 state)" = changed ] || { cat "$work/batches.json"; fail "the canary was not updated"; }
[ "$(report batches h2 state)" = changed ] || { cat "$work/batches.json"; fail "h2 was not updated"; }
[ "$(report batches h3 state)" = failed ] || { cat "$work/batches.json"; fail "h3 is not failed in the report"; }
[ "$(report batches h3 cause)" != None ] && [ "$(report batches h3 status)" = 3 ] ||
    { cat "$work/batches.json"; fail "h3's cause and exit status are not in the report"; }
[ "$(report batches h4 state)" = missing ] && [ "$(report batches h5 state)" = missing ] ||
    { cat "$work/batches.json"; fail "the second batch ran"; }
[ "$(state h4)" = 80 ] && [ "$(state h5)" = 80 ] || fail "the second batch's databases changed"
[ "$(state h2)" = 83 ] || fail "h2 is not current"

echo "== mended, a rerun brings the rest up to date and leaves the current ones alone"
cp "$work/demo/data/rv.fdb" "$work/h3.fdb"; chmod 0666 "$work/h3.fdb"
playbook rerun h1 -e rollout_serial=2 -e rollout_max_fail_percentage=0 || { cat "$work/rerun.out"; fail "the rerun failed"; }
for h in h1 h2; do
    [ "$(report rerun $h state)" = current ] || { cat "$work/rerun.json"; fail "$h is not reported current"; }
    recap rerun $h | grep -q "changed=0" || { recap rerun $h; fail "$h was changed again"; }
done
for h in h3 h4 h5; do
    [ "$(report rerun $h state)" = changed ] || { cat "$work/rerun.json"; fail "$h was not updated"; }
    recap rerun $h | grep -q "changed=[1-9]" || { recap rerun $h; fail "$h is not reported changed"; }
done
for h in h1 h2 h3 h4 h5; do
    [ "$(report rerun $h after)" = "$(state $h)" ] && [ "$(state $h)" = 83 ] && [ "$(report rerun $h status)" = 0 ] ||
        fail "$h: the report says $(report rerun $h after), the database holds $(state $h)"
done
[ -n "$(find "$backups" -name "*.fbk" -newer "$ours")" ] || fail "no backup was made in the role's default folder"
grep -q "host *before *after *state" "$work/rerun.out" || fail "no table on the screen"
echo "the rollout stops, resumes and reports as it should"
