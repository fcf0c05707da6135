#!/usr/bin/env bash
# `./quorin capture` with no arguments, as a user runs it first: it registers the module when
# needed and captures five seconds from the first emulated camera to capture.avi in the current
# folder, which ffprobe must read as uncompressed 640 x 400 RGB24 with the frames the host reports.
#
# usage: default_capture_test.sh DRIVER FFPROBE
set -u
driver=$1 ffprobe=$2

work=$(mktemp -d "$PWD/default_capture.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

"$driver" capture >out.raw 2>err.raw
status=$?
tr -d '\r' <out.raw >out
tr -d '\r' <err.raw >err
if [ $status -ne 0 ] || [ ! -f capture.avi ]; then
  echo "FAIL: ./quorin capture exited with $status"
  cat out err
  exit 1
fi

frames=$(sed -n 's/^Captured \([0-9]*\) frames.*/\1/p' out)
read_back=$("$ffprobe" -v error -count_frames -select_streams v:0 \
  -show_entries stream=codec_name,pix_fmt,width,height,nb_read_frames -of csv=p=0 capture.avi)
failures=0
[ "$read_back" = "rawvideo,640,400,bgr24,$frames" ] ||
  { echo "FAIL: ffprobe reads \"$read_back\", the host reported $frames frames"; failures=1; }
# Five seconds at 30 frames per second, with room for a slow start; not a timing check.
[ "${frames:-0}" -ge 75 ] && [ "${frames:-0}" -le 160 ] ||
  { echo "FAIL: $frames frames in five seconds at 30 frames per second"; failures=1; }
grep -q "the capture is in $work/capture.avi" err ||
  { echo "FAIL: the driver does not say where the file is"; failures=1; }
grep -q "^width=640" err && grep -q "^nb_read_frames=$frames" err ||
  { echo "FAIL: the driver does not say what the file holds"; failures=1; }
[ $failures -eq 0 ] || { cat out err; exit 1; }
echo "./quorin capture: $read_back"
