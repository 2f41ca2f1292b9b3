#!/usr/bin/env bash
# A private PostgreSQL server for the order book's tests and benchmarks:
# Debian's initdb makes a cluster in a new folder under /tmp, and the server
# listens only on a Unix socket in that folder (no TCP port), so that nothing
# else on the machine reaches it or is disturbed by it.
#
#   pg_server.sh start STATEFILE   makes and starts a server; STATEFILE gets its folder
#   pg_server.sh stop STATEFILE    stops it at once and removes the folder
#   pg_server.sh halt STATEFILE    stops it at once, keeping the folder (a crash)
#   pg_server.sh resume STATEFILE  starts it again after halt
#
# The server runs as an unprivileged user: as root (CI), the user postgres that
# Debian's package makes; otherwise the user running this. Its superuser role
# is postgres; local connections are trusted, the socket open to its owner
# only (root reaches it too). PG_SERVER_FSYNC=off (the tests) trades the
# durability of a power cut for speed; the benchmark keeps the default.
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
command=${1:?start, stop, halt or resume}
state=$(realpath -m "${2:?the file that holds the server folder}")
script=$(realpath "${BASH_SOURCE[0]}")
# The server's user may not be allowed into the folder this runs from (a
# build folder under /root, in CI): initdb and pg_ctl run from / instead.
cd /

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

server_options() {
  local dir=$1
  echo "-c listen_addresses='' -c unix_socket_directories=$dir -c unix_socket_permissions=0700" \
    "-c max_connections=60 -c fsync=${PG_SERVER_FSYNC:-on}"
}

start_server() {
  local dir=$1
  as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -s \
    -o "$(server_options "$dir")" start
}

case "$command" in
start)
  # A server that a run broken off (ctest killed) left behind goes first.
  if [ -f "$state" ]; then
    bash "$script" stop "$state"
  fi
  dir=$(mktemp -d /tmp/vermata-pg.XXXXXX)
  # Removed again unless the server is up and the folder recorded.
  trap 'as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -s stop >/dev/null 2>&1 || true; rm -rf "$dir"' EXIT
  chmod 0755 "$dir"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$dir"
  fi
  as_server "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" ||
    {
      cat "$dir/initdb.log" >&2
      exit 1
    }
  start_server "$dir" || {
    cat "$dir/server.log" >&2
    exit 1
  }
  echo "$dir" >"$state"
  trap - EXIT
  ;;
stop)
  [ -f "$state" ] || exit 0
  dir=$(cat "$state")
  as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -s stop >/dev/null 2>&1 || true
  case "$dir" in
  /tmp/vermata-pg.*) rm -rf "$dir" ;;
  esac
  rm -f "$state"
  ;;
halt)
  dir=$(cat "$state")
  as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -s stop
  ;;
resume)
  dir=$(cat "$state")
  start_server "$dir"
  ;;
*)
  echo "pg_server.sh: unknown command $command" >&2
  exit 2
  ;;
esac
