#!/usr/bin/env bash
# The processor, host and render tests under AddressSanitizer and UndefinedBehaviorSanitizer, then
# the state fuzzer for a bounded time (KESTROVA_FUZZ_SECONDS, 60 by default), all from one clang
# build in build-asan. Fails on any sanitizer report, test failure or fuzzer finding; the fuzzer's
# finding is left in build-asan/state-load-findings. Idempotent: installs only missing packages,
# configures once, builds incrementally, and keeps the fuzzer's corpus between runs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build-asan"
jobs="$(nproc)"
fuzz_seconds="${KESTROVA_FUZZ_SECONDS:-60}"

# The test job's packages, Debian's clang with its sanitizer and libFuzzer runtimes among them.
bash "$root/tools/dev.sh" packages

# Every object also carries libFuzzer's coverage hooks, so that one build serves the tests and
# the fuzzer; outside the fuzzer the sanitizer runtime answers the hooks and they cost little.
# UndefinedBehaviorSanitizer's checks stay recoverable, so that its suppressions apply; every
# report that is not suppressed still ends the program (halt_on_error below).
sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer"
source "$root/tools/ci/sanitizer-optimisation.sh"
source "$root/tools/ci/stages.sh"
trap stage_exit EXIT
source "$root/tools/ci/ccache.sh"
[ -f "$build/build.ninja" ] || CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_optimisation" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_optimisation" -DKESTROVA_BENCHMARKS=OFF -DKESTROVA_FUZZ=ON \
    -DCMAKE_C_FLAGS="$sanitize -fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="$sanitize -fsanitize=fuzzer-no-link" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" -DCMAKE_MODULE_LINKER_FLAGS="$sanitize"

# The build runs JUCE's LV2 manifest tool, which is not under test: no leak report from it.
ASAN_OPTIONS=detect_leaks=0 stage "AddressSanitizer: build" cmake --build "$build" -j "$jobs" \
    --target processor_tests host_tests render_tests state_load_fuzzer

export ASAN_OPTIONS="abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/support/ubsan-suppressions.txt"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan-suppressions.txt"

stage "AddressSanitizer: tests" ctest --test-dir "$build" --output-on-failure -j "$jobs" -L "^(processor|host|render)$"

# The state fuzzer, from the seeds, every input that ever broke a rule, and the corpus it built.
mkdir -p "$build/state-load-corpus" "$build/state-load-findings"
stage "AddressSanitizer: state fuzzer" "$build/tests/state_load_fuzzer" -max_total_time="$fuzz_seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/state-load-findings/" \
    "$build/state-load-corpus" "$root/tests/fuzz/state-load-seeds" "$root/tests/fuzz/state-load-regressions"
