#!/usr/bin/env bash
# Starts the standalone app in the X session given by DISPLAY with no audio device on the machine
# (ALSA pointed at an empty configuration), waits for its window, closes the window as a user
# does and expects a clean exit. Every wait is bounded.
#   start-and-quit.sh <standalone executable>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../support/close-window.sh"

app="$1"
work="$(mktemp -d)"
app_pid=""

cleanup() {
    [ -z "$app_pid" ] || kill -KILL "$app_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Its settings file goes to a home of its own; ALSA finds no card.
printf '' > "$work/asound.conf"
HOME="$work" ALSA_CONFIG_PATH="$work/asound.conf" "$app" >"$work/log" 2>&1 &
app_pid=$!

window=""
for _ in $(seq 1 300); do
    window="$(xdotool search --onlyvisible --name '^Kestrova$' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || { echo "the app exited before showing its window:"; cat "$work/log"; exit 1; }
    sleep 0.1
done

if [ -z "$window" ]; then
    echo "no window named Kestrova within 30 s"
    cat "$work/log"
    exit 1
fi

geometry="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
echo "window $window shown, $geometry"

close_window_and_expect_clean_exit "$window" "$work/log"
