#!/usr/bin/env bash
# Installs what is missing, builds the workspace server and starts the development workspace
# (PostgreSQL and the server) for trying cloud mode by hand. Arguments go to dev-start.sh:
#   scripts/dev-workspace.sh            start in the default folder
#   scripts/dev-workspace.sh stop       stop it
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  stop|trust|untrust|users) exec bash tools/workspace-server/dev-start.sh "$@" ;;
esac
bash scripts/install-deps.sh
BUILD_DIR=${KORVALINDE_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${KORVALINDE_BUILD_TYPE:-RelWithDebInfo}
cmake --build "$BUILD_DIR" -j "$(nproc)" --target workspace-server
exec bash tools/workspace-server/dev-start.sh "${1:-}" "$(pwd)/$BUILD_DIR/tools/workspace-server/workspace-server"
