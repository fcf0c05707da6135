#!/usr/bin/env bash
# The capture host as a user runs it: captures from the module's first device to AVI, PNG and the
# null renderer, stops on Ctrl+C, and fails with a message and a non-zero status where it must.
# Files are checked with the real readers: ffprobe for AVI, ImageMagick for PNG (pixels against
# the emulated camera's test pattern, see platform/velto/veltotest.h).
#
# usage: capture_test.sh WINE_RUNNER HOST_EXE MODULE FFPROBE CONVERT
set -u
run=$1 host=$2 module=$3 ffprobe=$4 convert=$5
device="Quorin GenICam Source"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d "$PWD/capture_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
. "$here/hostrun.sh"

"$run" regsvr32 /s "$("$run" winepath -w "$module" | tr -d '\r')" || fail "regsvr32 of the module"

# --- listing -----------------------------------------------------------------------------------
host_run list --list
for entry in "$device" "$device 2" "$device 3" "$device 4"; do
  grep -q "^  [0-9]*: $entry\$" list.out || fail "--list does not show \"$entry\""
done
grep -q "camera 0: QC-1920C (40000001)" list.out || fail "--list does not show the colour camera"
grep -q "camera 1: QM-1280U (50000001)" list.out || fail "--list does not show the mono camera"
host_run formats --formats --device "$device"
# The camera's own formats and the converted ones are told apart, each entry by the format it comes
# from (UYVY is fastest from the Bayer data, Y800 at 1920x1200 as fast from the camera's own Mono8);
# the entries spanning the sensor's grid come last; listing leaves the camera on its format, whose
# decodable conversion is offered first.
grep -q "^ *0: converted UYVY 1920x1200," formats.out || fail "--formats: capability 0 is not UYVY from Bayer"
grep -q ": camera    BYRG 1920x1200" formats.out || fail "--formats does not show the camera's own format"
grep -q ": camera    Y800 1920x1200" formats.out || fail "--formats does not show Y800 from the camera's Mono8"
grep -q ": converted YUY2 1920x1080" formats.out || fail "--formats does not show a converted entry"
grep -q ": camera    BYRG 16x16 to 1920x1200 in steps of 8x2," formats.out ||
  fail "--formats does not show the entry spanning the sensor's grid"
grep -q "^ *0: RGB24 1920x1200 at .*VIDEOINFOHEADER\$" formats.out ||
  fail "--formats does not show RGB24 as the first type offered"
grep -q "^ *2: BYRG 1920x1200 at" formats.out || fail "--formats left the camera on another format"
[ "$(status_of list)" = 0 ] && [ "$(status_of formats)" = 0 ] || { show list; show formats; }
# The camera chosen by position and by friendly name is the one that streams.
for camera in 1 "QM-1280U (50000001)"; do
  host_run chosen --device "$device" --camera "$camera" --frames 2 --null
  grep -q "camera QM-1280U (50000001): Y800 1280x1024" chosen.out ||
    { fail "--camera $camera does not capture from the mono camera"; show chosen; }
done

# --- AVI: codec, size and frame count as the host reports them -----------------------------------
# option | subtype | size | ffprobe pixel format
while IFS='|' read -r option subtype size pix_fmt; do
  name=avi_$subtype
  host_run "$name" --device "$device" "$option" "$subtype" --size "$size" --frames 12 \
    --output "$name.avi"
  if [ "$(status_of "$name")" != 0 ]; then fail "$name: exit $(status_of "$name")"; show "$name"; continue; fi
  got="$(avi_field "$name.avi" codec_name),$(avi_field "$name.avi" pix_fmt)"
  got="$got,$(avi_field "$name.avi" width)x$(avi_field "$name.avi" height)"
  got="$got,$(avi_field "$name.avi" nb_read_frames),$(reported_frames "$name")"
  [ "$got" = "rawvideo,$pix_fmt,$size,12,12" ] || fail "$name: ffprobe reads $got"
done <<'TABLE'
--subtype|RGB24|640x400|bgr24
--subtype|Y800|320x240|gray
--subtype|YUY2|160x120|yuyv422
--pixel-format|yuv420p|1280x720|yuv420p
--pixel-format|uyvy422|640x360|uyvy422
TABLE

# --- PNG: whole numbered files that decode to the test pattern ----------------------------------
# Frame n of the pattern at (x, y), with r = (y + 2n) mod 256: R = (x + r), G = x xor r,
# B = (x - r), grey = (x + r), all mod 256. Each picture is checked against the r it starts with.
check_pattern() {  # FILE CHANNELS: prints the r of row 0, or fails
  local file=$1 channels=$2 width
  width=$("$convert" "$file" -format '%w' info:)
  "$convert" "$file" -depth 8 "$([ "$channels" = 3 ] && echo rgb || echo gray):-" | od -An -v -tu1 |
    awk -v w="$width" -v c="$channels" '
      function xor(a, b,   r, bit) { r = 0; for (bit = 1; bit < 256; bit *= 2)
        if ((int(a / bit) % 2) != (int(b / bit) % 2)) r += bit; return r }
      { for (i = 1; i <= NF; i++) v[n++] = $i }
      # Counts the pixels that differ from the pattern, rows taken top-down (dir 1) or bottom-up.
      function mismatches(dir,   p, x, y, r, bad) {
        bad = 0
        for (p = 0; p < n / c; p++) {
          x = p % w; y = int(p / w); r = ((r0 + dir * y) % 256 + 256) % 256
          if (v[p * c] != (x + r) % 256) bad++
          else if (c == 3 && (v[p * c + 1] != xor(x % 256, r) || v[p * c + 2] != (x - r + 512) % 256)) bad++
        }
        return bad
      }
      END {
        r0 = v[0]
        if (mismatches(1) == 0) { print r0; exit 0 }
        if (mismatches(-1) == 0) print "upside down"; else print mismatches(1) " pixels differ"
        exit 1
      }'
}
while IFS='|' read -r subtype channels; do
  name=png_$subtype
  mkdir -p "$name"
  host_run "$name" --device "$device" --subtype "$subtype" --size 64x32 --frames 3 \
    --output "$name/frame.png"
  if [ "$(status_of "$name")" != 0 ]; then fail "$name: exit $(status_of "$name")"; show "$name"; continue; fi
  files=$(cd "$name" && ls)
  [ "$files" = "$(printf 'frame-%06d.png\n' 0 1 2)" ] || fail "$name: files are $files"
  starts=""
  for file in "$name"/frame-*.png; do
    [ "$("$convert" "$file" -format '%wx%h' info:)" = 64x32 ] || fail "$file: not 64x32"
    if start=$(check_pattern "$file" "$channels"); then
      starts="$starts $start"
    else
      fail "$file: not the test pattern ($start)"
    fi
  done
  # The pattern moves from frame to frame.
  if [ "$(echo $starts | wc -w)" = 3 ] && [ "$(echo $starts | tr ' ' '\n' | sort -u | wc -l)" != 3 ]; then
    fail "$name: frames repeat ($starts)"
  fi
done <<'TABLE'
RGB24|3
Y800|1
TABLE

# --- 16-bit grey: a Mono12 camera's full depth, in a 16-bit PNG and a raw 'Y16 ' AVI ------------
# Sample v = (c0 << 4) | ((x xor 2r) mod 16) with c0 = (x + r) mod 256, scaled to 16 bits as
# v * 16 + (v >> 8); the top byte of the first sample is r.
cat >mono12.json <<'JSON'
{"transportLayers": [{"name": "GigE", "cameras": [{"model": "QM-12", "serial": "1",
  "sensor": {"width": 64, "height": 32}, "pixelFormats": ["Mono12"]}]}]}
JSON
mkdir -p png_y16
(export VELTO_EMULATION=$work/mono12.json
 host_run png_y16 --device "$device" --subtype Y16 --frames 1 --output png_y16/f.png
 host_run avi_y16 --device "$device" --subtype Y16 --frames 3 --output y16.avi)
if [ "$(status_of png_y16)" = 0 ]; then
  [ "$("$convert" png_y16/f-000000.png -format '%z' info:)" = 16 ] || fail "png_y16: not a 16-bit PNG"
  "$convert" png_y16/f-000000.png -depth 16 -endian LSB gray:- | od -An -v -tu2 |
    awk -v w=64 '
      function xor(a, b,   r, bit) { r = 0; for (bit = 1; bit < 256; bit *= 2)
        if ((int(a / bit) % 2) != (int(b / bit) % 2)) r += bit; return r }
      { for (i = 1; i <= NF; i++) v[n++] = $i }
      END {
        r0 = int(v[0] / 256); bad = 0
        for (p = 0; p < n; p++) {
          x = p % w; r = (r0 + int(p / w)) % 256
          s = ((x + r) % 256) * 16 + xor(x % 256, (2 * r) % 256) % 16
          if (v[p] != s * 16 + int(s / 256)) bad++
        }
        exit n == 64 * 32 && bad == 0 ? 0 : 1
      }' || fail "png_y16: not the pattern at full depth"
else
  fail "png_y16: exit $(status_of png_y16)"; show png_y16
fi
# FFmpeg has no decoder for the tag; the stream header and the frame count tell.
got="$(avi_field y16.avi codec_tag_string),$(avi_field y16.avi width)x$(avi_field y16.avi height)"
got="$got,$(avi_field y16.avi nb_frames),$(reported_frames avi_y16)"
[ "$got" = "Y16 ,64x32,3,3" ] || { fail "avi_y16: ffprobe reads $got"; show avi_y16; }

# --- controls: listed with their ranges, and the picture brightens with exposure and gain -------
host_run controls --controls --device "$device"
grep -q "Exposure: -14 to 0, step 1, default -6, current -6 (log2 seconds)" controls.out &&
  grep -q "Brightness: 0 to 500, step 1, default 0, current 0" controls.out &&
  grep -q "Gain: 0 to 500, step 1, default 0, current 0" controls.out &&
  grep -q "frame rates" controls.out || { fail "--controls"; show controls; }
host_run controls_set --controls --device "$device" --exposure -4 --gain 20
grep -q "Exposure: .* current -4 " controls_set.out && grep -q "Gain: .* current 20$" controls_set.out ||
  { fail "--controls with --exposure and --gain"; show controls_set; }
mean_of() {  # ARGS...: the mean grey level (0 to 1) of one Y800 frame captured with ARGS
  local name=mean_$((++means))
  mkdir -p "$name"
  host_run "$name" --device "$device" --subtype Y800 --size 64x32 --frames 1 --output "$name/f.png" "$@"
  [ "$(status_of "$name")" = 0 ] || { fail "$name ($*): exit $(status_of "$name")"; show "$name"; }
  "$convert" "$name/f-000000.png" -format '%[fx:mean]' info: 2>/dev/null || echo none
}
means=0
# setting | darker | brighter
while IFS='|' read -r option darker brighter; do
  low=$(mean_of "$option" "$darker") high=$(mean_of "$option" "$brighter")
  awk -v l="$low" -v h="$high" 'BEGIN { exit !(l + 0.05 < h) }' ||
    fail "$option $darker gives a mean of $low, $option $brighter $high: no brighter"
done <<'TABLE'
--exposure|-8|-5
--gain|0|150
TABLE

# --- null renderer ----------------------------------------------------------------------------
host_run null --device "$device" --null --frames 40
[ "$(status_of null)" = 0 ] && [ "$(reported_frames null)" = 40 ] || { fail "null renderer"; show null; }
grep -q "dropped: *[0-9]* frames" null.out || fail "null renderer: no dropped-frame count"

# --- Ctrl+C: the file is complete and holds what the host reports -------------------------------
"$run" "$host" --device "$device" --subtype RGB24 --size 64x32 --output interrupted.avi \
  >interrupted.out.raw 2>interrupted.err.raw &
pid=$!
for _ in $(seq 100); do
  [ "$(stat -c %s interrupted.avi 2>/dev/null || echo 0)" -gt 100000 ] && break
  sleep 0.1
done
kill -INT $pid
( sleep 30; kill -KILL $pid 2>/dev/null ) & watchdog=$!
wait $pid
status=$?
kill $watchdog 2>/dev/null
host_ran interrupted $status
frames=$(reported_frames interrupted)
if [ "$(status_of interrupted)" != 0 ] || ! grep -q "stopped by Ctrl+C" interrupted.out; then
  fail "Ctrl+C: exit $(status_of interrupted)"; show interrupted
elif [ "$(avi_field interrupted.avi nb_read_frames)" != "$frames" ] || [ "${frames:-0}" -lt 1 ]; then
  fail "Ctrl+C: the AVI holds $(avi_field interrupted.avi nb_read_frames) frames, the host said $frames"
fi

# --- an unplugged camera: the graph tells the host of the loss; the file holds what came --------
cat >unplugging.json <<'JSON'
{"transportLayers": [{"name": "GigE", "cameras": [{"model": "QC-UNPLUG", "serial": "1",
  "sensor": {"width": 64, "height": 32}, "pixelFormats": ["BGR8Packed"], "unplugAfterFrames": 20}]}]}
JSON
(export VELTO_EMULATION=$work/unplugging.json; host_run unplugged --device "$device" --output unplugged.avi)
frames=$(reported_frames unplugged)
if [ "$(status_of unplugged)" != 1 ] || ! grep -q "the device was lost" unplugged.err; then
  fail "unplugged camera: exit $(status_of unplugged)"; show unplugged
elif [ "$(avi_field unplugged.avi nb_read_frames)" != "$frames" ] || [ "${frames:-0}" -lt 20 ]; then
  fail "unplugged camera: the AVI holds $(avi_field unplugged.avi nb_read_frames) frames, the host said $frames"
fi

# --- errors: a message naming what failed and a non-zero status ---------------------------------
echo '{"transportLayers": []}' >no_cameras.json
cat >no_exposure.json <<'JSON'
{"transportLayers": [{"name": "GigE", "cameras": [{"model": "QC-NOEXP", "serial": "1",
  "sensor": {"width": 64, "height": 32}, "pixelFormats": ["Mono8"],
  "omit": ["ExposureMode", "ExposureTimeAbs", "ExposureTimeRaw"]}]}]}
JSON
cat >unusable.json <<'JSON'
{"transportLayers": [{"name": "GigE", "cameras": [{"model": "QC-BAD", "serial": "1",
  "sensor": {"width": 64, "height": 32}, "pixelFormats": ["Mono8"],
  "faults": [{"target": "IVeltoDevice::GetNodeMap", "kind": "Runtime",
              "description": "the camera's description is not usable: the formula of PayloadSize nests too deep"}]}]}]}
JSON
# status | text on stderr | environment | arguments
expect_errors <<TABLE
2|unknown option||--bogus
2|--frames needs a whole number||--frames 0
2|ending in .avi or .png||--output capture.mkv
2|--pixel-format needs one of bgr24, bgr0||--pixel-format rgb48le
2|exclude each other||--subtype RGB24 --pixel-format bgr24
1|no video capture device is named||--device "No Such Device" --frames 1
1|file not writable||--device "$device" --frames 1 --output missing/folder/x.avi
1|format refused||--device "$device" --frames 1 --subtype MJPG --output refused.avi
1|no camera|VELTO_EMULATION=$work/no_cameras.json|--device "$device" --frames 1 --output none.avi
2|--exposure needs a whole number||--exposure 1.5
2|--gain needs a whole number||--gain loud
1|refused exposure 3 (it takes -14 to 0)||--device "$device" --exposure 3 --frames 1 --null
1|refused gain 501 (it takes 0 to 500)||--device "$device" --gain 501 --frames 1 --null
1|has no exposure control|VELTO_EMULATION=$work/no_exposure.json|--device "$device" --exposure -5 --frames 1 --null
1|cannot be opened: the camera's description is not usable: the formula of PayloadSize nests too deep|VELTO_EMULATION=$work/unusable.json|--device "$device" --frames 1 --null
TABLE
[ ! -e missing ] || fail "an unwritable output left something behind"
[ ! -e refused.avi ] && [ ! -e none.avi ] || fail "a refused capture left an AVI file behind"

if [ $failures -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all checks passed"
