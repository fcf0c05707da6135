#!/usr/bin/env bash
# CTest emulator for Windows test programs: runs one program under wine64 in the project's prefix.
# The driver keeps one wineserver alive around the whole run; CTest's own timeout ends a hang.
set -u
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec /usr/lib/wine/wine64 "$@"
