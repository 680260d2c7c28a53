#!/usr/bin/env bash
# Ardour headless with the LV2 build: one Lua session process adds it, sets one of its properties
# and saves; a second one reopens the session and plays it. At each step the values that Ardour's
# property controls show and the values the plug-in holds are printed and the plug-in's checked.
#   lv2-properties.sh <folder holding Kestrova.lv2>
# Exits 77 (skipped) when neither Ardour 7 nor Ardour 8 is installed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/ardour-session.sh"
ardour_session_setup "" "$(realpath "$1")"

echo "== create"
run_ardour_lua "$here/lv2-properties.lua" create "$work/session"
echo "== reopen"
run_ardour_lua "$here/lv2-properties.lua" check "$work/session"
