#!/usr/bin/env bash
# Puts the conformance test and the pinned official client (npm ci from package-lock.json) into
# <folder>. The install runs once per lock file; later runs need no network.
set -euo pipefail
src=$(cd "$(dirname "$0")" && pwd)
dest=${1:?usage: install.sh <folder>}
mkdir -p "$dest"
cp "$src/package.json" "$src/package-lock.json" "$src/conformance.mjs" "$src/parallel_uploads.mjs" "$dest/"
stamp="$dest/node_modules/.installed-lock.sha256"
want=$(sha256sum "$src/package-lock.json" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  echo "npm is missing: run scripts/install-deps.sh" >&2
  exit 1
fi
(cd "$dest" && npm ci --no-audit --no-fund --prefer-offline --loglevel=error)
echo "$want" >"$stamp"
