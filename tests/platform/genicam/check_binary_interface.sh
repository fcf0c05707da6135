#!/bin/sh
# The GenICam DLLs must load without any mingw runtime DLL (in the 32-bit tree: with our own
# unwinder, QuorinUnwind_v6_1.dll, only) and export code only: the module reaches
# them through delay loading, which cannot bind data (vtables, type information, variables).
# usage: check_binary_interface.sh OBJDUMP DLL...
set -u
objdump=$1
shift
status=0
for dll in "$@"; do
    name=$(basename "$dll")
    headers=$("$objdump" -p "$dll") && sections=$("$objdump" -h "$dll") || { echo "$name: unreadable"; exit 1; }

    for import in $(printf '%s\n' "$headers" | sed -n 's/^\s*DLL Name: //p'); do
        case $(printf '%s' "$import" | tr 'A-Z' 'a-z') in
            kernel32.dll | msvcrt.dll | gcbase_md_vc141_v3_1_quorin_velto.dll) ;;
            quorinunwind_v6_1.dll) ;; # the 32-bit tree's unwinder (platform/unwind), none of the runtime's
            *) echo "$name imports $import"; status=1 ;;
        esac
    done

    # Every exported address must lie in .text.
    base=$(printf '%s\n' "$headers" | sed -n 's/^ImageBase\s*//p')
    read -r text_size text_vma <<END
$(printf '%s\n' "$sections" | sed -n 's/^ *[0-9]* \.text *\([0-9a-f]*\) *\([0-9a-f]*\).*/\1 \2/p')
END
    start=$((0x$text_vma - 0x$base))
    end=$((start + 0x$text_size))
    count=0
    for rva in $(printf '%s\n' "$headers" | sed -n 's/.*\] *\([0-9a-f]*\) Export RVA.*/\1/p'); do
        count=$((count + 1))
        if [ $((0x$rva)) -lt $start ] || [ $((0x$rva)) -ge $end ]; then
            echo "$name exports an address outside its code: RVA $rva"
            status=1
        fi
    done
    [ $count -gt 0 ] || { echo "$name exports nothing"; status=1; }
done
exit $status
