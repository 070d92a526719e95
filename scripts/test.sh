#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, printing how long each stage
# took. The build carries no debug information (see the README to build with it).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KORVALINDE_BUILD_DIR:-build}
JOBS=${KORVALINDE_JOBS:-$(nproc)}
status=0
timings=()

# Runs one stage; a failing stage fails the run but the later stages still run.
stage() {
  local name=$1 start=$SECONDS rc=0
  shift
  echo "==> $name"
  "$@" || rc=$?
  local took=$((SECONDS - start))
  timings+=("$(printf '%-9s %5d s%s' "$name" "$took" "$([ $rc -eq 0 ] || echo '  (failed)')")")
  echo "==> $name: ${took} s"
  return $rc
}

# A compiler warning fails the build.
configure() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${KORVALINDE_BUILD_TYPE:-RelWithDebInfo} \
    -DKORVALINDE_DEBUG_INFO=OFF -DKORVALINDE_WERROR=ON ${KORVALINDE_SANITIZE:+-DKORVALINDE_SANITIZE=ON}
}

# qmllint over every QML module; any warning fails the run (after the tests have run too).
lint() {
  cmake --build "$BUILD_DIR" --target all_qmllint || { echo "qmllint found warnings" >&2; return 1; }
}

# Every process a test starts carries the run's mark; one still running after the tests fails it.
run_tests() {
  local mark rc=0
  mark="$$-$(date +%s%N)"
  (cd "$BUILD_DIR" && KORVALINDE_TEST_RUN=$mark ctest -j "$JOBS" --output-on-failure --timeout 300 2>&1 |
    tee ctest-last.log) || rc=$?
  python3 scripts/check-leftover-processes.py "$mark" || rc=1
  return $rc
}

stage install bash scripts/install-deps.sh
stage format bash scripts/check-format.sh || status=1
stage catch python3 scripts/check-catch-all.py || status=1
stage coawait python3 scripts/check-coawait-temporaries.py || status=1
stage strings python3 scripts/check-strings.py || status=1
stage plain python3 scripts/check-plain-text.py || status=1
stage configure configure
stage build cmake --build "$BUILD_DIR" -j "$JOBS"
stage lint lint || status=1
stage tests run_tests || status=1

echo "Stage times:"
printf '  %s\n' "${timings[@]}"
# ctest lists skipped tests after its summary; repeat the summary so the run ends with it.
grep -E '^[0-9]+% tests passed' "$BUILD_DIR/ctest-last.log" | tail -n 1
exit "$status"
