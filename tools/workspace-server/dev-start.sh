#!/usr/bin/env bash
# Starts PostgreSQL 15 and workspace-server by hand for local development, the same pair the
# tests use, and prints how to reach them.
#
#   tools/workspace-server/dev-start.sh [folder] [server-binary]   start (stops an earlier one there)
#   tools/workspace-server/dev-start.sh stop [folder]              stop and delete the folder
#
# Default folder: $TMPDIR/korvalinde-workspace-dev. The binary defaults to the first
# build*/tools/workspace-server/workspace-server of the repository.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
default_dir="${TMPDIR:-/tmp}/korvalinde-workspace-dev"

if [ "${1:-}" = "stop" ]; then
  exec bash "$here/test-fixture.sh" stop "${2:-$default_dir}"
fi

dir=${1:-$default_dir}
binary=${2:-}
if [ -z "$binary" ]; then
  for candidate in "$root"/build*/tools/workspace-server/workspace-server; do
    if [ -x "$candidate" ]; then binary=$candidate; break; fi
  done
fi
if [ -z "$binary" ]; then
  echo "build the server first: cmake --build <build> --target workspace-server" >&2
  exit 2
fi

bash "$here/test-fixture.sh" start "$dir" "$binary"
dir=$(cd "$dir" && pwd)
field() { sed -n "s/^ *\"$1\": *\"\\{0,1\\}\\([^\",]*\\)\"\\{0,1\\},\\{0,1\\}$/\\1/p" "$dir/state.json"; }

cat <<INFO

Workspace server running.
  origin           $(field origin)
  publishable key  $(field publishableKey)
  service key      $(field serviceKey)   (admin endpoints /__test/...; bypasses row rules)
  CA certificate   $(field caCert)       (trust it in the process that connects)
  state file       $dir/state.json
  logs             $dir/server.log, $dir/pg/postgres.log
  database         psql -h $dir/pg -U postgres -d workspace

Run the end-to-end tests against it:
  KORVALINDE_WORKSPACE_STATE=$dir/state.json <build>/tests/<name>_e2e_test
Stop it:
  $0 stop $dir
INFO
