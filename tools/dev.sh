#!/usr/bin/env bash
# Sets up a Debian 12 or 13 machine, builds Kestrova and runs either the main job or every test.
#   tools/dev.sh main   install what building and running need, build the plug-in formats, the
#                       standalone app and the render command, install the plug-in for this user
#                       and render the demo clip through it
#   tools/dev.sh test   install the test tools as well, build everything (our warnings are errors)
#                       and run every test (including ThreadSanitizer builds, a short fuzzing run,
#                       the arm64 build under qemu and the Windows build under Wine)
#   tools/dev.sh check  a contributor's quick check: builds what changed and runs the main suite,
#                       without the sanitizer, cross and Debian 13 stages; not the gate
#   tools/dev.sh suite  the part of the test job that another Debian release repeats: install,
#                       build everything and run the CTest suite
#   tools/dev.sh build  the same without running the suite
#   tools/dev.sh packages  only install what the test job needs
# Both are idempotent: packages are installed only when missing and builds are incremental, in the
# same build folder, so a test run after the main job compiles only what the tests add.
set -euo pipefail

job="${1:-}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
jobs="$(nproc)"
logs="$build/logs"
source "$root/tools/ci/ccache.sh"
source "$root/tools/ci/sanitizer-optimisation.sh"

# What building and running need.
main_packages=(
    build-essential cmake ninja-build ccache pkg-config help2man
    juce-modules-source dpf-source
    libflac-dev libvorbis-dev libogg-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libasound2-dev
)
# What only the tests and benchmarks need.
test_packages=(
    libgtest-dev libbenchmark-dev
    xvfb xauth xclip xdotool openbox
    file lilv-utils jalv jackd2 ardour qtractor lintian desktop-file-utils
)
# What only the test command's sanitizer, fuzzer and Debian 13 stages need: not the suite, which
# is all that a Debian 13 root runs.
matrix_packages=(
    debootstrap rsync
    clang libclang-rt-dev llvm
)

source "$root/tools/ci/packages.sh"

# Configures the build folder with the given options, when it is new or an option changes.
configure() {
    local wanted="$*"
    if [ ! -f "$build/build.ninja" ] || [ "$(cat "$build/.dev-options" 2>/dev/null)" != "$wanted" ]; then
        echo "Configuring $build"
        quietly configure.log cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
        echo "$wanted" > "$build/.dev-options"
    fi
}

# The main job's build leaves the tests and benchmarks out; the test job adds them to the same
# folder, where everything the main job built stays up to date.
main_options=(-DKESTROVA_TESTS=OFF -DKESTROVA_BENCHMARKS=OFF -DKESTROVA_WARNINGS_AS_ERRORS=OFF)
test_options=(-DKESTROVA_TESTS=ON -DKESTROVA_BENCHMARKS=ON -DKESTROVA_WARNINGS_AS_ERRORS=ON)

run_main() {
    install_missing packages "${main_packages[@]}"
    # A folder that the test job configured keeps its options; only the main targets are built.
    [ -f "$build/build.ninja" ] || configure "${main_options[@]}"
    echo "Building the plug-in, the standalone app and kestrova-render"
    cmake --build "$build" -j "$jobs" --target Kestrova_All Kestrova_CLAP kestrova-preset-files kestrova-render kestrova-docs
    quietly install.log cmake --install "$build" --component plugin
    echo "Rendering the demo drum loop"
    quietly demo.log cmake --build "$build" --target kestrova-demo

    local cache="$build/CMakeCache.txt" artefacts="$build/Kestrova_artefacts/Release"
    local vst3 lv2 clap
    vst3="$(sed -n 's/^KESTROVA_VST3_INSTALL_DIR:PATH=//p' "$cache")/Kestrova.vst3"
    lv2="$(sed -n 's/^KESTROVA_LV2_INSTALL_DIR:PATH=//p' "$cache")/Kestrova.lv2"
    clap="$(sed -n 's/^KESTROVA_CLAP_INSTALL_DIR:PATH=//p' "$cache")/Kestrova.clap"
    cat <<EOF

Kestrova is installed for this user:
  VST3 plug-in     $vst3
  LV2 plug-in      $lv2
  CLAP plug-in     $clap
  standalone app   $artefacts/Standalone/Kestrova
  render command   $build/tools/render/kestrova-render
Demo: the synthesised drum loop $build/demo/drums.wav through Kestrova, every band +10 dB:
  $build/demo/drums-kestrova.wav
  $build/demo/drums-kestrova.png (input, output and each band's gain)
In a DAW (Ardour, REAPER, Bitwig Studio, Carla, ...): rescan plug-ins if it is open, then insert
"Kestrova" by Kestrova Audio as an effect (VST3, LV2 or CLAP) on an audio track.
EOF
}

run_build() {
    install_missing packages "${main_packages[@]}" "${test_packages[@]}"
    configure "${test_options[@]}"
    cmake --build "$build" -j "$jobs"
}

# Runs a build folder's CTest suite, with the given options.
run_ctest() {
    local dir="$1"
    shift
    (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@")
}

run_suite() {
    run_build
    run_ctest "$build"
}

# Each stage's wall time and compiles (and those found in ccache) go into build/logs/stages.tsv,
# shown as a table at the end, also when a stage fails.
record_stages() {
    mkdir -p "$logs"
    export KESTROVA_STAGES_FILE="$logs/stages.tsv" KESTROVA_STAGES_START="$(date +%s)"
    rm -f "$KESTROVA_STAGES_FILE"
    source "$root/tools/ci/stages.sh"
    trap 'end_lanes; stage_exit; print_stages; echo "$job: $SECONDS s"' EXIT
}

# Stages that run beside the others (Debian 13) end with the command, also when it fails.
debian13=""
end_lanes() {
    [ -z "$debian13" ] || kill_tree "$debian13"
}
kill_tree() {
    local child
    for child in $(pgrep -P "$1"); do
        kill_tree "$child"
    done
    kill "$1" 2> /dev/null || true
}

# A contributor's check: what changed is built and the main suite runs, without the sanitizer,
# cross and Debian 13 stages of the test command.
run_check() {
    record_stages
    stage packages install_missing packages "${main_packages[@]}" "${test_packages[@]}"
    stage build run_build
    stage suite run_ctest "$build"
}

run_tests() {
    record_stages
    # Every package first, the cross stages' too: the arm64 libraries bring this machine's C
    # library and kernel headers to their version, and a change of a system header after a build
    # would make every compile of the next run a miss in ccache.
    stage packages install_missing packages "${main_packages[@]}" "${test_packages[@]}" "${matrix_packages[@]}"
    bash "$root/tools/ci/arm64.sh" packages
    bash "$root/tools/ci/windows.sh" packages

    # Debian 13's root, packages and build run beside this machine's stages, at the lowest
    # priority, so that they take only what the stages here leave idle. Its compiles are counted in
    # the root's own ccache.
    (
        stage_ccache=("${sudo[@]}" chroot /var/cache/kestrova/trixie /usr/bin/env HOME=/root ccache)
        trap stage_exit EXIT
        stage "Debian 13: root, packages, build" nice -n 19 bash "$root/tools/ci/trixie.sh" build \
            > "$logs/trixie-build.log" 2>&1
    ) &
    debian13=$!

    stage build run_build
    stage suite run_ctest "$build"

    # The engine's cross-thread fields under ThreadSanitizer.
    local tsan="$root/build-tsan"
    [ -f "$tsan/build.ninja" ] || cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKESTROVA_ENGINE_ONLY=ON -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
    stage "ThreadSanitizer engine: build" cmake --build "$tsan" -j "$jobs"
    TSAN_OPTIONS="halt_on_error=1" stage "ThreadSanitizer engine: tests" run_ctest "$tsan"

    # The built plug-in under a host's load from several threads: bundle, test host and stress
    # tests all under ThreadSanitizer, building only what the stress tests need. Built with clang,
    # whose runtime asks llvm-symbolizer: GCC's runtime symbolizes a module as it was first loaded
    # and loses its names once a host has unloaded and reloaded it, as JUCE 8's hosting does, and
    # with them the suppressions that name JUCE's functions.
    local tsan_host="$root/build-tsan-host"
    [ -f "$tsan_host/build.ninja" ] || CC=clang CXX=clang++ cmake -S "$root" -B "$tsan_host" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_optimisation" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_optimisation" -DKESTROVA_BENCHMARKS=OFF \
        -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
        -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread"
    stage "ThreadSanitizer host: build" cmake --build "$tsan_host" -j "$jobs" --target stress_tests
    # JUCE 8 leaves a mutex locked in every MessageManager::Lock that the message thread takes (see
    # the suppressions); the deadlock detector counts each as still held and stops the process after
    # 64. Under JUCE 8 its lock-order checks are off; races are still reported.
    local tsan_options="halt_on_error=1 history_size=7 suppressions=$root/tests/support/tsan-suppressions.txt"
    if dpkg --compare-versions "$(dpkg-query -W -f='${Version}' juce-modules-source)" ge 8; then
        tsan_options+=" detect_deadlocks=0"
    fi
    TSAN_OPTIONS="$tsan_options" stage "ThreadSanitizer host: stress tests" run_ctest "$tsan_host" -L stress

    # The processor, host and render tests under AddressSanitizer and UndefinedBehaviorSanitizer,
    # then the state fuzzer for a bounded time.
    bash "$root/tools/ci/sanitize.sh"

    # Cross-built for arm64: engine tests under qemu, the render tool against the x86-64 render.
    bash "$root/tools/ci/arm64.sh"

    # Cross-built for Windows (Debian 12 only): its tests under Wine, its renders against ours, the
    # installer.
    bash "$root/tools/ci/windows.sh"

    # The suite again on Debian 13, with JUCE 8 and Ardour 8, once the stages here have ended, at
    # normal priority, since its GUI tests have time limits: Ardour 8's export aborts beside
    # another Ardour program and on a machine busy with builds.
    echo "Waiting for Debian 13's build (log: $logs/trixie-build.log)"
    local status=0
    wait "$debian13" || status=$?
    debian13=""
    if ((status != 0)); then
        cat "$logs/trixie-build.log" >&2
        return 1
    fi
    stage "Debian 13: suite" bash "$root/tools/ci/trixie.sh" suite
}

case "$job" in
    main) run_main ;;
    test) run_tests ;;
    check) run_check ;;
    suite) run_suite ;;
    build) run_build ;;
    packages) install_missing packages "${main_packages[@]}" "${test_packages[@]}" "${matrix_packages[@]}" ;;
    *) echo "usage: $0 main|test|check|suite|build|packages" >&2; exit 2 ;;
esac
