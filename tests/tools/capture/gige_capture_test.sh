#!/usr/bin/env bash
# The capture host and the unchanged filter with Debian's fake GigE Vision camera on 127.0.0.1
# (run through with_fake_gige.sh): the camera listed, its formats and controls, frames of its
# moving pattern in an AVI read back by ffprobe and ffmpeg with the stream's counts in the summary,
# and the camera ended mid-capture.
#
# usage: gige_capture_test.sh WINE_RUNNER HOST_EXE MODULE FFPROBE FFMPEG
set -u
run=$1 host=$2 module=$3 ffprobe=$4 ffmpeg=$5
device="Quorin GenICam Source"
camera="Fake (GV01)"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d "$PWD/gige_capture_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
. "$here/hostrun.sh"

"$run" regsvr32 /s "$("$run" winepath -w "$module" | tr -d '\r')" || fail "regsvr32 of the module"

host_run list --list
grep -q "camera [0-9]*: $camera  \[GigEVision#Fake#GV01\]" list.out || { fail "--list"; show list; }

host_run formats --formats --device "$device" --camera "$camera"
grep -q "current format: Y800 512x512" formats.out && grep -Eq ": camera +BYRG 640x480" formats.out &&
  grep -Eq ": camera +Y800 2048x2048" formats.out || { fail "--formats"; show formats; }

# Set in one run, read back by another: the values live in the camera's registers.
host_run controls_set --controls --device "$device" --camera "$camera" --exposure -8 --gain 7
host_run controls --controls --device "$device" --camera "$camera"
grep -q "Exposure: .* current -8 " controls.out && grep -q "Gain: 0 to 10, .* current 7$" controls.out ||
  { fail "--exposure and --gain"; show controls_set; show controls; }

# Frames of the moving pattern: as many as asked, each one different.
host_run capture --device "$device" --camera "$camera" --frames 10 --output fake.avi
got="$(avi_field fake.avi codec_name),$(avi_field fake.avi pix_fmt),$(avi_field fake.avi width)x$(avi_field fake.avi height)"
got="$got,$(avi_field fake.avi nb_read_frames),$(reported_frames capture)"
[ "$got" = "rawvideo,gray,512x512,10,10" ] || { fail "capture: ffprobe reads $got"; show capture; }
# The summary's counts of the camera's stream: the frames came through it.
grep -Eq "^  GigE stream: +([1-9][0-9]+) frames delivered, [0-9]+ incomplete, .* [0-9]+ foreign packets$" capture.out ||
  { fail "capture: no stream statistics in the summary"; show capture; }
distinct=$("$ffmpeg" -v error -i fake.avi -f framemd5 - | grep -v '^#' | awk -F, '{ print $NF }' | sort -u | wc -l)
[ "$distinct" -ge 9 ] || fail "capture: only $distinct distinct frames of 10"

# The camera's Bayer format converted by the filter.
host_run bayer --device "$device" --camera "$camera" --subtype RGB24 --size 640x480 --frames 4 --output bayer.avi
[ "$(avi_field bayer.avi width)x$(avi_field bayer.avi height),$(avi_field bayer.avi nb_read_frames)" = "640x480,4" ] ||
  { fail "RGB24 from the camera"; show bayer; }

# Ended mid-capture: the camera layer is told of the loss and sends its "Device Unplugged!" frame
# (light text on black, where the pattern has hardly a black pixel), the host stops by itself
# (after its own ten seconds without frames) and the file holds what came.
timeout 120 "$run" "$host" --device "$device" --camera "$camera" --output lost.avi >lost.out.raw 2>lost.err.raw &
capture=$!
sleep 4
touch "$QUORIN_FAKE_GIGE_CONTROL/stop"
wait $capture
host_ran lost $?
frames=$(reported_frames lost)
if [ "$(status_of lost)" != 1 ] || ! grep -q "the device was lost" lost.err; then
  fail "lost camera: exit $(status_of lost)"; show lost
elif [ "$(avi_field lost.avi nb_read_frames)" != "$frames" ] || [ "${frames:-0}" -lt 2 ]; then
  fail "lost camera: the AVI holds $(avi_field lost.avi nb_read_frames) frames, the host said $frames"
else
  black=$("$ffmpeg" -v error -i lost.avi -vf "select=eq(n\,$((frames - 1)))" -frames:v 1 -f rawvideo -pix_fmt gray - |
    od -An -v -tu1 | awk '{ for (i = 1; i <= NF; i++) { n++; if ($i == 0) z++ } } END { print (n && z / n > 0.8) }')
  [ "$black" = 1 ] || fail "lost camera: the last frame is not the unplugged picture"
fi

if [ $failures -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all checks passed"
