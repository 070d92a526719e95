#!/usr/bin/env bash
# Starts PostgreSQL 15 and workspace-server by hand for local development, the same pair the
# tests use, and prints how to reach them.
#
#   tools/workspace-server/dev-start.sh [folder] [server-binary]   start (stops an earlier one there)
#   tools/workspace-server/dev-start.sh stop [folder]              stop and delete the folder
#   tools/workspace-server/dev-start.sh trust [folder]             add the folder's CA to the system store
#   tools/workspace-server/dev-start.sh untrust [folder]           take it out again
#   tools/workspace-server/dev-start.sh users [folder] [--json]    a new organization with one
#                                                                  account of each role (resident too)
#
# Default folder: $TMPDIR/korvalinde-workspace-dev. The binary defaults to the first
# build*/tools/workspace-server/workspace-server of the repository. The TLS CA of a folder lives
# beside it in <folder>.ca and survives stop and start, so trusting it once is enough; its key
# never leaves that folder (mode 700). trust and untrust change the system store: run them as
# root (or they use sudo).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
default_dir="${TMPDIR:-/tmp}/korvalinde-workspace-dev"

absolute() { (mkdir -p "$(dirname "$1")" && cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }

# The system store's file for this folder's CA: one per folder, named after its path.
anchor_for() {
  echo "/usr/local/share/ca-certificates/korvalinde-workspace-$(printf '%s' "$1" | sha256sum | cut -c1-12).crt"
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

case "${1:-}" in
  stop)
    exec bash "$here/test-fixture.sh" stop "${2:-$default_dir}"
    ;;
  trust)
    dir=$(absolute "${2:-$default_dir}")
    if [ ! -f "$dir.ca/ca.crt" ]; then
      echo "no CA for $dir yet: start the server there first" >&2
      exit 2
    fi
    anchor=$(anchor_for "$dir")
    as_root install -m 644 "$dir.ca/ca.crt" "$anchor"
    as_root update-ca-certificates >/dev/null
    echo "trusted $dir.ca/ca.crt system-wide (as $anchor); undo with: $0 untrust $dir"
    exit 0
    ;;
  users)
    dir=$(absolute "${2:-$default_dir}")
    if [ ! -f "$dir/state.json" ]; then
      echo "no workspace runs in $dir: start it first" >&2
      exit 2
    fi
    exec python3 "$here/dev-users.py" "$dir/state.json" "$dir.ca/ca.crt" "${@:3}"
    ;;
  untrust)
    dir=$(absolute "${2:-$default_dir}")
    anchor=$(anchor_for "$dir")
    if [ -f "$anchor" ]; then
      as_root rm -f "$anchor"
      as_root update-ca-certificates --fresh >/dev/null
    fi
    echo "the CA of $dir is no longer trusted system-wide"
    exit 0
    ;;
esac

dir=$(absolute "${1:-$default_dir}")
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

WORKSPACE_DURABLE=1 WORKSPACE_CA_DIR="$dir.ca" bash "$here/test-fixture.sh" start "$dir" "$binary"
field() { sed -n "s/^ *\"$1\": *\"\\{0,1\\}\\([^\",]*\\)\"\\{0,1\\},\\{0,1\\}$/\\1/p" "$dir/state.json"; }
trusted="no: $0 trust $dir"
if [ -f "$(anchor_for "$dir")" ] && cmp -s "$(anchor_for "$dir")" "$dir.ca/ca.crt"; then trusted=yes; fi

cat <<INFO

Workspace server running.
  origin           $(field origin)
  publishable key  $(field publishableKey)
  service key      $(field serviceKey)   (admin endpoints /__test/...; bypasses row rules)
  CA certificate   $dir.ca/ca.crt        (kept across restarts; trusted system-wide: $trusted)
  state file       $dir/state.json
  logs             $dir/server.log, $dir/pg/postgres.log
  database         psql -h $dir/pg -U postgres -d workspace
  e-mails          curl --cacert $dir.ca/ca.crt -H "apikey: <service key>" "$(field origin)/__test/emails?to=<address>"

Make an organization with a manager, staff and a resident account:
  $0 users $dir
Run the end-to-end tests against it:
  KORVALINDE_WORKSPACE_STATE=$dir/state.json <build>/tests/<name>_e2e_test
Stop it (the CA stays):
  $0 stop $dir
INFO
