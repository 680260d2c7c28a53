#!/usr/bin/env bash
# Ardour renders a recorded take through Kestrova (VST3) with its export program (ardour7-export
# or ardour8-export); kestrova-render
# renders the same take with the same settings. Ardour's export starts with a few hundred samples of
# silence and a gain ramp, so the plug-in's detectors see a different onset there and settle to the
# same state within a second; from then on the two files must be identical.
#   export-matches-render.sh <folder holding Kestrova.vst3> <kestrova-render> <kestrova-wavtool>
# Exits 77 (skipped) when neither Ardour 7 nor Ardour 8 is installed.
set -euo pipefail
trap 'echo "failed: $BASH_COMMAND" >&2' ERR

render="$(realpath "$2")"
wavtool="$(realpath "$3")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/ardour-session.sh"
ardour_session_setup "$(realpath "$1")" "" export

# Bass Dynamics 10 dB, Crossover 150 Hz, Mids Dynamics 6 dB, Crossover 2500 Hz,
# Treble Dynamics 12 dB, Sensitivity 8.
settings=(10 150 6 2500 12 8)
run_ardour_lua "$here/export-session.lua" "$work/session" "${settings[@]}"

# The master bus in 32-bit float: the take through the track's plug-in, panner and faders at unity.
# On a heavily loaded machine the export program now and then hangs, fails or aborts as it starts
# writing (Ardour 7 on a corrupted heap, Ardour 8 with "FATAL: exception not rethrown"), with no
# plug-in in the session as well; a run that fails is tried again, up to three times in all.
for _ in 1 2 3; do
    status=0
    timeout 60 "$ardour-export" -b float -o "$work/ardour.wav" "$work/session" take > "$work/export.log" 2>&1 || status=$?
    [ "$status" -ne 0 ] || break
    echo "$ardour-export ended with status $status; its log:"
    cat "$work/export.log"
done
[ "$status" -eq 0 ] || exit 1

audiofiles="$(echo "$work"/session/interchange/*/audiofiles)"
"$wavtool" join "$audiofiles"/*%L.wav "$audiofiles"/*%R.wav "$work/take.wav"
# Ardour's Dummy backend runs cycles of 1024 samples; the render takes blocks of that size too.
"$render" --block-size 1024 --set 10b_companddBIn="${settings[0]}" --set xo_freqSplit1="${settings[1]}" \
          --set 11m_companddBIn="${settings[2]}" --set xo_freqSplit2="${settings[3]}" \
          --set 12t_companddBIn="${settings[4]}" --set 13floor="${settings[5]}" \
          "$work/take.wav" "$work/render.wav"

# The compared part must carry the plug-in's work, or a plug-in that did nothing in Ardour would pass.
if "$wavtool" compare "$work/take.wav" "$work/render.wav" 0 48000 > /dev/null; then
    echo "the settings leave the take unchanged after the first second"
    exit 1
fi
# The same processor code on the same samples: bit-identical after the first second. Ardour 8's
# export ends up to two samples before or after the take's end (Ardour 7's ends with it); only the
# samples that both files have are compared.
"$wavtool" compare "$work/ardour.wav" "$work/render.wav" 0 48000 16
