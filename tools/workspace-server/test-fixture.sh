#!/usr/bin/env bash
# Starts or stops a throwaway workspace: PostgreSQL 15 in <dir>/pg (Unix socket only), the
# schema, a TLS certificate signed by a CA made now (its key is deleted once the server
# certificate is signed), and workspace-server on a free loopback port.
#
#   test-fixture.sh start <dir> <workspace-server binary>
#   test-fixture.sh stop <dir>
#
# After start, <dir>/state.json holds the origin, the keys and the CA certificate path.
# PostgreSQL refuses to run as root: as root, initdb and pg_ctl run as the "postgres" user.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start <dir> <server-binary> | stop <dir>" >&2
  exit 2
fi

PGBIN=${PGBIN:-/usr/lib/postgresql/15/bin}
here=$(cd "$(dirname "$0")" && pwd)

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop() {
  # Only ever remove a folder this script made.
  if [ -e "$dir" ] && [ ! -f "$dir/.workspace-fixture" ]; then
    if [ -z "$(ls -A "$dir" 2>/dev/null)" ]; then rmdir "$dir"; return 0; fi
    echo "refusing to remove $dir: not a workspace fixture folder" >&2
    return 1
  fi
  if [ -f "$dir/server.pid" ]; then
    pid=$(cat "$dir/server.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  local pgreal=""
  if [ -L "$dir/pg" ]; then pgreal=$(readlink "$dir/pg"); fi
  if [ -f "$dir/pg/data/postmaster.pid" ]; then
    as_pg "$PGBIN/pg_ctl" -D "${pgreal:-$dir/pg}/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case "$pgreal" in /tmp/korvalinde-pg.*) rm -rf "$pgreal" ;; esac
  rm -rf "$dir"
}

make_certificates() {
  local tls="$dir/tls"
  mkdir -p "$tls"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3 \
    -keyout "$tls/ca.key" -out "$tls/ca.crt" -subj "/CN=Korvalinde workspace test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$tls/server.key" -out "$tls/server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' >"$tls/ext.cnf"
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial \
    -days 3 -out "$tls/server.crt" -extfile "$tls/ext.cnf" 2>/dev/null
  rm -f "$tls/ca.key" "$tls/server.csr" "$tls/ext.cnf" "$tls/ca.srl"
  chmod 600 "$tls/server.key"
}

start_postgres() {
  # The cluster lives in a short folder under /tmp, linked from <dir>/pg: a socket path must stay
  # under ~100 characters, and the postgres user may not be able to enter the build folder.
  pg=$(mktemp -d /tmp/korvalinde-pg.XXXXXX)
  chmod 755 "$pg"
  ln -s "$pg" "$dir/pg"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$pg"; fi
  as_pg "$PGBIN/initdb" -D "$pg/data" -A trust -U postgres -E UTF8 --no-sync >"$dir/initdb.log" 2>&1
  as_pg "$PGBIN/pg_ctl" -D "$pg/data" -l "$pg/postgres.log" -w -t 60 \
    -o "-k $pg -c listen_addresses='' -p 5432 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
    start >/dev/null
  "$PGBIN/psql" -h "$pg" -p 5432 -U postgres -d postgres -q -c "CREATE DATABASE workspace" >/dev/null
  "$PGBIN/psql" -h "$pg" -p 5432 -U postgres -d workspace -q -v ON_ERROR_STOP=1 -f "$here/schema.sql" >"$dir/schema.log" 2>&1 || {
    cat "$dir/schema.log" >&2
    return 1
  }
}

write_config() {
  umask 077
  cat >"$dir/server.json" <<EOF
{
  "listen": "127.0.0.1",
  "port": 0,
  "tlsCert": "$dir/tls/server.crt",
  "tlsKey": "$dir/tls/server.key",
  "caCert": "$dir/tls/ca.crt",
  "pgHost": "$pg",
  "pgPort": 5432,
  "pgDatabase": "workspace",
  "pgUser": "postgres",
  "storageRoot": "$dir/storage",
  "jwtSecret": "$(openssl rand -hex 32)",
  "publishableKey": "sb_publishable_$(openssl rand -hex 16)",
  "serviceKey": "sb_secret_$(openssl rand -hex 16)"
}
EOF
  umask 022
}

start() {
  local binary=${1:-}
  if [ -z "$binary" ] || [ ! -x "$binary" ]; then
    echo "workspace-server binary not found: '$binary'" >&2
    exit 2
  fi
  stop
  mkdir -p "$dir"
  touch "$dir/.workspace-fixture"
  dir=$(cd "$dir" && pwd)
  make_certificates
  start_postgres
  write_config
  setsid "$binary" --config "$dir/server.json" --state-file "$dir/state.json" \
    </dev/null >"$dir/server.log" 2>&1 &
  echo $! >"$dir/server.pid"
  for _ in $(seq 1 300); do
    if [ -f "$dir/state.json" ]; then
      echo "workspace-server: $(head -n1 "$dir/server.log")"
      return 0
    fi
    if ! kill -0 "$(cat "$dir/server.pid")" 2>/dev/null; then
      echo "workspace-server exited:" >&2
      cat "$dir/server.log" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "workspace-server did not start in time" >&2
  return 1
}

case "$cmd" in
  start) start "${3:-}" ;;
  stop) stop ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
