#!/usr/bin/env bash
# A newcomer's walk from the README to cloud mode: start the development workspace as the
# README says, make the accounts, trust the certificate for the walk's process only, then fill the set-up
# page and sign in as the manager and the resident (newcomer_walk).
#   cloud_walk.sh <newcomer_walk binary> <workspace-server binary>
set -euo pipefail
walk_binary=$1
server_binary=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
dir="$work/workspace"
cleanup() {
  bash "$root/tools/workspace-server/dev-start.sh" stop "$dir" >/dev/null 2>&1 || true
  rm -rf "$work" "$dir.ca"
}
trap cleanup EXIT

bash "$root/tools/workspace-server/dev-start.sh" "$dir" "$server_binary" > "$work/start.txt"
bash "$root/tools/workspace-server/dev-start.sh" users "$dir" --json > "$work/users.json"

# The values the start printed for the set-up page, with the accounts.
python3 - "$dir/state.json" "$work/users.json" "$dir.ca/ca.crt" > "$work/walk.json" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))
users = json.load(open(sys.argv[2]))
print(json.dumps({"origin": state["origin"], "publishableKey": state["publishableKey"],
                  "certificateAuthority": sys.argv[3], "accounts": users["accounts"]}))
PY
grep -q "publishable key" "$work/start.txt"

# The walk trusts the workspace's certificate authority in its own process only.
KORVALINDE_WALK="$work/walk.json" QT_QPA_PLATFORM=offscreen "$walk_binary"
