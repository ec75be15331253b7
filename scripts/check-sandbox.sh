#!/usr/bin/env bash
# Runs the installed program's unattended update under the restrictions of the example units
# (packaging/examples/rvimport-update.service), on a local database file (the embedded engine) and
# on the loopback server. No test machine boots systemd, so the sandbox is built by hand, as the
# units' settings build it:
#   ProtectSystem=strict   the whole tree read-only, but for the state and log folders
#                          (StateDirectory=, LogsDirectory=), which stay writable
#   PrivateTmp=yes         /tmp and /var/tmp empty and private
#   ProtectHome=yes        /home, /root and /run/user empty and read-only
#   PrivateDevices=yes     a /dev of null, zero, full, random, urandom and an empty /dev/shm
#   User=, NoNewPrivileges=, CapabilityBoundingSet=, AmbientCapabilities=
#                          an unprivileged user (nobody), no new privileges, no capability at all
#   LogsDirectory=         LOGS_DIRECTORY, where the run log goes
# The embedded engine logs the process in under ISC_USER (here SYSDBA, the demo database's owner).
# (unshare for the mounts, setpriv for the user, the privileges and the capabilities). The
# system-call filter, MemoryDenyWriteExecute= and RestrictAddressFamilies= need seccomp, which only
# systemd applies here; systemd-analyze scores them in check-package.sh.
# Usage: check-sandbox.sh PROGRAM MKDEMO   (as root; the loopback server running for the second run)
set -euo pipefail
program=$1
mkdemo=$2
cd "$(dirname "$0")/.."
fail() { echo "FAILED: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "the sandbox needs root to build its mounts"

# The places of the units, under names of their own: the package in /srv, state and log in /var.
package=$(mktemp -d /srv/rvsandbox-package.XXXXXX)
state=$(mktemp -d /var/lib/rvsandbox-state.XXXXXX)
logs=$(mktemp -d /var/log/rvsandbox-logs.XXXXXX)
trap 'rm -rf "$package" "$state" "$logs"' EXIT
"$mkdemo" "$package/demo" tests/fixtures 4000 >/dev/null
cp "$package/demo/data/rv.fdb" "$state/rv.fdb"
chown -R nobody:nogroup "$state" "$logs"
chmod 0755 "$package" "$state" "$logs"

# sandboxed COMMAND...: the command inside the sandbox, as nobody.
sandboxed() {
    unshare --mount --propagation private -- /bin/sh -e -c '
        state=$1 logs=$2; shift 2
        for rw in "$state" "$logs"; do mount --bind "$rw" "$rw"; done
        mount -o remount,bind,ro /
        for tmp in /tmp /var/tmp; do mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$tmp"; done
        for home in /home /root /run/user; do [ -d "$home" ] && mount -t tmpfs -o ro,mode=0755 tmpfs "$home"; done
        devices=$(mktemp -d /tmp/dev.XXXXXX)
        mount -t tmpfs -o mode=0755,nosuid tmpfs "$devices"
        for node in null zero full random urandom; do touch "$devices/$node"; mount --bind "/dev/$node" "$devices/$node"; done
        mkdir -m 1777 "$devices/shm"
        mount -n --move "$devices" /dev
        exec setpriv --reuid=nobody --regid=nogroup --clear-groups --no-new-privs --bounding-set=-all \
            --inh-caps=-all --ambient-caps=-all \
            env -i PATH=/usr/bin:/bin HOME=/nonexistent LOGS_DIRECTORY="$logs" ISC_USER=SYSDBA "$@"
    ' sandbox "$state" "$logs" "$@"
}

echo "== the sandbox holds: nothing outside the state and log folders can be written"
sandboxed /bin/sh -c 'touch /srv/x 2>/dev/null || touch /etc/x 2>/dev/null || touch /root/x 2>/dev/null' &&
    fail "the sandbox let a file be written outside its folders"

echo "== the unattended run on the local file (the embedded engine), sandboxed"
sandboxed "$program" --unattended --quiet --confirm-no-users --backup "$state/backups" \
    --package "$package/demo" --database "$state/rv.fdb" || { cat "$logs/rvimport.log" 2>/dev/null; fail "the embedded run failed in the sandbox"; }
grep -q "Ende: isFinished (Exit-Status 0)" "$logs/rvimport.log" || fail "the run log in the log folder has no end"
ls "$state/backups/"*.fbk >/dev/null || fail "no backup in the state folder"
sandboxed "$program" --check --quiet --package "$package/demo" --database "$state/rv.fdb" ||
    fail "the check after the run does not find the database current"

echo "== the unattended run on the loopback server, sandboxed"
served=$(mktemp -d /var/lib/rvsandbox-server.XXXXXX) # the server's own folder: it writes there, not the program
server_db="$served/rv.fdb"
cp "$package/demo/data/rv.fdb" "$server_db"
chown -R firebird:firebird "$served"
trap 'rm -rf "$package" "$state" "$logs" "$served"' EXIT
settings="$state/rvimport.conf"
printf '[Login]\nUserName=%s\nPassword=%s\n' "${RV_TEST_USER:-RVTEST}" "${RV_TEST_PASSWORD:-rvtest}" >"$settings"
chown nobody:nogroup "$settings"
chmod 0600 "$settings"
sandboxed "$program" --unattended --quiet --confirm-no-users --backup "$state/backups" --settings "$settings" \
    --package "$package/demo" --server "${RV_TEST_SERVER:-localhost}" --database "$server_db" ||
    { tail -20 "$logs/rvimport.log"; fail "the run on the server failed in the sandbox"; }
sandboxed "$program" --check --quiet --settings "$settings" --package "$package/demo" \
    --server "${RV_TEST_SERVER:-localhost}" --database "$server_db" ||
    fail "the check on the server does not find the database current"
echo "the unattended run works in the units' sandbox on both protocols"
