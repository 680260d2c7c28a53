#!/usr/bin/env bash
# Ardour's VST3 scanner, which Ardour runs on every bundle before it lists it: it must accept the
# built bundle and index it with our class ID, name, vendor, category and 2-in/2-out.
#   scan-vst3.sh <Kestrova.vst3 bundle>
# Exits 77 (skipped) when neither Ardour 7 nor Ardour 8 is installed.
set -euo pipefail

bundle="$1"
source "$(dirname "${BASH_SOURCE[0]}")/ardour-session.sh"
find_ardour
echo "$ardour"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_CACHE_HOME="$work/.cache"

run_ardour_scanner -v -f "$bundle" > "$work/scan" 2>&1
cat "$work/scan"

# The scanner prints the cache record it saves: one VST3Info element per effect class.
info="$(grep -o '<VST3Info [^>]*>' "$work/scan" || true)"
[ "$(printf '%s\n' "$info" | grep -c VST3Info)" -eq 1 ] || { echo "expected exactly one indexed class"; exit 1; }

failures=0
for attribute in 'uid="5653544876336B6B657374726F766100"' 'name="Kestrova"' 'vendor="Kestrova Audio"' \
                 'category="Fx|Dynamics"' 'n_inputs="2"' 'n_outputs="2"' 'n_aux_inputs="0"' 'n_aux_outputs="0"' \
                 'n_midi_inputs="0"' 'n_midi_outputs="0"'; do
    if [[ "$info" == *" $attribute"* ]]; then echo "ok      $attribute"; else echo "MISSING $attribute"; failures=$((failures + 1)); fi
done
ls "$XDG_CACHE_HOME/$ardour"/vst/*.v3i >/dev/null 2>&1 || { echo "no cache file written"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
