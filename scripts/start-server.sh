#!/usr/bin/env bash
# Starts the Firebird server on loopback for the client/server tests and makes sure the test login
# exists. Idempotent: a running server is left alone.
#   RV_TEST_USER / RV_TEST_PASSWORD  the login the tests use (defaults below, test-only values)
set -euo pipefail
user=${RV_TEST_USER:-RVTEST}
password=${RV_TEST_PASSWORD:-rvtest}
security=/var/lib/firebird/3.0/system/security3.fdb
run() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -E "$@"; fi; }

listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

if ! listening; then
  # The embedded engine may edit the security database only while no server holds it.
  run isql-fb -q -user SYSDBA "$security" >/dev/null <<SQL || true
create or alter user $user password '$password' using plugin Srp;
grant create database to user $user;
commit;
-- The tests' backups and restores go through the server's service manager, which serves only an
-- administrator or the database's owner; the test databases are made by the embedded engine.
create or alter global mapping rv_test_admin using plugin Srp from user $user to role rdb\$admin;
create or alter global mapping rv_test_admin256 using plugin Srp256 from user $user to role rdb\$admin;
commit;
SQL
  run mkdir -p /run/firebird3.0
  run chown firebird:firebird /run/firebird3.0
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u firebird -- /usr/sbin/fbguard -daemon -forever
  else
    sudo -u firebird /usr/sbin/fbguard -daemon -forever
  fi
  for _ in $(seq 1 50); do listening && break; sleep 0.2; done
fi
listening || { echo "Firebird server did not start on 127.0.0.1:3050" >&2; exit 1; }
