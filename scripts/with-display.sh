#!/usr/bin/env bash
# Runs a command with a virtual X display and a window manager, unless a display is
# already there. Usage: scripts/with-display.sh COMMAND [ARGS...]
set -euo pipefail

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi

display_number=$((90 + RANDOM % 500))
while [ -e "/tmp/.X${display_number}-lock" ] || [ -e "/tmp/.X11-unix/X${display_number}" ]; do
    display_number=$((display_number + 1))
done

Xvfb ":${display_number}" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":${display_number}"

for _ in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done

openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 0.5

cleanup() {
    kill "$wm_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$wm_pid" "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

status=0
"$@" || status=$?
exit "$status"
