#!/usr/bin/env bash
# A throw-away PostgreSQL server for tests, on loopback, in a folder of its own.
#   postgres-server.sh start DIR PORT   creates the cluster (user "kepaprs", no password, database
#                                       "kepaprs") and starts it; prints "ready" when it accepts
#   postgres-server.sh stop DIR         stops it at once, as a crash or a pulled cable would
#   postgres-server.sh resume DIR PORT  starts the stopped cluster again with what it held
# The server refuses to run as root, so under root it runs as the "postgres" user the package made.
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[[ -x "$bin/initdb" ]] || { echo "no PostgreSQL server installed" >&2; exit 2; }
command=$1
dir=$2
as=()
if [[ $(id -u) -eq 0 ]]; then
  as=(runuser -u postgres --)
fi
case "$command" in
start)
  port=$3
  mkdir -p "$dir"
  if [[ $(id -u) -eq 0 ]]; then
    chown postgres "$dir"
    # The server's user must reach its folder through the test's private one.
    chmod o+x "$(dirname "$dir")"
  fi
  "${as[@]}" "$bin/initdb" -D "$dir/data" -U kepaprs -A trust --no-sync >"$dir/initdb.log" 2>&1
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off" start >/dev/null
  "$bin/psql" -h 127.0.0.1 -p "$port" -U kepaprs -d postgres -q -c "CREATE DATABASE kepaprs" >/dev/null
  echo ready
  ;;
resume)
  port=$3
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off" start >/dev/null
  echo ready
  ;;
stop)
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 start DIR PORT | stop DIR | resume DIR PORT" >&2
  exit 2
  ;;
esac
