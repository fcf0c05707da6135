#!/bin/sh
# The module's import table holds system DLLs only: the camera SDK and the GenICam libraries are
# reached through its delay imports (their names stand in the descriptors), and no mingw runtime
# DLL is needed. The 32-bit module also imports QuorinUnwind_v6_1.dll, our private copy of GCC's
# unwinder (platform/unwind), shipped beside it.
# usage: check_module_imports.sh OBJDUMP MODULE
set -u
objdump=$1
module=$2
status=0
imports=$("$objdump" -p "$module" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || { echo "no import table read from $module"; exit 1; }
for import in $imports; do
    case $import in
        libgcc* | libstdc++* | libwinpthread* | *velto*.dll | veltobase*.dll)
            echo "imported normally: $import"; status=1 ;;
    esac
done
for sdk in GenApi_MD_VC141_v3_1_Quorin_velto.dll GCBase_MD_VC141_v3_1_Quorin_velto.dll VeltoBase_v6_1.dll; do
    if ! grep -q -a "$sdk" "$module"; then
        echo "no delay import of $sdk"; status=1
    fi
done
[ $status -eq 0 ] && echo "imports: $(echo $imports)"
exit $status
