#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
status=0
bash scripts/check-format.sh || status=1
BUILD_DIR=${KORVALINDE_BUILD_DIR:-build}
JOBS=${KORVALINDE_JOBS:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${KORVALINDE_BUILD_TYPE:-RelWithDebInfo} \
  ${KORVALINDE_SANITIZE:+-DKORVALINDE_SANITIZE=ON}
cmake --build "$BUILD_DIR" -j "$JOBS"
# qmllint over every QML module; any warning fails the run (after the tests have run too).
cmake --build "$BUILD_DIR" --target all_qmllint || { echo "qmllint found warnings" >&2; status=1; }
cd "$BUILD_DIR"
ctest -j "$JOBS" --output-on-failure --timeout 300 2>&1 | tee ctest-last.log || status=1
# ctest lists skipped tests after its summary; repeat the summary so the run ends with it.
grep -E '^[0-9]+% tests passed' ctest-last.log | tail -n 1
exit "$status"
