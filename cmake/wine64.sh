#!/usr/bin/env bash
# Runs a Windows program of the cross-build under Wine, in the prefix that WINEPREFIX names
# (tools/ci/windows.sh makes a fresh one). Debian 12 has no wine64 on PATH; Debian 13 does.
set -euo pipefail
if command -v wine64 > /dev/null; then
    wine=wine64
else
    wine=/usr/lib/wine/wine64
fi
export WINEDEBUG="${WINEDEBUG:--all}"
exec "$wine" "$@"
