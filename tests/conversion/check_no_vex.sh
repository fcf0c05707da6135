#!/bin/sh
# Levels 0 to 3 run on any SSE4.1 processor: outside level 4's own files (level4.cpp, avx2*.cpp)
# the conversion library holds no VEX-encoded (AVX) instruction and no 256- or 512-bit register,
# whatever the compiler chose to vectorise. Level 4's files do hold 256-bit code, and define no
# weak function: the linker could otherwise keep their AVX2 copy of an inline function that other
# files call at every level.
# usage: check_no_vex.sh OBJDUMP NM LIBRARY
set -u
objdump=$1
nm=$2
library=$3
isLevel4='^(level4|avx2[a-z0-9]*)\.cpp\.o(bj)?:'
listing=$("$objdump" -d --no-show-raw-insn "$library") || { echo "cannot disassemble $library"; exit 1; }
# Each member's listing starts with "NAME.o:     file format ..."; tag every line with its member.
tagged=$(echo "$listing" | awk '/^[^ ]+\.o(bj)?:[ \t]+file format/ { member = $1 } { print member " " $0 }')
lower=$(echo "$tagged" | grep -Ev "$isLevel4")
wide=$(echo "$tagged" | grep -E "$isLevel4")
echo "$lower" | grep -q 'pshufb\|movdqu' || { echo "no vector code found in $library"; exit 1; }
found=$(echo "$lower" | grep -E '%[yz]mm|:\s+v[a-z0-9]+\s.*%xmm' | head -5)
if [ -n "$found" ]; then
    echo "VEX or wide-register instructions outside level 4 in $library:"
    echo "$found"
    exit 1
fi
echo "$wide" | grep -q '%ymm' || { echo "no 256-bit code in level 4's files of $library"; exit 1; }
# "member.o:address T name" for every function a member exports, demangled.
foreign=$("$nm" -A -C --defined-only --extern-only "$library" |
    grep -E "(^|/|:)(level4|avx2[a-z0-9]*)\.cpp\.o(bj)?:[0-9a-f]* +[TtWw] " | grep -v " prim::avx2::" | head -5)
if [ -n "$foreign" ]; then
    echo "functions other than level 4's kernels in level 4's files of $library:"
    echo "$foreign"
    exit 1
fi
echo "no VEX instructions in levels 0 to 3 of $library; level 4 holds 256-bit code and exports only its kernels"
