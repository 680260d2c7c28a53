#!/usr/bin/env bash
# The Windows build sounds exactly like the Linux build, bit for bit:
# - the demo clip through kestrova-render.exe (the widest instruction set this CPU runs), against
#   the Linux render of the same file;
# - the golden stimuli through the Windows processor (render_tests), against the Linux renders;
# - the engine's test material through each instruction-set build of the block path (portable,
#   baseline, AVX2, AVX-512, as far as this CPU runs them), against the same build on Linux.
#   renders-match-linux.sh <Linux build folder> <Windows build folder>
set -euo pipefail

linux="$1"
windows="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wine="$here/../../cmake/wine64.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

compare() {
    if cmp -s "$1" "$2"; then
        echo "  identical: $3"
    else
        echo "  DIFFERENT: $3 ($(cmp "$1" "$2" 2>&1 | head -n 1))"
        failures=$((failures + 1))
    fi
}

echo "demo clip, kestrova-render:"
settings=(--set "Bass Dynamics=10" --set "Mids Dynamics=10" --set "Treble Dynamics=10" --set Sensitivity=7)
"$linux/tools/render/kestrova-render" --make-demo "$work/drums.wav" > /dev/null
"$linux/tools/render/kestrova-render" "${settings[@]}" "$work/drums.wav" "$work/drums-linux.wav" > /dev/null
"$wine" "$windows/tools/render/kestrova-render.exe" "${settings[@]}" "Z:$work/drums.wav" "Z:$work/drums-windows.wav" > /dev/null
compare "$work/drums-linux.wav" "$work/drums-windows.wav" "drums-kestrova.wav"

echo "golden stimuli, render_tests:"
mkdir -p "$work/golden-linux" "$work/golden-windows"
KESTROVA_REGENERATE_GOLDEN=1 KESTROVA_GOLDEN_DIR="$work/golden-linux" \
    "$linux/tests/render_tests" --gtest_filter='Stimuli/GoldenRender.*' > /dev/null
KESTROVA_REGENERATE_GOLDEN=1 KESTROVA_GOLDEN_DIR="Z:$work/golden-windows" \
    "$wine" "$windows/tests/render_tests.exe" --gtest_filter='Stimuli/GoldenRender.*' > /dev/null
for rendered in "$work"/golden-linux/*.wav; do
    compare "$rendered" "$work/golden-windows/$(basename "$rendered")" "$(basename "$rendered")"
done

echo "engine test material, per instruction set:"
mkdir -p "$work/engine-linux" "$work/engine-windows"
KESTROVA_BLOCK_PATH_OUTPUT="$work/engine-linux" \
    "$linux/tests/engine_tests" --gtest_filter='*GivesTheSameOutputOnEveryInstructionSet*' > /dev/null
KESTROVA_BLOCK_PATH_OUTPUT="Z:$work/engine-windows" \
    "$wine" "$windows/tests/engine_tests.exe" --gtest_filter='*GivesTheSameOutputOnEveryInstructionSet*' > /dev/null
for build in portable baseline AVX2 AVX-512; do
    outputs=("$work"/engine-linux/*-"$build".f32)
    [ -e "${outputs[0]}" ] || { echo "  $build: not run by this CPU"; continue; }
    same=0
    for rendered in "${outputs[@]}"; do
        if cmp -s "$rendered" "$work/engine-windows/$(basename "$rendered")"; then
            same=$((same + 1))
        else
            echo "  DIFFERENT: $(basename "$rendered")"
            failures=$((failures + 1))
        fi
    done
    echo "  $build: ${#outputs[@]} renders, $same identical"
done

[ "$failures" -eq 0 ] || { echo "$failures Windows renders differ from the Linux renders"; exit 1; }
