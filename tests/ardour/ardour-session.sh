# Sourced by the Ardour test scripts. They run on whichever Ardour the system has, 7 (Debian 12) or
# 8 (Debian 13), whose programs carry the major version in their names.

# find_ardour: sets `ardour` (such as "ardour8") and `ardour_scanner`, the VST3 scanner that Ardour
# runs on every bundle before it lists it. Exits 77 (skipped) when neither Ardour is installed.
find_ardour() {
    local version
    for version in 8 7; do
        ardour="ardour$version"
        ardour_scanner="/usr/lib/$ardour/ardour-vst3-scanner"
        command -v "$ardour-lua" >/dev/null && [ -x "$ardour_scanner" ] && return 0
    done
    echo "Ardour 7 or 8 is not installed"
    exit 77
}

# run_ardour_scanner <arguments>: the scanner with Ardour's libraries.
run_ardour_scanner() {
    LD_LIBRARY_PATH="/usr/lib/$ardour" timeout 60 "$ardour_scanner" "$@"
}

# ardour_session_setup <folder holding Kestrova.vst3, or "" for none> <LV2_PATH, or "" for none>
# [other Ardour programs needed, without the "ardourN-" prefix]
# Ardour reads its plug-in cache and configuration from the home directory; each run gets a home of
# its own in which Ardour finds only the built bundles. Sets `work`, a folder removed on exit, and
# indexes the VST3 bundle, if any, into the cache that a Lua session reads.
ardour_session_setup() {
    local vst3_folder="$1" lv2_path="$2"
    shift 2
    find_ardour
    local program
    for program in "$@"; do
        command -v "$ardour-$program" >/dev/null || { echo "$ardour-$program is not installed"; exit 77; }
    done

    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
    export VST3_PATH="${vst3_folder:-$work/no-vst3}" LV2_PATH="${lv2_path:-$work/no-lv2}"
    mkdir -p "$HOME"

    [ -z "$vst3_folder" ] || run_ardour_scanner -q "$vst3_folder/Kestrova.vst3"
}

# run_ardour_lua <script> [arguments]: runs the script in Ardour's Lua session and prints its log
# without the Dummy backend's notices about a missing synth; succeeds when the script exits
# normally and its last line is PASS. Ardour's own notices as it shuts down (on a busy machine
# Ardour 8 may warn of a memory pool without a trash collector) come after it and do not count.
# On a busy machine Ardour 8 now and then aborts as it creates or opens a session ("FATAL: exception
# not rethrown"), with no plug-in on its paths as well: such a run is tried again, up to three times
# in all, on the session folder ($work/session, as every caller names it) as it was before the run.
run_ardour_lua() {
    local status attempt
    rm -rf "$work/session.before"
    [ ! -d "$work/session" ] || cp -a "$work/session" "$work/session.before"
    for attempt in 1 2 3; do
        status=0
        timeout 120 "$ardour-lua" "$@" > "$work/lua.log" 2>&1 || status=$?
        [ "$status" -eq 134 ] && grep -qx 'FATAL: exception not rethrown' "$work/lua.log" || break
        echo "$ardour-lua aborted with \"FATAL: exception not rethrown\" (run $attempt of 3)"
        rm -rf "$work/session"
        [ ! -d "$work/session.before" ] || cp -a "$work/session.before" "$work/session"
    done
    grep -v -e 'Falling back to Reasonable Synth' -e 'No synth for midi-audition' "$work/lua.log"
    [ "$status" -eq 0 ] && [ "$(grep -v -E -e '^\[(WARNING|ERROR|INFO)\]: ' -e '^lua/' -e '^$' "$work/lua.log" | tail -n 1)" = PASS ]
}
