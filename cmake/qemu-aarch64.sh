#!/usr/bin/env bash
# Runs an arm64 program under qemu-user with the C library of Debian's cross toolchain, whose
# loader it must match: without LD_LIBRARY_PATH the loader would take the multiarch libc6:arm64
# (another version) that the arm64 -dev packages bring. Then it ends any process the program
# leaves behind in its group: under qemu-user a child that JUCE forks to run gsettings can hang,
# keeping the build waiting on its output (JUCE's LV2 manifest step runs the plug-in this way).
setsid -w qemu-aarch64-static -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib "$@" &
program=$!
status=0
wait "$program" || status=$?
kill -- "-$program" 2>/dev/null || true
exit "$status"
