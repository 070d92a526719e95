#!/usr/bin/env bash
# dev-start.sh keeps one CA per folder across restarts (a CA trusted once stays trusted), signs
# each start's server certificate with it, and keeps the CA's key private.
#   dev_start_ca_test.sh <workspace-server binary>
set -euo pipefail
binary=${1:?usage: dev_start_ca_test.sh <workspace-server binary>}
script=$(cd "$(dirname "$0")/../../tools/workspace-server" && pwd)/dev-start.sh
tmp=$(mktemp -d)
dir=$tmp/ws
trap 'bash "$script" stop "$dir" >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
failures=0
check() {
  if eval "$2"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
fingerprint() { openssl x509 -in "$1" -noout -fingerprint -sha256; }

bash "$script" "$dir" "$binary" >"$tmp/first.log"
first=$(fingerprint "$dir.ca/ca.crt")
first_server=$(fingerprint "$dir/tls/server.crt")
check "the state file names the kept CA's copy" "grep -q '\"caCert\": \"$dir/tls/ca.crt\"' '$dir/state.json'"
check "the server certificate chains to the CA" "openssl verify -CAfile '$dir.ca/ca.crt' '$dir/tls/server.crt' >/dev/null"
check "the CA key is its owner's alone" "[ \"\$(stat -c %a '$dir.ca')\" = 700 ] && [ \"\$(stat -c %a '$dir.ca/ca.key')\" = 600 ]"
check "no CA key in the served folder" "[ ! -e '$dir/tls/ca.key' ]"

bash "$script" stop "$dir" >/dev/null
bash "$script" "$dir" "$binary" >"$tmp/second.log"
check "a restart keeps the CA" "[ \"$first\" = \"\$(fingerprint '$dir.ca/ca.crt')\" ]"
check "a restart signs a new server certificate" "[ \"$first_server\" != \"\$(fingerprint '$dir/tls/server.crt')\" ]"
check "the new certificate chains to the same CA" "openssl verify -CAfile '$dir.ca/ca.crt' '$dir/tls/server.crt' >/dev/null"
check "it answers with that certificate" \
  "curl -sS --cacert '$dir.ca/ca.crt' \"\$(sed -n 's/.*\"origin\": \"\\(.*\\)\".*/\\1/p' '$dir/state.json')/auth/v1/settings\" -H 'apikey: x' -o /dev/null"
check "the printout says how to trust it and read e-mails" "grep -q 'dev-start.sh trust' '$tmp/second.log' && grep -q '/__test/emails' '$tmp/second.log'"

echo "$(( 9 - failures )) passed, $failures failed"
[ "$failures" -eq 0 ]
