#!/usr/bin/env bash
# Debian 13 beside this machine: a root folder with Debian 13's one client library (Firebird 4's),
# both of its engines (Firebird 3's and 4's) and a Firebird 4 server on 127.0.0.1:3051, so that the
# program is built, tested and packaged on the release a dealer installs today. Run as root.
#
#   debian13.sh root     makes the root, or reuses the one that is there and complete
#   debian13.sh test     builds the program in the root (build-debian13/) and runs every test there,
#                        with the Firebird 4 server for the client/server tests
#   debian13.sh package  builds the Debian package there, checks it with lintian, installs it with
#                        apt-get in a fresh state of the root and tries the installed program on a
#                        Firebird 3 file and a Firebird 4 file
#   debian13.sh start | stop   the root's Firebird 4 server alone
#
#   RV_DEBIAN13_ROOT  where the root lives (default /var/tmp/rvimport-debian13)
#   RV_DEBIAN13_PORT  the Firebird 4 server's port (default 3051: 3050 is the host's Firebird 3)
set -euo pipefail
cd "$(dirname "$0")/.."
work=$PWD
root=${RV_DEBIAN13_ROOT:-/var/tmp/rvimport-debian13}
port=${RV_DEBIAN13_PORT:-3051}
fresh=$root.fresh # the state before the build's packages, for the package's installation
user=${RV_TEST_USER:-RVTEST}
password=${RV_TEST_PASSWORD:-rvtest}
step() { echo "== debian13: $*"; }
fail() { echo "FAILED (debian13): $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot, mounts)"

# What the build and the tests need, as Debian 13 names it.
packages=(
  build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
  qt6-base-dev libgl-dev qt6-translations-l10n
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  firebird4.0-server-core firebird4.0-server firebird4.0-utils
  xvfb xauth fonts-dejavu-core locales libssl-dev minisign tzdata util-linux python3
  dpkg-dev fakeroot lintian man-db desktop-file-utils shared-mime-info libglib2.0-bin
)

# The mirror this machine's own apt uses: the root comes from the same place.
mirror() {
    local uri
    uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    [ -n "$uri" ] || uri=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
    [ -n "$uri" ] || fail "no Debian mirror in this machine's apt sources"
    echo "$uri"
}

in_root() { chroot "$1" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "${@:2}"; }

# Mounts for the time of one command; every mount is undone on the way out, however it ends.
mounted=()
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
    mounted=()
}
mount_into() { # mount_into ROOT: proc, /dev with its pts, and the work folder at its own path
    local r=$1
    mountpoint -q "$r/proc" || { mount -t proc proc "$r/proc"; mounted+=("$r/proc"); }
    mountpoint -q "$r/dev" || { mount --rbind /dev "$r/dev"; mount --make-rslave "$r/dev"; mounted+=("$r/dev"); }
    mkdir -p "$r$work"
    mountpoint -q "$r$work" || { mount --bind "$work" "$r$work"; mounted+=("$r$work"); }
}

make_root() {
    if [ -f "$root/.rvimport-complete" ] && [ -d "$fresh" ]; then
        step "reusing $root"
        local missing=() p
        for p in "${packages[@]}"; do
            in_root "$root" dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
        done
        if [ ${#missing[@]} -gt 0 ]; then
            in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
            in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
        fi
        return
    fi
    rm -rf "$root" "$fresh"
    step "debootstrap trixie $root"
    local started=$SECONDS
    debootstrap --variant=minbase trixie "$fresh" "$(mirror)" >/tmp/rvimport-debootstrap.log 2>&1 ||
        { tail -20 /tmp/rvimport-debootstrap.log; fail "debootstrap"; }
    # No package may start a server: 3050 is the host's Firebird 3.
    printf '#!/bin/sh\nexit 101\n' >"$fresh/usr/sbin/policy-rc.d"
    chmod 755 "$fresh/usr/sbin/policy-rc.d"
    cp -a "$fresh" "$root"
    step "packages ($(( SECONDS - started )) s so far)"
    in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
    in_root "$root" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${packages[@]}" >/tmp/rvimport-debian13-apt.log 2>&1 ||
        { tail -20 /tmp/rvimport-debian13-apt.log; fail "apt-get install"; }
    for l in de_DE en_US; do in_root "$root" localedef -i "$l" -f UTF-8 "$l.UTF-8"; done
    # The Firebird 4 server on loopback, on a port of its own.
    sed -i -E "s/^RemoteServicePort = .*/RemoteServicePort = $port/" "$root/etc/firebird/4.0/service-port.conf"
    sed -i -E "s/^#?RemoteBindAddress = .*/RemoteBindAddress = 127.0.0.1/" "$root/etc/firebird/4.0/firebird.conf"
    touch "$root/.rvimport-complete"
    step "root made in $(( SECONDS - started )) s, $(du -sh "$root" | cut -f1)"
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
pidfile() { echo "$root/run/rvimport-firebird4.pid"; }

start_server() {
    listening && return
    # The test login, as the embedded engine writes it while no server holds the security database.
    in_root "$root" env FIREBIRD_VERSION=4.0 isql-fb -q -user SYSDBA /var/lib/firebird/4.0/system/security4.fdb \
        >/dev/null <<SQL
create or alter user $user password '$password' using plugin Srp;
grant create database to user $user;
commit;
create or alter global mapping rv_test_admin using plugin Srp from user $user to role rdb\$admin;
create or alter global mapping rv_test_admin256 using plugin Srp256 from user $user to role rdb\$admin;
commit;
SQL
    local ids
    ids=$(awk -F: '$1 == "firebird" { print $3 ":" $4 }' "$root/etc/passwd")
    [ -n "$ids" ] || fail "the root has no user firebird"
    mkdir -p "$root/run/firebird4.0"
    chown "$ids" "$root/run/firebird4.0"
    setsid chroot --userspec="$ids" "$root" env -i PATH=/usr/sbin:/usr/bin FIREBIRD_VERSION=4.0 \
        /usr/sbin/firebird >"$root/run/rvimport-firebird4.log" 2>&1 </dev/null &
    echo $! >"$(pidfile)"
    for _ in $(seq 1 50); do listening && break; sleep 0.2; done
    listening || { cat "$root/run/rvimport-firebird4.log"; fail "the Firebird 4 server did not start on $port"; }
    step "Firebird 4 server on 127.0.0.1:$port (pid $(cat "$(pidfile)"))"
}

stop_server() {
    [ -f "$(pidfile)" ] || return 0
    local pid
    pid=$(cat "$(pidfile)")
    # The wrapper execs the server: the pid is the server's, and its children go with its group.
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -KILL -- "-$pid" 2>/dev/null || true
    rm -f "$(pidfile)"
}

run_tests() {
    make_root
    trap 'stop_server; unmount_all' EXIT
    mount_into "$root"
    start_server
    step "build in $root"
    local started=$SECONDS
    in_root "$root" bash -c "cd '$work' && cmake -S . -B build-debian13 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
        cmake --build build-debian13"
    step "built in $(( SECONDS - started )) s; the tests"
    started=$SECONDS
    in_root "$root" env RV_TEST_SERVER="localhost/$port" RV_TEST_USER="$user" RV_TEST_PASSWORD="$password" \
        QT_QPA_PLATFORM=offscreen bash -c "cd '$work/build-debian13' && ctest --output-on-failure -j2 --timeout 900"
    step "the suite passed in the Debian 13 root in $(( SECONDS - started )) s"
}

# The installed program tried on a demo installation whose database a given engine made.
try_installed() { # try_installed TRYROOT VERSION: the demo made by Firebird VERSION's engine
    local r=$1 version=$2 ods demo=/var/tmp/rvcheck/demo-$2
    local fbroot=/usr/lib/x86_64-linux-gnu/firebird/$version
    in_root "$r" env FIREBIRD="$fbroot" FIREBIRD_VERSION="$version" /var/tmp/rvcheck/rvmkdemo "$demo" \
        /var/tmp/rvcheck/fixtures 400 >/dev/null
    ods() { od -An -tu1 -j18 -N1 "$r$demo/data/rv.fdb" | tr -d ' '; }
    local want
    want=$(ods)
    step "the installed program on a Firebird $version file (ODS $want)"
    local db=(--package "$demo" --database "$demo/data/rv.fdb")
    expect_in() { # expect_in STATUS ARGS...
        local status=$1 got=0
        shift
        in_root "$r" rvimport "$@" >/tmp/rvimport-debian13-try.txt 2>&1 || got=$?
        [ "$got" -eq "$status" ] || { cat /tmp/rvimport-debian13-try.txt; fail "rvimport $* ended with $got, not $status"; }
    }
    expect_in 1 --check "${db[@]}"
    expect_in 0 --rehearse "${db[@]}"
    expect_in 0 --unattended --confirm-backup --confirm-no-users --backup "$demo/backups" "${db[@]}"
    expect_in 0 --check "${db[@]}"
    local backup
    backup=$(ls "$r$demo/backups" | head -1)
    [ -n "$backup" ] || fail "the unattended run made no backup"
    expect_in 0 --restore "$demo/backups/$backup" --replace --database "$demo/data/rv.fdb"
    expect_in 1 --check "${db[@]}" # the versions are pending again
    [ "$(ods)" = "$want" ] || fail "the Firebird $version file has ODS $(ods) now, not $want"
}

check_package() {
    make_root
    trap 'stop_server; unmount_all' EXIT
    mount_into "$root"
    step "the Debian package, built in $root"
    local deb
    deb=$(in_root "$root" env RV_DEPS_READY=1 RV_PACKAGE_BUILD=build-deb13 bash -c "cd '$work' && bash scripts/package.sh" | tail -1)
    step "lintian $(basename "$deb")"
    in_root "$root" lintian --display-info --fail-on error "$deb" | tee /tmp/rvimport-debian13-lintian.txt
    ! grep -q hardening /tmp/rvimport-debian13-lintian.txt || fail "lintian finds the hardening flags missing"
    # A fresh state of the root: Debian 13 as debootstrap made it, nothing of the build's.
    local try=$root.try
    rm -rf "$try"
    cp -a "$fresh" "$try"
    mount_into "$try"
    mkdir -p "$try/var/tmp/rvcheck"
    cp "$deb" "$work/build-deb13/tools/rvmkdemo" "$try/var/tmp/rvcheck/"
    cp -r "$work/tests/fixtures" "$try/var/tmp/rvcheck/"
    step "apt-get install ./$(basename "$deb") in a fresh Debian 13"
    in_root "$try" env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
    in_root "$try" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/var/tmp/rvcheck/$(basename "$deb")" \
        >/tmp/rvimport-debian13-install.log 2>&1 || { tail -20 /tmp/rvimport-debian13-install.log; fail "apt-get install"; }
    in_root "$try" rvimport --version
    try_installed "$try" 3.0
    try_installed "$try" 4.0
    unmount_all
    rm -rf "$try"
    step "the Debian 13 package is sound"
}

case "${1:-}" in
root) make_root ;;
start) make_root; mount_into "$root"; start_server; mounted=() ;;
stop) stop_server ;;
test) run_tests ;;
package) check_package ;;
*) sed -n '2,16p' "$0"; exit 2 ;;
esac
