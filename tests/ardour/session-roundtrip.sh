#!/usr/bin/env bash
# Ardour headless: its VST3 scanner indexes the built bundle into its cache, which is what a Lua
# session reads; one Lua session process creates and saves a session with Kestrova on a stereo and
# a mono track, a second one reopens it and reads every parameter back.
#   session-roundtrip.sh <folder holding Kestrova.vst3> <folder holding Kestrova.lv2>
# Exits 77 (skipped) when neither Ardour 7 nor Ardour 8 is installed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/ardour-session.sh"
ardour_session_setup "$(realpath "$1")" "$(realpath "$2")"

echo "== create"
run_ardour_lua "$here/session.lua" create "$work/session"
echo "== reopen"
run_ardour_lua "$here/session.lua" check "$work/session"
