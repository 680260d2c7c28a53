#!/usr/bin/env bash
# A user's Windows machine has no MinGW runtime: every DLL that a Windows binary of ours imports
# must be one that Windows itself ships. The C and C++ runtimes and winpthreads are linked in.
#   imports-only-system-dlls.sh <objdump for the Windows target> <binary>...
set -euo pipefail

objdump="$1"
shift

# DLLs of Windows itself (msvcrt.dll is Windows' own C runtime since Windows 95), lower-cased.
system_dlls=(advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll d2d1.dll d3d11.dll dwrite.dll
    dxgi.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll setupapi.dll shell32.dll
    shlwapi.dll user32.dll uxtheme.dll version.dll wininet.dll winmm.dll ws2_32.dll wsock32.dll)

status=0
for binary in "$@"; do
    imports="$("$objdump" -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -f | tr '\n' ' ')"
    [ -n "$imports" ] || { echo "$binary: no import table found"; status=1; continue; }
    echo "$(basename "$binary"): $imports"
    for dll in $imports; do
        if [[ " ${system_dlls[*]} " != *" ${dll,,} "* ]]; then
            echo "  $dll is not a DLL that Windows ships"
            status=1
        fi
    done
done
exit "$status"
