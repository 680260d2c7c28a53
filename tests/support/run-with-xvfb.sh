#!/usr/bin/env bash
# Runs a command in an X session of its own: a virtual screen (Xvfb) with a small window
# manager, since JUCE windows need the atoms a window manager creates. With DISPLAY already
# set the command runs there unchanged.
set -euo pipefail

if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi

session="$(mktemp -d)"
xvfb_pid=""
wm_pid=""

cleanup() {
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$session"
}
trap cleanup EXIT

wait_for_file() {
    for _ in $(seq 1 200); do
        [ -s "$1" ] && return 0
        sleep 0.05
    done
    echo "run-with-xvfb: $2 did not start" >&2
    exit 1
}

# Xvfb picks a free display number and writes it to fd 3 once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$session/display" 2>/dev/null &
xvfb_pid=$!
wait_for_file "$session/display" Xvfb
export DISPLAY=":$(head -n 1 "$session/display")"

# Openbox runs its startup command once it manages the screen.
openbox --sm-disable --startup "sh -c 'echo ready > $session/wm'" >/dev/null 2>&1 &
wm_pid=$!
wait_for_file "$session/wm" openbox

status=0
"$@" || status=$?
exit "$status"
