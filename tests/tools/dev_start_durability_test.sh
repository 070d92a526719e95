#!/usr/bin/env bash
# The development workspace keeps every commit it acknowledged: its PostgreSQL flushes each
# commit (a killed backend or a crash loses nothing the server answered for).
#   dev_start_durability_test.sh <workspace-server binary>
set -euo pipefail
binary=${1:?usage: dev_start_durability_test.sh <workspace-server binary>}
script=$(cd "$(dirname "$0")/../../tools/workspace-server" && pwd)/dev-start.sh
tmp=$(mktemp -d)
dir=$tmp/ws
trap 'bash "$script" stop "$dir" >/dev/null 2>&1 || true; rm -rf "$tmp" "$dir.ca"' EXIT
failures=0
setting() { /usr/lib/postgresql/15/bin/psql -h "$dir/pg" -U postgres -d workspace -Atc "SHOW $1"; }
check() {
  if eval "$2"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

bash "$script" "$dir" "$binary" >/dev/null
for name in synchronous_commit fsync full_page_writes; do
  check "$name is on" "[ \"\$(setting $name)\" = on ]"
done
# An outage test restarts the cluster: it comes back as durable as it was.
bash "$(dirname "$script")/test-fixture.sh" pg-stop "$dir"
bash "$(dirname "$script")/test-fixture.sh" pg-start "$dir"
check "synchronous_commit stays on after a restart" "[ \"\$(setting synchronous_commit)\" = on ]"

echo "$(( 4 - failures )) passed, $failures failed"
[ "$failures" -eq 0 ]
