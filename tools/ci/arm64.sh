#!/usr/bin/env bash
# Cross-builds Kestrova for 64-bit ARM Linux with Debian's cross compiler and tests it under qemu.
#   tools/ci/arm64.sh           the engine and its tests, run under qemu-aarch64-static; a check that
#                               the arm64 block path is the vectorised (NEON) build; the render tool,
#                               whose demo render must match the x86-64 render of build/
#                               (tools/dev.sh test builds that first); the CLAP plug-in, which needs
#                               little more than the render tool's build, checked as the bundles are
#   tools/ci/arm64.sh bundles   the VST3, LV2 and CLAP plug-ins for arm64, checked with file and
#                               readelf (too slow for every test run)
#   tools/ci/arm64.sh packages  only install what the others need
# Idempotent: installs only missing packages, builds incrementally in build-arm64-engine/ and
# build-arm64/. Installing the arm64 libraries through multiarch may bring the same libraries of
# the build machine to the same (newest) version; nothing is removed.
set -euo pipefail

job="${1:-test}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
engine_build="$root/build-arm64-engine"
build="$root/build-arm64"
x86_build="$root/build"
jobs="$(nproc)"
logs="$x86_build/logs"
source "$root/tools/ci/ccache.sh"
source "$root/tools/ci/packages.sh"
source "$root/tools/ci/stages.sh"
trap stage_exit EXIT

host_packages=(g++-aarch64-linux-gnu qemu-user-static binutils-aarch64-linux-gnu)
# What the engine tests and the plug-in's shared code link, for arm64.
arm64_packages=(libgtest-dev libfreetype-dev libfontconfig-dev libjpeg-dev libpng-dev zlib1g-dev libasound2-dev libflac-dev libvorbis-dev libogg-dev)

install_packages() {
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        "${sudo[@]}" dpkg --add-architecture arm64
        quietly arm64-apt-update.log "${sudo[@]}" apt-get update -qq
    fi
    apt_install_options=(--no-remove)
    install_missing arm64 "${host_packages[@]}" "${arm64_packages[@]/%/:arm64}"
}

configure() {
    local dir="$1"
    shift
    [ -f "$dir/build.ninja" ] || cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" "$@"
}

# The engine's tests under qemu, the block-accuracy tests among them; on arm64 they also hold
# processBlock to the portable build, bit for bit.
test_engine() {
    configure "$engine_build" -DKESTROVA_ENGINE_ONLY=ON
    stage "arm64: engine build" cmake --build "$engine_build" -j "$jobs" --target engine_tests
    stage "arm64: engine tests (qemu)" ctest --test-dir "$engine_build" --output-on-failure -j "$jobs"

    # The portable build, the only block path on arm64, is vectorised: NEON arithmetic on four
    # floats and two doubles, and conversions between them.
    local vector_instructions
    vector_instructions="$(aarch64-linux-gnu-objdump -d --no-show-raw-insn "$engine_build/libkestrova_engine.a" \
        | awk '/^[0-9a-f]+ <.*processBlockPortable/ { inside = 1; next } /^[0-9a-f]+ </ { inside = 0 } inside' \
        | grep -cE '\s(fadd|fsub|fmul|fcvtl2?|fcvtn2?)\s+v[0-9]+\.(4s|2d)' || true)"
    echo "arm64 block path: $vector_instructions NEON arithmetic and conversion instructions"
    if [ "$vector_instructions" -lt 100 ]; then
        echo "the arm64 block path is not vectorised" >&2
        exit 1
    fi
}

# The demo clip rendered by the arm64 render tool under qemu and by the x86-64 one, with the
# settings of the kestrova-demo target; the two must agree within the engine's accuracy bound,
# 1e-6 (here absolute, which is stricter for samples above 1).
test_render() {
    configure "$build" -DKESTROVA_TESTS=OFF -DKESTROVA_BENCHMARKS=OFF
    stage "arm64: render tool build" cmake --build "$build" -j "$jobs" --target kestrova-render

    local demo="$build/demo" settings=(--set "Bass Dynamics=10" --set "Mids Dynamics=10"
        --set "Treble Dynamics=10" --set Sensitivity=7)
    mkdir -p "$demo"
    "$x86_build/tools/render/kestrova-render" --make-demo "$demo/drums.wav"
    "$x86_build/tools/render/kestrova-render" "${settings[@]}" "$demo/drums.wav" "$demo/drums-x86_64.wav"
    "$root/cmake/qemu-aarch64.sh" "$build/tools/render/kestrova-render" "${settings[@]}" \
        "$demo/drums.wav" "$demo/drums-arm64.wav"
    if cmp -s "$demo/drums-x86_64.wav" "$demo/drums-arm64.wav"; then
        echo "arm64 and x86-64 demo renders are identical"
    else
        "$x86_build/tests/kestrova-wavtool" compare "$demo/drums-x86_64.wav" "$demo/drums-arm64.wav" 1e-6 0
    fi
}

# A plug-in module for arm64: an arm64 ELF that exports its format's entry point (a function, or
# for CLAP a structure).
check_module() {
    local binary="$1" symbol="$2" type="${3:-FUNC}"
    [[ "$(file -L "$binary")" == *"ARM aarch64"* ]] || { echo "$binary is not an arm64 binary" >&2; exit 1; }
    local symbols
    symbols="$(readelf --dyn-syms -W "$binary")"
    grep -qE " $type +GLOBAL +DEFAULT +[0-9]+ $symbol\$" <<< "$symbols" \
        || { echo "$binary does not export $symbol" >&2; exit 1; }
    echo "$binary: arm64, exports $symbol"
}

test_clap() {
    stage "arm64: CLAP build" cmake --build "$build" -j "$jobs" --target Kestrova_CLAP
    check_module "$build/Kestrova_artefacts/Release/CLAP/Kestrova.clap" clap_entry OBJECT
}

build_bundles() {
    configure "$build" -DKESTROVA_TESTS=OFF -DKESTROVA_BENCHMARKS=OFF
    cmake --build "$build" -j "$jobs" --target Kestrova_VST3 Kestrova_LV2 Kestrova_CLAP

    local artefacts="$build/Kestrova_artefacts/Release"
    check_module "$artefacts/VST3/Kestrova.vst3/Contents/aarch64-linux/Kestrova.so" GetPluginFactory
    check_module "$artefacts/LV2/Kestrova.lv2/libKestrova.so" lv2_descriptor
    check_module "$artefacts/CLAP/Kestrova.clap" clap_entry OBJECT
    grep -q "kestrova" "$artefacts/LV2/Kestrova.lv2/manifest.ttl"
    echo "LV2 manifest written by the plug-in under qemu: $artefacts/LV2/Kestrova.lv2/manifest.ttl"
}

if [ "$(uname -m)" != x86_64 ]; then
    echo "arm64 cross-build skipped: it runs from x86-64 (on $(uname -m) the native build is tested)"
    exit 0
fi
stage "arm64: packages" install_packages
case "$job" in
    test) test_engine; test_render; test_clap ;;
    bundles) build_bundles ;;
    packages) ;;
    *) echo "usage: $0 [test|bundles|packages]" >&2; exit 2 ;;
esac
