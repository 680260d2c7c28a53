#!/usr/bin/env bash
# What a host reads from the Windows VST3 bundle under Wine (factory, classes and their IDs,
# compatibility JSON, buses, parameters with their IDs, texts and ranges) is what it reads from
# the Linux bundle, line for line.
#   identity-matches-linux.sh <Linux test host> <Linux bundle> <Windows test host> <Windows bundle>
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

DISPLAY=:invalid "$1" "$2" > "$work/linux.txt"
# Wine ends lines with CR LF; its drive Z: is the build machine's root.
"$here/../../cmake/wine64.sh" "$3" "Z:$4" | tr -d '\r' > "$work/windows.txt"

if ! diff -u "$work/linux.txt" "$work/windows.txt"; then
    echo "the Windows bundle describes itself unlike the Linux bundle"
    exit 1
fi
cat "$work/windows.txt"
echo "identical: $(wc -l < "$work/windows.txt") lines of identity, classes and parameters"
