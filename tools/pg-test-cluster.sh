#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests: `start STATE_DIR` runs initdb into a new temporary
# folder and starts the server on a Unix socket in that folder only (no TCP), then writes the
# connection string (without a database name) to STATE_DIR/conninfo; `stop STATE_DIR` stops the
# server and removes the folder. PostgreSQL refuses to run as root, so under root the cluster
# belongs to the unprivileged user `nobody`.
set -euo pipefail
cmd=${1:?start|stop}
state=${2:?state folder}
mkdir -p "$state"

as_owner() {
  if [ "$(id -u)" = 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

# KORVEL_PG_BINDIR names the folder of initdb and pg_ctl when they are not under /usr/lib/postgresql.
bindir=${KORVEL_PG_BINDIR:-}
[ -n "$bindir" ] || for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then bindir=$d; break; fi
done

case "$cmd" in
start)
  rm -f "$state/conninfo"
  if [ -f "$state/folder" ]; then  # a cluster left by an interrupted run
    old=$(cat "$state/folder")
    [ -d "$old/data" ] && as_owner "$bindir/pg_ctl" -D "$old/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$old" "$state/folder"
  fi
  if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "FAIL: PostgreSQL server programs (initdb, pg_ctl) not found in ${bindir:-/usr/lib/postgresql/*/bin};" \
         "install them with: bash tools/deps.sh" >&2
    exit 1
  fi
  folder=$(mktemp -d /tmp/korvel-pg-XXXXXX)
  echo "$folder" > "$state/folder"
  chmod 755 "$folder"
  if [ "$(id -u)" = 0 ]; then chown nobody "$folder"; fi
  if ! as_owner "$bindir/initdb" -D "$folder/data" -U korvel --auth=trust --encoding=UTF8 --locale=C \
       >"$folder/initdb.log" 2>&1; then
    echo "FAIL: initdb failed:" >&2; cat "$folder/initdb.log" >&2; exit 1
  fi
  # Test settings: no durability needed (the cluster is thrown away), room for two servers' pools.
  if ! as_owner "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
       -o "-k $folder -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300 -c shared_buffers=256MB" \
       start >/dev/null; then
    echo "FAIL: the PostgreSQL server did not start:" >&2; cat "$folder/server.log" >&2; exit 1
  fi
  conninfo="host=$folder port=5432 user=korvel"
  if ! "$bindir/psql" "$conninfo dbname=postgres" -Atqc "SELECT 1" >/dev/null 2>&1; then
    echo "FAIL: the PostgreSQL server does not answer on $folder:" >&2; cat "$folder/server.log" >&2; exit 1
  fi
  echo "$conninfo" > "$state/conninfo"
  echo "PostgreSQL $("$bindir/postgres" --version | awk '{print $3}') for the tests: $conninfo"
  ;;
stop)
  rm -f "$state/conninfo"
  if [ -f "$state/folder" ]; then
    folder=$(cat "$state/folder")
    if [ -d "$folder/data" ] && [ -n "$bindir" ]; then
      as_owner "$bindir/pg_ctl" -D "$folder/data" -m fast -w -t 60 stop >/dev/null 2>&1 || \
        as_owner "$bindir/pg_ctl" -D "$folder/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$folder" "$state/folder"
  fi
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
