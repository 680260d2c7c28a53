#!/usr/bin/env bash
# lilv's lv2info on the built bundle alone: the plug-in under its URI with name, author, two audio
# inputs and outputs, and every parameter as a patch parameter that a host may write and read.
#   lv2info-lists-plugin.sh <folder holding Kestrova.lv2>
set -euo pipefail

uri="https://kestrova.audio/plugins/kestrova"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# LV2_PATH replaces the default folders, so an installed copy cannot answer instead.
export LV2_PATH="$1"
lv2info "$uri" > "$work/info"
lv2info -p "$work/plugin.ttl" "$uri" > /dev/null
cat "$work/info"

failures=0
expect() {
    if grep -qE "$2" "$3"; then echo "ok      $1"; else echo "MISSING $1"; failures=$((failures + 1)); fi
}

expect "name" '^\s*Name:\s+Kestrova$' "$work/info"
expect "author" '^\s*Author:\s+Kestrova Audio$' "$work/info"
for port in audio_in_1 audio_in_2 audio_out_1 audio_out_2; do
    expect "port $port" "^\s*Symbol:\s+$port$" "$work/info"
done

# The objects of one predicate of the plug-in, one a line: lv2info writes a list of objects as
# "<predicate> <a> ," then "<b> ," and so on up to "<z> ;".
objects_of() {
    awk -v predicate="<$1>" '
        $1 == predicate { listing = 1; $1 = "" }
        listing {
            for (i = 1; i <= NF; i++) if ($i ~ /^</) print $i
            if ($0 ~ /[;.][[:space:]]*$/) listing = 0
        }
    ' "$work/plugin.ttl" | tr -d '<>'
}
objects_of http://lv2plug.in/ns/ext/patch#writable > "$work/writable"
objects_of http://lv2plug.in/ns/ext/patch#readable > "$work/readable"

# Turtle names cannot start with a digit, so JUCE's LV2 wrapper writes a leading digit of a
# parameter ID as "_".
for parameter in _0b_companddBIn xo_freqSplit1 _1m_companddBIn xo_freqSplit2 _2t_companddBIn _3floor; do
    for access in writable readable; do
        expect "$access $parameter" "^$uri:$parameter\$" "$work/$access"
    done
done

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
