#!/usr/bin/env bash
# Ardour 7 headless: its VST3 scanner indexes the built bundle into its cache, which is what a Lua
# session reads; one ardour7-lua process creates and saves a session with Kestrova on a stereo and
# a mono track, a second one reopens it and reads every parameter back.
#   session-roundtrip.sh <folder holding Kestrova.vst3> <folder holding Kestrova.lv2>
# Exits 77 (skipped) when Ardour 7 is not installed.
set -euo pipefail

vst3_folder="$(realpath "$1")"
lv2_folder="$(realpath "$2")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scanner=/usr/lib/ardour7/ardour-vst3-scanner
command -v ardour7-lua >/dev/null && [ -x "$scanner" ] || { echo "Ardour 7 is not installed"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Ardour's configuration and plug-in cache in a home of its own; it finds only the built bundles.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export VST3_PATH="$vst3_folder" LV2_PATH="$lv2_folder"
mkdir -p "$HOME"

LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -q "$vst3_folder/Kestrova.vst3"

run_lua() {
    local status=0
    timeout 120 ardour7-lua "$here/session.lua" "$@" > "$work/lua.log" 2>&1 || status=$?
    grep -v -e 'Falling back to Reasonable Synth' -e 'No synth for midi-audition' "$work/lua.log"
    [ "$status" -eq 0 ] && [ "$(tail -n 1 "$work/lua.log")" = PASS ]
}

echo "== create"
run_lua create "$work/session"
echo "== reopen"
run_lua check "$work/session"
