#!/usr/bin/env bash
# Runs a command on a desktop of its own: a virtual X server with a window
# manager, which maximises, activates and places windows and moves the
# focus as a user's desktop does (the offscreen platform does none of it).
# The command sees DISPLAY and QT_QPA_PLATFORM=xcb; the server and the
# window manager are stopped after it, whatever its end. A GoogleTest
# program asked for its list of tests runs offscreen instead.
#
#   tests/app/desktop/on-desktop.sh COMMAND [ARGUMENT...]
#
# QORIN_DESKTOP_DISPLAY=N takes display :N (fails when it is taken);
# without it the server takes the first free one. The exit status is the
# command's, or 125 when the desktop could not be made.
set -euo pipefail

screen="${QORIN_DESKTOP_SCREEN:-1280x1024x24}"
work="$(mktemp -d "${TMPDIR:-/tmp}/qorin-desktop.XXXXXX")"
server=""
manager=""

fail() {
  echo "on-desktop: $*" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
  done
  exit 125
}

stop() {
  local pid
  for pid in $manager $server; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $manager $server; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop EXIT

# Waits up to $1 tenths of a second for the command after it to succeed.
within() {
  local tenths="$1"
  shift
  for ((i = 0; i < tenths; ++i)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# A list of the tests needs no desktop: CTest reads it on every run, on
# machines without one too.
for argument in "$@"; do
  if [ "$argument" = "--gtest_list_tests" ]; then
    QT_QPA_PLATFORM=offscreen "$@"
    exit
  fi
done

for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

# -noreset: a server resets itself when its last client leaves, and each
# readiness probe below is such a client; the window manager connecting
# during that reset found no server ("Failed to open the display").
if [ -n "${QORIN_DESKTOP_DISPLAY:-}" ]; then
  display=":${QORIN_DESKTOP_DISPLAY}"
  Xvfb "$display" -screen 0 "$screen" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  server=$!
  # The display is ours once its lock names our server (another server
  # may hold it).
  ours() { kill -0 "$server" && [ "$(tr -dc '0-9' <"/tmp/.X${QORIN_DESKTOP_DISPLAY}-lock")" = "$server" ]; }
  within 100 ours || fail "the X server did not start on $display (is it taken?)"
else
  # The server names the display it took once it accepts connections.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  server=$!
  within 100 grep -q '[0-9]' "$work/display" || fail "the X server did not start"
  display=":$(tr -dc '0-9' <"$work/display")"
fi
within 100 xprop -display "$display" -root || fail "the X server on $display does not answer"

DISPLAY="$display" openbox --sm-disable >"$work/openbox.log" 2>&1 &
manager=$!
# The window manager is there once it has named its check window.
wm_ready() {
  kill -0 "$manager" && xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}
within 100 wm_ready || fail "the window manager (openbox) did not start on $display"

echo "on-desktop: display $display ($screen) with openbox" >&2
# The leak checker's reports of the desktop's own libraries, not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp"
# A session's own runtime folder, as a desktop login gives one.
mkdir -m 700 "$work/runtime"
# No session bus: without an address libdbus would start one for the X
# display by forking from Qt's bus thread, and under the sanitizers the
# forked child can spin for ever on a lock another thread held.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
set +e
DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" "$@"
status=$?
set -e
exit "$status"
