#!/usr/bin/env bash
# The capture host takes frames of the fake GigE Vision camera's full size (2048 x 2048 Mono8,
# about 256 packets each) in a Wine prefix made for this test alone: a new prefix's first seconds
# are slow enough for frames to come incomplete, which are lost frames and no reason to end the
# stream. Run through with_fake_gige.sh. The capture ends only when its frames are there. At the
# fake's own 25 frames a second some frames still come incomplete under Wine; at 40 a loaded
# machine's 32-bit run got none whole for the host's 10 seconds.
#
# usage: gige_fresh_prefix_test.sh WINE_RUNNER HOST_EXE MODULE
set -u
run=$1 host=$2 module=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d "$PWD/gige_fresh_prefix.XXXXXX")
export WINEPREFIX=$work/prefix
trap 'WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver64 -k 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
. "$here/../tools/capture/hostrun.sh"

mkdir -p "$WINEPREFIX"
"$run" wineboot --init >/dev/null 2>&1
"$run" regsvr32 /s "$("$run" winepath -w "$module" | tr -d '\r')" || fail "regsvr32 of the module"

host_run full --camera "Fake (GV01)" --subtype Y800 --size 2048x2048 --fps 25 --frames 10 --null
if [ "$(status_of full)" != 0 ] || [ "$(reported_frames full)" != 10 ]; then
  fail "10 frames of 2048x2048: exit $(status_of full), $(reported_frames full) frames"; show full
fi
[ "$failures" -eq 0 ] && echo "ok: 10 frames of 2048x2048 in a fresh prefix ($(grep -o 'dropped: *[0-9]*' full.out))"
exit $((failures > 0))
