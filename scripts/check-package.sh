#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it with apt-get (which resolves its
# dependencies), tries the installed program as root and as an unprivileged user on a demo
# installation, renders the manual page, and purges the package again so that later runs on the
# same machine start clean. Run as root (CI) or with sudo available.
set -euo pipefail
cd "$(dirname "$0")/.."
run() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -E "$@"; fi; }
step() { echo "== $*"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

deb=$(bash scripts/package.sh | tail -1)
step "lintian $deb"
lintian --display-info --fail-on error "$deb" | tee "/tmp/rvimport-lintian.txt"
! grep -q hardening "/tmp/rvimport-lintian.txt" || fail "lintian finds the hardening flags missing"

work=$(mktemp -d /tmp/rvpackage.XXXXXX)
cleanup() {
    run env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q rvimport >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
step "apt-get install $deb"
run env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >/dev/null
program=/usr/bin/rvimport
[ -x "$program" ] || fail "$program is not installed"

step "hardening of $program"
# The listings are read whole before they are searched: with pipefail, grep -q leaving at its first
# match would end the lister with SIGPIPE and fail the check on a long listing.
dynamic=$(readelf -d "$program")
grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "$program is not linked with -z now"
symbols=$(nm -D "$program")
grep -Eq ' __[a-z_]+_chk' <<<"$symbols" || fail "$program calls no fortified function"

step "the window program, and a console that loads no window library"
window=/usr/libexec/rvimport/rvimport-window
[ -x "$window" ] || fail "$window is not installed"
libraries=$(ldd "$program")
! grep -qi 'libQt6' <<<"$libraries" || fail "$program loads Qt: $libraries"
dynamic=$(readelf -d "$window")
grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "$window is not linked with -z now"

step "--version and --help"
version=$("$program" --version)
[ "$version" = "rvimport $(sed -nE 's/^project\(rvimport VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)" ] || fail "--version said: $version"
help=$("$program" --help)
grep -q -- "--validate-package" <<<"$help" || fail "--help does not name --validate-package"

# A demo installation at data version 80 with a package of three versions.
build-deb/tools/rvmkdemo "$work/demo" tests/fixtures 400 >/dev/null
expect() { # expect STATUS COMMAND...: the command's exit status must be STATUS
    local want=$1; shift
    local got=0
    "$@" >"$work/out" 2>&1 || got=$?
    [ "$got" -eq "$want" ] || { cat "$work/out"; fail "$* ended with $got, not $want"; }
}
step "--check on the demo database"
expect 1 "$program" --check --package "$work/demo" --database "$work/demo/data/rv.fdb"
grep -q "Es stehen Updates an" "$work/out" || fail "--check did not say what is pending"

step "--check as an unprivileged user (nobody)"
chown -R nobody "$work"
chmod 755 "$work"
expect 1 setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$work" XDG_STATE_HOME="$work/state" ISC_USER=SYSDBA \
    "$program" --check --package "$work/demo" --database "$work/demo/data/rv.fdb"

step "--validate-package on the demo package and on a broken one"
expect 0 "$program" --validate-package "$work/demo"
cp -r "$work/demo" "$work/broken"
printf '  .5.5Kaputt\r\n' >>"$work/broken/DV81/HERST.TXT"
printf 'UPDATE TEILE SET PREIS = 0 WHERE TEILENR = '"'"'offen;\r\n' >>"$work/broken/DV83/update.sql"
expect 1 "$program" --validate-package "$work/broken"
grep -q "HERST.TXT:[0-9:]*: Fehler: " "$work/out" || { cat "$work/out"; fail "the bad line was not reported"; }
grep -q "update.sql:[0-9]*: Fehler: " "$work/out" || { cat "$work/out"; fail "the unclosed string was not reported"; }

step "the desktop entry and the package file's MIME type"
desktop-file-validate /usr/share/applications/rvimport.desktop || fail "the desktop entry is not valid"
! grep -q "inode/directory" /usr/share/applications/rvimport.desktop || fail "the desktop entry claims folders"
mime="$work/mime"
mkdir -p "$mime/mime/packages" "$work/types"
cp /usr/share/mime/packages/freedesktop.org.xml /usr/share/mime/packages/rvimport.xml "$mime/mime/packages/"
update-mime-database "$mime/mime" >/dev/null 2>&1
for name in RVIMPORT.INI rvimport.ini Rvimport.Ini; do
    printf '[COMMON]\r\n' >"$work/types/$name"
    type=$(XDG_DATA_DIRS="$mime" XDG_DATA_HOME="$mime" gio info -a standard::content-type "$work/types/$name" |
           sed -n 's/.*standard::content-type: //p')
    [ "$type" = application/x-ravendix-update-package ] || fail "$name has the type '$type'"
done
# The type's icon is the program's, and the package installs it.
icon=$(XDG_DATA_DIRS="$mime" XDG_DATA_HOME="$mime" gio info -a standard::icon "$work/types/RVIMPORT.INI" |
       sed -n 's/.*standard::icon: \([^,]*\).*/\1/p')
[ "$icon" = rvimport ] || fail "the package file's icon is '$icon'"
ls /usr/share/icons/hicolor/*/apps/rvimport.png >/dev/null || fail "the icon rvimport is not installed"

step "the example units' system user and folders, the shell's completion"
getent passwd ravendix >/dev/null || fail "the package made no user ravendix"
for folder in /var/lib/ravendix /var/lib/ravendix/backups /var/log/ravendix; do
    [ "$(stat -c %U "$folder" 2>/dev/null)" = ravendix ] || fail "$folder is not the user ravendix's"
done
completed=$(bash -c 'source /usr/share/bash-completion/completions/rvimport; COMP_WORDS=(rvimport --vali); COMP_CWORD=1;
    _rvimport; echo "${COMPREPLY[*]}"')
[ "$completed" = "--validate-package" ] || fail "the completion of --vali gave '$completed'"

step "the example units"
examples=/usr/share/doc/rvimport/examples
systemd-analyze verify --man=no "$examples/rvimport-update.service" "$examples/rvimport-update.timer" \
    "$examples/rvimport-check.service" "$examples/rvimport-failed@.service" || fail "the example units do not verify"
# The sandbox's score: systemd's exposure level, 0 (locked down) to 10 (nothing); above 3.0 fails.
for unit in rvimport-update.service rvimport-check.service rvimport-failed@.service; do
    score=$(systemd-analyze security --offline=yes --no-pager "$examples/$unit" 2>&1 |
            sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
    echo "$unit: exposure $score"
    [ -n "$score" ] && awk -v s="$score" 'BEGIN { exit !(s <= 3.0) }' || fail "$unit scores ${score:-nothing} (above 3.0)"
done
step "the unattended run in the units' sandbox, on a local file and on the server"
bash scripts/check-sandbox.sh "$program" build-deb/tools/rvmkdemo

step "man -l"
manual=$(man -l /usr/share/man/man1/rvimport.1.gz 2>/dev/null)
grep -q -- "--validate-package" <<<"$manual" || fail "the manual page does not render"
format=$(man -l /usr/share/man/man5/rvimport-package.5.gz 2>/dev/null)
grep -q -- "--fix-counts" <<<"$format" || fail "the package format's manual page does not render"

step "purge"
run env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q rvimport >/dev/null
[ ! -e "$program" ] && [ ! -e /etc/ravendix/rvimport.conf ] || fail "the package left files behind"
echo "the Debian package is sound"
