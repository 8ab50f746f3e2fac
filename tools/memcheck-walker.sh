#!/usr/bin/env bash
# The meter dialog's archive route and the route walker on the optimised
# build: the route many times in a row as it runs for users, then the route
# and the walker once each under valgrind's memcheck. The checked build
# (AddressSanitizer) sees only the memory of the program's own code; a fault
# inside Qt (a menu freed under its own key handler) is invisible there and
# may pass a single run unnoticed. Memcheck sees every heap block, Qt's too.
#
#   tools/memcheck-walker.sh [walker gtest filter]   default: every family
#
# Environment: BUILD_DIR (default build/, RelWithDebInfo without
# sanitizers), JOBS (build jobs, default 3), REPEAT (plain runs of the
# route, default 20), LOGS (memcheck's logs, default BUILD_DIR/memcheck).
# Exit status: 0 when every run passed and memcheck reported no error.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
walker_filter="${1:-Families/RouteWalk.*}"
route_filter="VKTMeterArchiveRoute.*"
repeat="${REPEAT:-20}"
logs="${LOGS:-$build/memcheck}"

if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind is not installed (apt-get install valgrind)" >&2
  exit 2
fi

# The test programs and the front-panel plugins the program loads beside them.
BUILD_DIR="$build" SANITIZE= BUILD_TYPE=RelWithDebInfo JOBS="${JOBS:-3}" \
  BUILD_TARGETS="app_tests analysers_vkt_sim_tests QorinDialog DuskarDialog VKDialog VKRDialog VKTDialog" \
  "$here/scripts/qorin" build

export TZ=Europe/Prague QT_QPA_PLATFORM=offscreen QORIN_SOURCE_DIR="$here" QORIN_BINARY_DIR="$build"
route_program="$build/tests/analysers_vkt/sim/analysers_vkt_sim_tests"
walker_program="$build/tests/app/app_tests"
mkdir -p "$logs"
failed=0

echo "== the meter archive route, $repeat runs, each a program of its own"
for i in $(seq 1 "$repeat"); do
  if "$route_program" --gtest_filter="$route_filter" >"$logs/route-$i.out" 2>&1; then
    echo "run $i: passed"
  else
    echo "run $i: FAILED (status $?, $logs/route-$i.out)"
    failed=1
  fi
done

# Leaks are not the question here (Qt keeps caches to the end); errors are:
# invalid reads and writes, frees of freed blocks, jumps on uninitialised
# values. Each one gives the run status 99.
memcheck() {
  local name="$1"
  shift
  local status=0
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --track-origins=yes \
    --num-callers=40 --suppressions="$here/tools/memcheck-walker.supp" \
    --log-file="$logs/$name.log" "$@" >"$logs/$name.out" 2>&1 || status=$?
  echo "$name: status $status; $(grep -h "ERROR SUMMARY" "$logs/$name.log" | tail -1)"
  grep -hE "^==[0-9]+== (Invalid|Mismatched|Conditional|Use of uninitialised|Syscall param|Source and destination)" \
    "$logs/$name.log" | sed 's/^==[0-9]*== //' | sort | uniq -c || true
  grep -h "^route:" "$logs/$name.out" | wc -l | xargs -I{} echo "$name: {} routes named"
  if [ "$status" -ne 0 ]; then failed=1; fi
}

echo "== the meter archive route under memcheck"
memcheck route "$route_program" --gtest_filter="$route_filter"
echo "== the route walker under memcheck ($walker_filter)"
memcheck walker "$walker_program" --gtest_filter="$walker_filter"

echo "== logs in $logs"
exit "$failed"
