#!/usr/bin/env bash
# A Windows module exports by name exactly the given symbols: what its host looks up, and nothing
# of ours besides.
#   exports-exactly.sh <objdump for the Windows target> <module> <symbol>...
set -euo pipefail

objdump="$1"
module="$2"
shift 2

# The names in the export table's name pointer table: its last field on each line up to a blank
# one. awk reads to the end, so that objdump never writes into a closed pipe.
exports="$("$objdump" -p "$module" | awk '
    /^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
    NF == 0 { table = 0 }
    table { print $NF }' | sort | paste -sd ' ')"
expected="$(printf '%s\n' "$@" | sort | paste -sd ' ')"

if [ "$exports" != "$expected" ]; then
    echo "$(basename "$module") exports ${exports:-nothing}; expected exactly $expected"
    exit 1
fi
echo "$(basename "$module") exports exactly $exports"
