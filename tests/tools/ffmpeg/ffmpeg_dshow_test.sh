#!/usr/bin/env bash
# FFmpeg for Windows, the yardstick host, with its dshow input under Wine: it lists the capture
# pin's options, and captures by pixel format from the default colour camera and from a camera that
# has nothing but Bayer data. Files are read back with Debian's ffprobe.
#
# usage: ffmpeg_dshow_test.sh WINE_RUNNER MODULE FFMPEG_EXE FFPROBE
# Exit status 77 (skipped) when FFmpeg for Windows is not there: ./quorin test fetches it.
set -u
run=$1 module=$2 ffmpeg=$3 ffprobe=$4
device="Quorin GenICam Source"

if [ ! -f "$ffmpeg" ]; then
  echo "SKIPPED: no FFmpeg for Windows at $ffmpeg (./quorin test fetches it with npm;" \
    "it could not on this machine)"
  exit 77
fi

work=$(mktemp -d "$PWD/ffmpeg_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The prefix's drive Z: is the root of this file system: no Wine process (which would also read the
# table on the loop's standard input) is needed to name a file.
winpath() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }

"$run" regsvr32 /s "$(winpath "$module")" || fail "regsvr32 of the module"

# ffmpeg_run NAME ARGS...: NAME.log holds its messages, NAME.status its exit status.
ffmpeg_run() {
  local name=$1
  shift
  timeout 120 "$run" "$ffmpeg" -hide_banner -nostdin -f dshow "$@" >"$name.raw" 2>&1
  echo $? >"$name.status"
  tr -d '\r' <"$name.raw" >"$name.log"
}
show() { echo "--- $1:"; cat "$1.log"; }

# --- -list_options: the camera's own entries first, in catalogue order, then the converted ones --
ffmpeg_run options -list_options true -i video="$device"
# Per entry: FFmpeg's pixel format (or codec, or the code it does not know) and the size.
sed -n 's/.*  \(pixel_format=\|vcodec=\|unknown compression type \)\([^ ]*\)  min s=\([0-9x]*\).*/\2 \3/p' \
  options.log >entries
own=$(head -64 entries | awk '{print $1}' | uniq -c | awk '{printf "%s:%s ", $2, $1}')
[ "$own" = "uyvy422:16 bgr24:16 gray:16 0x47525942:16 " ] ||
  { fail "the camera's own entries are not first and whole: $own"; show options; }
for size in 1920x1200 1920x1080 1280x720 640x360; do
  [ "$(grep -c "^bgr24 $size\$" entries)" = 1 ] || fail "bgr24 $size is not listed once"
done
[ "$(sed -n 65p entries)" = "uyvy422 1920x1200" ] || fail "entry 64 is $(sed -n 65p entries)"
grep -q "^yuv420p 1920x1200\$" entries || fail "no converted yuv420p entry"
[ "$(grep -c . entries)" = 304 ] || fail "$(grep -c . entries) entries listed, 304 expected"

# --- captures read back with ffprobe ------------------------------------------------------------
# Without options FFmpeg connects with the first type the pin offers: the camera's own format,
# which it can decode on a Mono8 camera (on a Bayer camera it cannot: see -pixel_format).
cat >bayer.json <<'JSON'
{"transportLayers": [{"name": "GigE", "cameras": [{"model": "QC-640B", "serial": "1",
  "sensor": {"width": 640, "height": 480, "minWidth": 16, "minHeight": 16},
  "pixelFormats": ["BayerRG8"]}]}]}
JSON
cat >mono.json <<'JSON'
{"transportLayers": [{"name": "GigE", "cameras": [{"model": "QC-640M", "serial": "1",
  "sensor": {"width": 640, "height": 480, "minWidth": 16, "minHeight": 16},
  "pixelFormats": ["Mono8"]}]}]}
JSON
captures=0
# camera description (empty: the default cameras) | FFmpeg options | ffprobe: pixel format, size
while IFS='|' read -r description options expected; do
  name=capture_$((++captures))
  eval "args=($options)"
  (if [ -n "$description" ]; then export VELTO_EMULATION=$work/$description; fi
   ffmpeg_run "$name" "${args[@]}" -i video="$device" -frames:v 3 -c:v rawvideo -y \
     "$(winpath "$work/$name.avi")")
  got=$("$ffprobe" -v error -count_frames -select_streams v:0 \
    -show_entries stream=pix_fmt,width,height,nb_read_frames -of csv=p=0 "$name.avi" 2>&1)
  [ "$got" = "$expected,3" ] || { fail "($description $options): ffprobe reads \"$got\""; show "$name"; }
done <<'TABLE'
|-pixel_format bgr24|1920,1200,bgr24
|-pixel_format bgr24 -video_size 1280x720 -framerate 30|1280,720,bgr24
|-pixel_format yuv420p -video_size 1920x1080|1920,1080,yuv420p
bayer.json|-pixel_format bgr24|640,480,bgr24
bayer.json|-pixel_format yuyv422 -video_size 640x360|640,360,yuyv422
bayer.json|-pixel_format yuv420p|640,480,yuv420p
bayer.json|-pixel_format gray -framerate 25|640,480,gray
mono.json||640,480,gray
TABLE

if [ $failures -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all checks passed"
