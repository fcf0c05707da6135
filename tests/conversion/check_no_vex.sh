#!/bin/sh
# The vector levels go up to SSE4.1: the conversion library holds no VEX-encoded (AVX) instruction
# and no 256- or 512-bit register, whatever the compiler chose to vectorise.
# usage: check_no_vex.sh OBJDUMP LIBRARY
set -u
objdump=$1
library=$2
listing=$("$objdump" -d --no-show-raw-insn "$library") || { echo "cannot disassemble $library"; exit 1; }
echo "$listing" | grep -q 'pshufb\|movdqu' || { echo "no vector code found in $library"; exit 1; }
found=$(echo "$listing" | grep -E '%[yz]mm|^\s*[0-9a-f]+:\s+v[a-z0-9]+\s.*%xmm' | head -5)
if [ -n "$found" ]; then
    echo "VEX or wide-register instructions in $library:"
    echo "$found"
    exit 1
fi
echo "no VEX instructions in $library"
