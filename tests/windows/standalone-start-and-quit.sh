#!/usr/bin/env bash
# The Windows standalone app under Wine in an X session of its own (Xvfb with a window manager):
# it starts with no audio device, shows its window, whose screenshot must hold the 550 x 500
# editor (its background, the logo and the "Show Menu" button where they belong), then closes as
# a user closes it, with a clean exit. Every wait is bounded. The screenshot is kept as
# standalone-windows.png in the working folder.
#   standalone-start-and-quit.sh <Kestrova.exe>
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
    exec "$(dirname "${BASH_SOURCE[0]}")/../support/run-with-xvfb.sh" "${BASH_SOURCE[0]}" "$@"
fi

app="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wine="$here/../../cmake/wine64.sh"
source "$here/../support/close-window.sh"
work="$(mktemp -d)"
app_pid=""

cleanup() {
    [ -z "$app_pid" ] || kill -KILL "$app_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

"$wine" "$app" > "$work/log" 2>&1 &
app_pid=$!

window=""
for _ in $(seq 1 600); do
    window="$(xdotool search --onlyvisible --name '^Kestrova$' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || { echo "the app exited before showing its window:"; cat "$work/log"; exit 1; }
    sleep 0.1
done
[ -n "$window" ] || { echo "no window named Kestrova within 60 s"; cat "$work/log"; exit 1; }

# The editor paints once it is shown; give it a moment, then read the screen as a picture.
sleep 2
xwd -root -silent | xwdtopnm 2>/dev/null | pamdepth 255 > "$work/screen.ppm"
pnmtopng "$work/screen.ppm" > standalone-windows.png

# The whole screen as "x y rrggbb" lines would be large; read single pixels from the binary PPM.
read -r width height < <(head -c 64 "$work/screen.ppm" | tr -s ' \n' ' ' | cut -d' ' -f2,3)
header_bytes=$(( $(head -c 64 "$work/screen.ppm" | awk 'NR<=3' | wc -c) ))
pixel() {
    od -An -tx1 -j $((header_bytes + ($2 * width + $1) * 3)) -N3 "$work/screen.ppm" | tr -d ' \n'
}

# JUCE's own window frame on Windows: a border of b pixels on every side, the title bar and the
# standalone wrapper's notification bar above the editor, which fills the rest.
read -r left top < <(xdotool getwindowgeometry "$window" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
read -r window_width window_height < <(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
echo "window $window at $left,$top, ${window_width}x${window_height} (screen ${width}x${height})"
border=$(( (window_width - 550) / 2 ))
if [ "$border" -lt 0 ] || [ "$border" -gt 8 ] || [ "$window_height" -lt $((500 + 2 * border)) ]; then
    echo "the window cannot hold a 550x500 editor"
    exit 1
fi
editor_left=$((left + border))
editor_top=$((top + window_height - border - 500))

background=323e44
failures=0
expect() {
    local what="$1" x="$2" y="$3" relation="$4" colour
    colour="$(pixel $((editor_left + x)) $((editor_top + y)))"
    if { [ "$relation" = is ] && [ "$colour" != "$background" ]; } || { [ "$relation" = not ] && [ "$colour" = "$background" ]; }; then
        echo "  $what at ($x, $y): $colour, expected $relation the background $background"
        failures=$((failures + 1))
    fi
}
# The editor's four corners are its background; the screen beside the window and the bar above
# the editor are not.
expect "top-left corner" 0 0 is
expect "top-right corner" 549 0 is
expect "bottom-left corner" 0 499 is
expect "bottom-right corner" 549 499 is
expect "screen left of the window" $((-border - 1)) 250 not
expect "screen right of the window" $((550 + border)) 250 not
expect "bar above the editor" 275 -1 not
expect "logo" 40 60 not
expect "Show Menu button's outline" 3 180 not
expect "tree view's first slider knob" 140 227 not
[ "$failures" -eq 0 ] || { echo "the screenshot does not show the editor (standalone-windows.png)"; exit 1; }
echo "screenshot: the 550x500 editor with its background, logo, button and sliders in place"

close_window_and_expect_clean_exit "$window" "$work/log"
