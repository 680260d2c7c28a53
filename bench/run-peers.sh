#!/bin/sh
# Installs the peer plug-ins from Debian, builds Kestrova's bundles and benchmarks, and runs the
# engine benchmarks, the host benchmarks and the side-by-side peer comparison in one go.
#
#   bench/run-peers.sh [build folder]      (default: build-bench next to this repository's sources)
#
# Installing needs root (or sudo). Set KESTROVA_SKIP_INSTALL=1 to use what is installed.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-bench"}

if [ "${KESTROVA_SKIP_INSTALL:-0}" != 1 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y --no-install-recommends calf-plugins lsp-plugins-lv2 x42-plugins zam-plugins
fi

[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target kestrova_benchmarks kestrova_host_benchmarks kestrova-peer-bench Kestrova_VST3 Kestrova_LV2

# The machine's speed drifts over minutes: each benchmark runs five times, in an order shuffled
# across all of them, and the median is the figure to compare.
repeated() {
    "$@" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
}
repeated "$build/bench/kestrova_benchmarks"
repeated "$build/bench/kestrova_host_benchmarks"
"$build/tools/testhost/kestrova-peer-bench"
