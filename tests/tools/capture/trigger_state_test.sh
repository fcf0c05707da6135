#!/usr/bin/env bash
# The capture host's software trigger and device state as a user runs them: a triggered capture
# through the device's IAMVideoControl, read back with ffprobe; a camera choice saved by one run
# and opened by the next; and the messages for a device without those interfaces (the kit's test
# source) or refusing them.
#
# usage: trigger_state_test.sh WINE_RUNNER HOST_EXE MODULE KIT_TEST_SOURCE FFPROBE
set -u
run=$1 host=$2 module=$3 kit_source=$4 ffprobe=$5
device="Quorin GenICam Source"
kit_device="Quorin Kit Test Source"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
winpath() { "$run" winepath -w "$1" | tr -d '\r'; }

work=$(mktemp -d "$PWD/trigger_state_test.XXXXXX")
trap '"$run" regsvr32 /s /u "$(winpath "$kit_source")"; rm -rf "$work"' EXIT
cd "$work" || exit 1
. "$here/hostrun.sh"

"$run" regsvr32 /s "$(winpath "$module")" || fail "regsvr32 of the module"
"$run" regsvr32 /s "$(winpath "$kit_source")" || fail "regsvr32 of the kit's test source"

# --- software trigger: one frame per trigger, then free run again -------------------------------
host_run triggered --device "$device" --trigger software --trigger-every 100 --frames 10 \
  --subtype Y800 --size 64x32 --output triggered.avi
seconds=$(sed -n 's/^Captured [0-9]* frames in \([0-9.]*\) s.*/\1/p' triggered.out)
frames=$(avi_field triggered.avi nb_read_frames)
if [ "$(status_of triggered)" != 0 ] || [ "$frames" != 10 ] || [ "$(reported_frames triggered)" != 10 ]; then
  fail "triggered capture: exit $(status_of triggered), the AVI holds $frames frames"; show triggered
# The tenth trigger comes 0.9 s after the first; the free-running camera would be done in a third of that.
elif ! awk -v s="$seconds" 'BEGIN { exit !(s >= 0.8) }'; then
  fail "triggered capture: 10 frames in $seconds s, sooner than the triggers came"
fi
# The camera keeps its trigger mode: the host must have put it back into free run.
host_run free --device "$device" --frames 5 --null
[ "$(status_of free)" = 0 ] || { fail "a capture after the triggered one"; show free; }

# --- device state: the camera chosen once opens again in a new process -------------------------
host_run save --device "$device" --camera "QM-1280U (50000001)" --save-state camera.state \
  --frames 2 --null
# The class identifier, the version header and the 100-byte record.
[ "$(status_of save)" = 0 ] && [ "$(stat -c %s camera.state 2>/dev/null)" = 140 ] ||
  { fail "--save-state: no 140-byte state file"; show save; }
[ ! -e camera.state.partial ] || fail "--save-state left its partial file behind"
host_run load --load-state camera.state --frames 2 --null
grep -q "^Capturing from \"$device\", camera QM-1280U (50000001)" load.out ||
  { fail "--load-state does not capture from the saved camera"; show load; }

# --- errors -------------------------------------------------------------------------------------
cat >no_trigger.json <<'JSON'
{"transportLayers": [{"name": "GigE", "cameras": [{"model": "QC-FREE", "serial": "1",
  "sensor": {"width": 64, "height": 32}, "pixelFormats": ["Mono8"], "omit": ["TriggerMode"]}]}]}
JSON
echo "not a state file" >not_a_state
expect_errors <<TABLE
2|--trigger takes "software"||--trigger hardware --trigger-every 100
2|go together||--trigger software --frames 1
2|--trigger-every needs a number above 0||--trigger software --trigger-every 0
2|exclude each other||--load-state camera.state --device "$device"
2|go with a capture||--formats --save-state other.state
1|has no video control||--device "$kit_device" --trigger software --trigger-every 100 --frames 1 --null
1|refuses trigger mode|VELTO_EMULATION=$work/no_trigger.json|--device "$device" --trigger software --trigger-every 100 --frames 1 --null
1|keeps no state to save||--device "$kit_device" --save-state kit.state --frames 1 --null
1|cannot be read||--load-state missing.state --frames 1 --null
1|is no device state||--load-state not_a_state --frames 1 --null
1|cannot be written||--device "$device" --save-state missing/folder/x.state --frames 1 --null
TABLE
[ ! -e kit.state ] || fail "a device without state left a state file behind"

if [ $failures -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all checks passed"
