#!/usr/bin/env bash
# The Windows x64 ABI aligns the stack to 16 bytes only, and MinGW-w64's GCC does not realign it
# for 32- and 64-byte vectors. An aligned move of a ymm or zmm register to or from a stack slot
# (addressed through %rsp or %rbp) then faults whenever the slot is not 32- or 64-byte aligned,
# on about half of the calls on real Windows; Wine's threads happen to start suitably aligned, so
# only the code itself shows the fault. Debian's MinGW GCC emits unaligned moves for such
# vectors; this check holds every given object and binary to that.
#   no-aligned-wide-stack-moves.sh <objdump for the Windows target> <object or binary>...
set -euo pipefail

objdump="$1"
shift

# Aligned moves of ymm or zmm registers with a stack operand, one per line as "<function> insn".
# libjpeg-turbo's hand-written AVX2 functions (jsimd_*) align their own frame to 32 bytes
# ("and rsp, -32") before they use it, and are left out.
aligned_stack_moves() {
    "$objdump" -d --no-show-raw-insn "$1" | awk '
        /^[0-9a-f]+ <[^>]*>:$/ { function_name = $2; next }
        /[ \t]vmov(aps|apd|dqa|dqa32|dqa64|ntps|ntpd|ntdq|ntdqa)[ \t]/ && /%[yz]mm/ && /\(%r[sb]p/ {
            if (function_name !~ /^<jsimd_/)
                print function_name, $0
        }'
}

# The check must see a fault where there is one: a planted spill of a ymm register.
planted="$(mktemp --suffix=.obj)"
trap 'rm -f "$planted"' EXIT
printf 'planted:\n vmovaps %%ymm1, 0x20(%%rsp)\n' | "${objdump%objdump}as" -o "$planted" -
[ -n "$(aligned_stack_moves "$planted")" ] || { echo "the check does not see a planted aligned spill"; exit 1; }

status=0
for file in "$@"; do
    wide="$("$objdump" -d --no-show-raw-insn "$file" | grep -cE '%[yz]mm' || true)"
    found="$(aligned_stack_moves "$file")"
    if [ -n "$found" ]; then
        echo "$(basename "$file"): aligned 32- or 64-byte moves on the stack:"
        head -n 20 <<< "$found"
        status=1
    else
        echo "$(basename "$file"): $wide instructions on ymm or zmm registers, no aligned one on the stack"
    fi
done
exit "$status"
