#!/usr/bin/env bash
# FFmpeg for Windows, the yardstick host, with its dshow input under Wine: it lists the capture
# pin's options, captures with no options from every camera kind, by pixel format, size and rate,
# and from two devices in two processes. Files are read back with Debian's ffprobe (and compared
# with Debian's ffmpeg).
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
# The converted entries of the largest size start with the registered YUY2 (Y422, which FFmpeg
# reads as yuyv422 too, comes after every registered subtype).
[ "$(sed -n 65p entries)" = "yuyv422 1920x1200" ] || fail "entry 64 is $(sed -n 65p entries)"
grep -q "^yuv420p 1920x1200\$" entries || fail "no converted yuv420p entry"
# One entry per camera format spans the sensor's grid, after the fixed sizes.
[ "$(tail -4 entries | tr '\n' ' ')" = "uyvy422 16x16 bgr24 16x16 gray 16x16 0x47525942 16x16 " ] ||
  fail "the entries spanning the grid are not last: $(tail -4 entries | tr '\n' ' ')"
[ "$(grep -c . entries)" = 308 ] || fail "$(grep -c . entries) entries listed, 308 expected"

# --- captures read back with ffprobe ------------------------------------------------------------
# Without options FFmpeg connects with the first type the pin offers: on a camera whose own format
# it cannot decode, that format's conversion (RGB24 for colour, Y800 for grey).
camera_json() {  # NAME PIXELFORMAT
  cat >"$1.json" <<JSON
{"transportLayers": [{"name": "GigE", "cameras": [{"model": "QC-640", "serial": "1",
  "sensor": {"width": 640, "height": 480, "minWidth": 16, "minHeight": 16},
  "pixelFormats": ["$2"]}]}]}
JSON
}
camera_json bayer BayerRG8
camera_json bayer12p BayerRG12p
camera_json mono Mono8
camera_json mono12 Mono12
camera_json mono16 Mono16
camera_json rgb RGB8Packed
captures=0
# camera description (empty: the default cameras) | device | FFmpeg options | ffprobe: pixel
# format, size | the frame rate FFmpeg records, when it is checked
while IFS='|' read -r description entry options expected rate; do
  name=capture_$((++captures))
  eval "args=($options)"
  (if [ -n "$description" ]; then export VELTO_EMULATION=$work/$description; fi
   ffmpeg_run "$name" "${args[@]}" -i video="$device$entry" -frames:v 3 -c:v rawvideo -y \
     "$(winpath "$work/$name.avi")")
  got=$("$ffprobe" -v error -count_frames -select_streams v:0 \
    -show_entries stream=pix_fmt,width,height,nb_read_frames -of csv=p=0 "$name.avi" 2>&1)
  [ "$got" = "$expected,3" ] || { fail "($description$entry $options): ffprobe reads \"$got\""; show "$name"; }
  if [ -n "$rate" ]; then
    recorded=$("$ffprobe" -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$name.avi" |
      awk -F/ '{ printf "%.1f", $1 / $2 }')
    [ "$recorded" = "$rate" ] || fail "($description$entry $options): recorded at $recorded frames/s, not $rate"
  fi
done <<'TABLE'
||-pixel_format bgr24|1920,1200,bgr24|
||-pixel_format bgr24 -video_size 1280x720 -framerate 30|1280,720,bgr24|30.0
||-pixel_format bgr24 -video_size 1920x1080 -framerate 60|1920,1080,bgr24|60.0
||-pixel_format yuv420p -video_size 1920x1080|1920,1080,yuv420p|
||-video_size 1000x700|1000,700,uyvy422|
||-pixel_format bgr24 -video_size 1000x700|1000,700,bgr24|
bayer.json||-pixel_format yuyv422|640,480,yuyv422|
bayer.json||-pixel_format bgr24|640,480,bgr24|
|||1920,1200,bgr24|
| 2||1280,1024,gray|
bayer.json|||640,480,bgr24|
bayer12p.json|||640,480,bgr24|
mono12.json|||640,480,gray|
mono16.json|||640,480,gray|
rgb.json|||640,480,bgr24|
rgb.json||-pixel_format gray|640,480,gray|
bayer.json||-pixel_format yuyv422 -video_size 640x360|640,360,yuyv422|
bayer.json||-pixel_format yuv420p|640,480,yuv420p|
bayer.json||-pixel_format gray -framerate 25|640,480,gray|25.0
mono.json|||640,480,gray|
TABLE

# yuyv422 is YUY2 read as YUY2 (not Y422, which FFmpeg would read as YUYV too): its frames are the
# pictures of bgr24's from the same Bayer camera (captures 7 and 8). Not always their first frames:
# the pattern moves, and a live camera loses a frame now and then while a loaded machine starts the
# graph. So one of the nine pairs of their three frames each must be the same picture.
grep -q "Video: rawvideo (YUY2 / 0x32595559), yuyv422" capture_7.log ||
  { fail "-pixel_format yuyv422 did not connect as YUY2"; show capture_7; }
psnrs=$(for i in 0 1 2; do
  for j in 0 1 2; do
    ffmpeg -hide_banner -nostdin -i capture_7.avi -i capture_8.avi \
      -lavfi "[0:v]select=eq(n\\,$i),format=yuv444p[a];[1:v]select=eq(n\\,$j),format=yuv444p[b];[a][b]psnr" \
      -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p'
  done
done | tr '\n' ' ')
echo "$psnrs" | awk '{ for (f = 1; f <= NF; f++) if ($f == "inf" || $f + 0 >= 30) found = 1 } END { exit !found }' ||
  fail "yuyv422 and bgr24 of the same scene differ: no pair of their frames comes to 30 dB PSNR ($psnrs)"

# --- two processes, each on its own device, each gets its own camera -----------------------------
ffmpeg_run second -i video="$device 2" -frames:v 60 -c:v rawvideo -y "$(winpath "$work/second.avi")" &
second=$!
sleep 2
ffmpeg_run first -i video="$device" -frames:v 3 -c:v rawvideo -y "$(winpath "$work/first.avi")"
wait "$second"
for run in first:1920,1200 second:1280,1024; do
  got=$("$ffprobe" -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "${run%%:*}.avi" 2>&1)
  [ "$got" = "${run#*:}" ] || { fail "${run%%:*} process: ffprobe reads \"$got\""; show "${run%%:*}"; }
done

if [ $failures -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all checks passed"
