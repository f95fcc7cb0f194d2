#!/usr/bin/env bash
# Starts throwaway MariaDB and Firebird databases for the server tests and prints the settings
# the tests read, as shell assignments:  eval "$(.ci/servers.sh start <folder>)".
#   .ci/servers.sh start <folder>   create and start both under <folder>
#   .ci/servers.sh stop <folder>    stop what start left running
set -euo pipefail
action=${1:?start or stop}
root=${2:?folder}

start_mariadb() {
  local dir=$root/mariadb
  mkdir -p "$dir"
  mariadb-install-db --no-defaults --datadir="$dir/data" --user="$(id -un)" \
    --auth-root-authentication-method=socket --skip-test-db --skip-name-resolve \
    >"$dir/install.log" 2>&1
  mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/mysql.sock" --port=0 --skip-networking \
    --pid-file="$dir/mariadb.pid" --user="$(id -un)" \
    --log-error="$dir/error.log" >/dev/null 2>&1 &
  for _ in $(seq 1 100); do
    [ -S "$dir/mysql.sock" ] && mariadb --no-defaults -S "$dir/mysql.sock" -uroot -e 'select 1' >/dev/null 2>&1 && break
    sleep 0.1
  done
  local password
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  mariadb --no-defaults -S "$dir/mysql.sock" -uroot <<SQL
CREATE DATABASE plexaro_test CHARACTER SET utf8mb4;
CREATE USER 'plexaro'@'localhost' IDENTIFIED BY '$password';
GRANT ALL ON plexaro_test.* TO 'plexaro'@'localhost';
SQL
  echo "export PLEXARO_MYSQL_SOCKET='$dir/mysql.sock'"
  echo "export PLEXARO_MYSQL_DATABASE='plexaro_test'"
  echo "export PLEXARO_MYSQL_USER='plexaro'"
  echo "export PLEXARO_MYSQL_PASSWORD='$password'"
}

start_firebird() {
  local dir=$root/firebird
  mkdir -p "$dir/lock" "$dir/conf"
  # Classic mode lets several test processes open one database through the embedded engine.
  cp -r /etc/firebird/3.0/. "$dir/conf/" 2>/dev/null || true
  local libdir=/usr/lib/x86_64-linux-gnu/firebird/3.0
  for f in "$libdir"/*; do [ -e "$dir/conf/$(basename "$f")" ] || ln -s "$f" "$dir/conf/$(basename "$f")"; done
  echo "ServerMode = Classic" >>"$dir/conf/firebird.conf"
  export FIREBIRD="$dir/conf" FIREBIRD_LOCK="$dir/lock"
  echo "create database '$dir/plexaro_test.fdb' default character set UTF8;" >"$dir/create.sql"
  isql-fb -q -i "$dir/create.sql" >"$dir/create.log" 2>&1
  echo "export FIREBIRD='$dir/conf'"
  echo "export FIREBIRD_LOCK='$dir/lock'"
  echo "export PLEXARO_FIREBIRD_DATABASE='$dir/plexaro_test.fdb'"
}

case "$action" in
  start)
    mkdir -p "$root"
    start_mariadb
    start_firebird ;;
  stop)
    pid_file=$root/mariadb/mariadb.pid
    if [ -f "$pid_file" ]; then
      kill "$(cat "$pid_file")" 2>/dev/null || true
      for _ in $(seq 1 50); do kill -0 "$(cat "$pid_file" 2>/dev/null)" 2>/dev/null || break; sleep 0.1; done
    fi ;;
esac
