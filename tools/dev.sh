#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Kestrova and runs either the main job or every test.
#   tools/dev.sh main   install dependencies, build Release, install the plug-in for this user and
#                       render the demo clip through it
#   tools/dev.sh test   install dependencies, build, run every test (including a ThreadSanitizer build)
# Both are idempotent: packages are installed only when missing and builds are incremental.
set -euo pipefail

job="${1:-}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
jobs="$(nproc)"

packages=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libasound2-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth xclip xdotool openbox
    file lilv-utils ardour
)

install_packages() {
    local missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    if ((${#missing[@]})); then
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

configure_and_build() {
    export CCACHE_BASEDIR="$root"
    [ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$build" -j "$jobs"
}

run_main() {
    configure_and_build
    cmake --install "$build" --component plugin
    # Renders the synthesised demo loop through the plug-in and prints where the WAV and plot are.
    cmake --build "$build" --target kestrova-demo
}

run_tests() {
    configure_and_build
    (cd "$build" && ctest --output-on-failure -j "$jobs")

    # The engine's cross-thread fields under ThreadSanitizer.
    local tsan="$root/build-tsan"
    [ -f "$tsan/build.ninja" ] || cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKESTROVA_ENGINE_ONLY=ON -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
    cmake --build "$tsan" -j "$jobs"
    (cd "$tsan" && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -j "$jobs")

    # The built plug-in under a host's load from several threads: bundle, test host and stress
    # tests all under ThreadSanitizer, building only what the stress tests need.
    local tsan_host="$root/build-tsan-host"
    [ -f "$tsan_host/build.ninja" ] || cmake -S "$root" -B "$tsan_host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKESTROVA_BENCHMARKS=OFF -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
        -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread"
    cmake --build "$tsan_host" -j "$jobs" --target stress_tests
    (cd "$tsan_host" && TSAN_OPTIONS="halt_on_error=1 history_size=7 suppressions=$root/tests/support/tsan-suppressions.txt" \
        ctest --output-on-failure -j "$jobs" -L stress)
}

case "$job" in
    main) install_packages; run_main ;;
    test) install_packages; run_tests ;;
    *) echo "usage: $0 main|test" >&2; exit 2 ;;
esac
