#!/usr/bin/env bash
# FFmpeg for Windows on the fake GigE Vision camera alone, in a Wine prefix made for this test, at
# the camera's full size (2048 x 2048 Mono8, about 256 packets a frame) and the rate the pin offers
# for it, which is the rate the camera keeps (the fake reports no resulting rate: the one it is
# set to, 25 frames a second): it must end with its 10 frames. Offered the highest rate the camera
# accepts (1000), almost every frame came incomplete and FFmpeg waited on, or made its frames up
# by repeating the few that came: here it writes only the frames it got. Run through
# with_fake_gige.sh.
#
# usage: ffmpeg_gige_fresh_prefix_test.sh WINE_RUNNER MODULE FFMPEG_EXE
# Exit status 77 (skipped) when FFmpeg for Windows is not there: ./quorin test fetches it.
set -u
run=$1 module=$2 ffmpeg=$3

if [ ! -f "$ffmpeg" ]; then
  echo "SKIPPED: no FFmpeg for Windows at $ffmpeg (./quorin test fetches it with npm;" \
    "it could not on this machine)"
  exit 77
fi

work=$(mktemp -d "$PWD/ffmpeg_gige.XXXXXX")
export WINEPREFIX=$work/prefix
trap 'WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver64 -k 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
winpath() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }

mkdir -p "$WINEPREFIX"
"$run" wineboot --init >/dev/null 2>&1
"$run" regsvr32 /s "$(winpath "$module")" || fail "regsvr32 of the module"

# No emulated cameras: the fake is the first device's camera.
echo '{"transportLayers": []}' >no_cameras.json
export VELTO_EMULATION=$work/no_cameras.json
timeout 120 "$run" "$ffmpeg" -hide_banner -nostdin -f dshow -pixel_format gray -video_size 2048x2048 \
  -i video="Quorin GenICam Source" -vsync passthrough -frames:v 10 \
  -f rawvideo -y "$(winpath "$work/frames.raw")" >ffmpeg.raw 2>&1
status=$?
tr -d '\r' <ffmpeg.raw >ffmpeg.log
frames=$(($(stat -c %s frames.raw 2>/dev/null || echo 0) / (2048 * 2048)))
grep -q "Stream #0:0: Video: rawvideo.*gray, 2048x2048" ffmpeg.log || fail "not 2048x2048 gray"
rate=$(sed -n 's/.*gray, 2048x2048, \([0-9.]*\) fps.*/\1/p' ffmpeg.log)
[ "$rate" = 25 ] || fail "offered at ${rate:-no} fps, not at the 25 the camera keeps"
[ "$status" = 0 ] && [ "$frames" = 10 ] || fail "exit $status, $frames frames of 2048x2048"
[ "$failures" -eq 0 ] || { echo "--- ffmpeg:"; cat ffmpeg.log; exit 1; }
echo "ok: 10 frames of 2048x2048 gray at the offered $rate fps in a fresh prefix"
