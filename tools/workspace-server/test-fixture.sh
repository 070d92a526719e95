#!/usr/bin/env bash
# Starts or stops a throwaway workspace: PostgreSQL 15 in <dir>/pg (Unix socket only), the
# schema, a TLS certificate signed by a CA made now (its key is deleted once the server
# certificate is signed) or kept in $WORKSPACE_CA_DIR, and workspace-server on a free loopback port.
#
#   test-fixture.sh start <dir> <workspace-server binary>
#   test-fixture.sh stop <dir>
#   test-fixture.sh pg-stop <dir> | pg-start <dir>   PostgreSQL alone, for outage tests
#   test-fixture.sh pg-kill-backend <dir>   SIGKILL to one of the server's backends (PostgreSQL
#                                           then ends every other and recovers); returns once
#                                           it accepts connections again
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

# A CA made now whose key is deleted once the server certificate is signed; or, with
# WORKSPACE_CA_DIR set, the CA kept there (made on first use, key readable by its owner only),
# so that a trusted CA stays valid across restarts.
make_certificates() {
  local tls="$dir/tls"
  local ca="$tls" days=3
  mkdir -p "$tls"
  if [ -n "${WORKSPACE_CA_DIR:-}" ]; then
    ca=$WORKSPACE_CA_DIR
    days=825
    mkdir -p "$ca"
    chmod 700 "$ca"
  fi
  if [ ! -f "$ca/ca.key" ] || [ ! -f "$ca/ca.crt" ]; then
    (umask 077 && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days "$days" \
      -keyout "$ca/ca.key" -out "$ca/ca.crt" -subj "/CN=Korvalinde workspace CA $(openssl rand -hex 4)" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null)
    chmod 644 "$ca/ca.crt"
  fi
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$tls/server.key" -out "$tls/server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' >"$tls/ext.cnf"
  openssl x509 -req -in "$tls/server.csr" -CA "$ca/ca.crt" -CAkey "$ca/ca.key" -CAcreateserial -CAserial "$tls/ca.srl" \
    -days 30 -out "$tls/server.crt" -extfile "$tls/ext.cnf" 2>/dev/null
  rm -f "$tls/server.csr" "$tls/ext.cnf" "$tls/ca.srl"
  if [ "$ca" = "$tls" ]; then
    rm -f "$tls/ca.key"
  else
    cp "$ca/ca.crt" "$tls/ca.crt"
  fi
  chmod 600 "$tls/server.key"
}

# Starts the cluster in <folder>/data, socket in <folder>, log in <folder>/postgres.log.
# A cluster made with WORKSPACE_DURABLE=1 (dev-start.sh) keeps every commit it acknowledged.
# The test and benchmark clusters do without: they are thrown away after the run and flushing each
# commit would slow every test; a test that crashes PostgreSQL and then reads what it acknowledged
# starts its workspace with WORKSPACE_DURABLE=1.
pg_start() {
  local durability="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  if [ -f "$1/durable" ]; then durability="-c fsync=on -c synchronous_commit=on -c full_page_writes=on"; fi
  as_pg "$PGBIN/pg_ctl" -D "$1/data" -l "$1/postgres.log" -w -t 60 \
    -o "-k $1 -c listen_addresses='' -p 5432 $durability -c max_connections=300" \
    start >/dev/null
}

start_postgres() {
  # The cluster lives in a short folder under /tmp, linked from <dir>/pg: a socket path must stay
  # under ~100 characters, and the postgres user may not be able to enter the build folder.
  pg=$(mktemp -d /tmp/korvalinde-pg.XXXXXX)
  chmod 755 "$pg"
  ln -s "$pg" "$dir/pg"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$pg"; fi
  as_pg "$PGBIN/initdb" -D "$pg/data" -A trust -U postgres -E UTF8 --no-sync >"$dir/initdb.log" 2>&1
  if [ "${WORKSPACE_DURABLE:-0}" = 1 ]; then touch "$pg/durable"; fi
  pg_start "$pg"
  "$PGBIN/psql" -h "$pg" -p 5432 -U postgres -d postgres -q -c "CREATE DATABASE workspace" >/dev/null
  "$PGBIN/psql" -h "$pg" -p 5432 -U postgres -d workspace -q -v ON_ERROR_STOP=1 -f "$here/schema.sql" >"$dir/schema.log" 2>&1 || {
    cat "$dir/schema.log" >&2
    return 1
  }
}

# The server trusts no proxy here, as one that clients reach directly must: a client's own
# X-Forwarded-For never names its address. A test of a proxied deployment starts a server of its
# own with --trusted-proxies.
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
  "serviceKey": "sb_secret_$(openssl rand -hex 16)",
  "callerHeader": "X-Forwarded-For",
  "trustedProxies": []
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
  # Started for tests or development: the test switches (/__test/...) are routed.
  setsid "$binary" --config "$dir/server.json" --state-file "$dir/state.json" --test-switches on \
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

pg_folder() {
  if [ ! -f "$dir/.workspace-fixture" ] || [ ! -L "$dir/pg" ]; then
    echo "$dir is not a running workspace fixture" >&2
    exit 2
  fi
  readlink "$dir/pg"
}

case "$cmd" in
  start) start "${3:-}" ;;
  stop) stop ;;
  pg-stop) as_pg "$PGBIN/pg_ctl" -D "$(pg_folder)/data" -m fast -w stop >/dev/null ;;
  pg-start) pg_start "$(pg_folder)" ;;
  pg-kill-backend)
    pg=$(pg_folder)
    pid=$("$PGBIN/psql" -h "$pg" -p 5432 -U postgres -d workspace -Atq \
      -c "SELECT pid FROM pg_stat_activity WHERE application_name = 'workspace-server' ORDER BY backend_start LIMIT 1")
    if [ -z "$pid" ]; then echo "no backend of workspace-server" >&2; exit 1; fi
    kill -KILL "$pid"
    # Once the postmaster has reaped it, it refuses connections until its recovery is done.
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    for _ in $(seq 1 600); do
      if "$PGBIN/pg_isready" -q -h "$pg" -p 5432; then exit 0; fi
      sleep 0.1
    done
    echo "PostgreSQL did not recover" >&2
    exit 1
    ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
