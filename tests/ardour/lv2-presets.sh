#!/usr/bin/env bash
# Ardour headless with the LV2 build: it lists the factory presets, and applying each one on a
# track gives the plug-in that preset's values.
#   lv2-presets.sh <folder holding Kestrova.lv2>
# Exits 77 (skipped) when neither Ardour 7 nor Ardour 8 is installed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/ardour-session.sh"
ardour_session_setup "" "$(realpath "$1")"

run_ardour_lua "$here/lv2-presets.lua" "$work/session"
