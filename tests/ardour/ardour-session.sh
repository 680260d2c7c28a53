# Sourced by the Ardour session scripts. Ardour 7 reads its plug-in cache and configuration from
# the home directory; each run gets a home of its own in which Ardour finds only the built bundles.

ardour_scanner=/usr/lib/ardour7/ardour-vst3-scanner

# ardour_session_setup <folder holding Kestrova.vst3> <LV2_PATH, or "" for none> [other Ardour
# commands needed]
# Exits 77 (skipped) when Ardour 7 is not installed. Sets `work`, a folder removed on exit, and
# indexes the VST3 bundle into the cache that a Lua session reads.
ardour_session_setup() {
    local vst3_folder="$1" lv2_path="$2"
    shift 2
    local tool
    for tool in ardour7-lua "$@"; do
        command -v "$tool" >/dev/null || { echo "Ardour 7 is not installed"; exit 77; }
    done
    [ -x "$ardour_scanner" ] || { echo "Ardour 7 is not installed"; exit 77; }

    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
    export VST3_PATH="$vst3_folder" LV2_PATH="${lv2_path:-$work/no-lv2}"
    mkdir -p "$HOME"

    LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$ardour_scanner" -q "$vst3_folder/Kestrova.vst3"
}

# run_ardour_lua <script> [arguments]: runs the script in ardour7-lua and prints its log without
# the Dummy backend's notices about a missing synth; succeeds when the script exits normally and
# its last line is PASS.
run_ardour_lua() {
    local status=0
    timeout 120 ardour7-lua "$@" > "$work/lua.log" 2>&1 || status=$?
    grep -v -e 'Falling back to Reasonable Synth' -e 'No synth for midi-audition' "$work/lua.log"
    [ "$status" -eq 0 ] && [ "$(tail -n 1 "$work/lua.log")" = PASS ]
}
