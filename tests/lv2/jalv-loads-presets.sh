#!/usr/bin/env bash
# jalv (GTK) loads each factory preset from the built bundle alone, on a JACK server with the
# dummy driver, and dumps what the plug-in sends to its UI: once the preset's state is restored,
# the plug-in reports each parameter (patch:Set), and its last value must be the preset's.
#   jalv-loads-presets.sh <folder holding Kestrova.lv2>
# Needs an X display. Exits 77 (skipped) with Debian 13's jalv 1.6.8: it frees the preset that
# --preset loads but keeps it as the current one, whose label its GTK window title then reads, so
# it crashes on start with any plug-in's preset.
set -euo pipefail

if [ "$(dpkg-query -W -f='${source:Upstream-Version}' jalv)" = 1.6.8 ]; then
    echo "jalv 1.6.8 crashes when it loads a preset from the command line"
    exit 77
fi

uri="https://kestrova.audio/plugins/kestrova"
work="$(mktemp -d)"
server="kestrova-presets-$$"
jackd_pid=""
# JACK keeps a semaphore file for each client in /dev/shm, named after the server.
cleanup() {
    if [ -n "$jackd_pid" ]; then
        kill "$jackd_pid" 2>/dev/null || true
        wait "$jackd_pid" 2>/dev/null || true
    fi
    rm -f /dev/shm/jack_sem.*_"$server"_*
    rm -rf "$work"
}
trap cleanup EXIT

# LV2_PATH replaces the default folders, so an installed copy cannot answer instead; jalv's and
# GTK's settings go to a home of their own. The JACK server has a name no other test uses.
export LV2_PATH="$(realpath "$1")" HOME="$work" JACK_DEFAULT_SERVER="$server" JACK_NO_START_SERVER=1
jackd --no-realtime --name "$server" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
# It takes clients once its socket is there.
for _ in $(seq 1 100); do
    [ ! -S "/dev/shm/jack_${server}_$(id -u)_0" ] || break
    kill -0 "$jackd_pid" 2>/dev/null || { cat "$work/jackd.log"; exit 1; }
    sleep 0.1
done

# The parameters as the plug-in's LV2 properties, in layout order: Bass Dynamics, the low
# Crossover, Mids Dynamics, the high Crossover, Treble Dynamics and Sensitivity.
properties=(_0b_companddBIn xo_freqSplit1 _1m_companddBIn xo_freqSplit2 _2t_companddBIn _3floor)

# Each preset's address under $uri/presets/ and its values, in the order above.
presets=(
    "kick-punch           9  120  3  3000  0  6"
    "snare-crack          0  200  8  2500  6  6"
    "drum-bus             5  150  4  3500  4  5"
    "hi-hats-forward      0  200  0  4500  9  7"
    "acoustic-guitar-pick 0  250  5  2500  7  8"
    "bass-pluck           6  100  7  2000  0  7"
    "piano-attacks        2  200  5  3000  3  8"
    "percussion-loop      3  250  6  3000  8  6"
    "more-life            3  200  3  3000  3  5"
    "maximum              16 200 16  3000 16 11"
)

# "<property> <value>" for each patch:Set that the plug-in sent to the UI, in the dump's order.
reported() {
    awk '
        /^## / { fromPlugin = /Plugin => UI/; property = "" }
        fromPlugin && $1 == "patch:property" { property = $2; gsub (/[<>]/, "", property) }
        fromPlugin && $1 == "patch:value" && property != "" { value = $2; gsub (/"|\^\^.*/, "", value); print property, value }
    ' "$1"
}

failures=0
for entry in "${presets[@]}"; do
    read -r slug values <<< "$entry"
    read -ra expected <<< "$values"
    log="$work/$slug.log"

    # jalv runs until stopped; the dump goes through a pipe, so it is line-buffered to be read
    # while jalv runs.
    timeout 30 stdbuf -oL jalv.gtk3 --dump --preset "$uri/presets/$slug" "$uri" > "$log" 2>&1 &
    jalv_pid=$!
    for _ in $(seq 1 100); do
        kill -0 "$jalv_pid" 2>/dev/null || break
        [ "$(reported "$log" | cut -d' ' -f1 | sort -u | wc -l)" -lt "${#properties[@]}" ] || break
        sleep 0.2
    done
    # Whatever else the plug-in reports soon after would count too.
    sleep 1
    kill "$jalv_pid" 2>/dev/null || true
    wait "$jalv_pid" 2>/dev/null || true

    echo "== $slug"
    [ -n "$(reported "$log")" ] || cat "$log"
    for i in "${!properties[@]}"; do
        value="$(reported "$log" | awk -v property="$uri:${properties[i]}" '$1 == property { value = $2 } END { print value }')"
        if [ -n "$value" ] && awk -v a="$value" -v b="${expected[i]}" 'BEGIN { exit !(a == b) }'; then
            echo "ok      ${properties[i]} = $value"
        else
            echo "WRONG   ${properties[i]} = ${value:-(not reported)}, the preset has ${expected[i]}"
            failures=$((failures + 1))
        fi
    done
done

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
