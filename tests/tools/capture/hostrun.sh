# Shared by the capture host's shell tests, sourced after they set $run (the wine runner) and
# $host (quorin-capture.exe) and entered their work folder. Failures are counted in $failures.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# host_run NAME ARGS...: runs the host; NAME.out holds stdout, NAME.err stderr (without the console's
# carriage returns), NAME.status the exit status.
host_run() {
  local name=$1
  shift
  timeout 120 "$run" "$host" "$@" >"$name.out.raw" 2>"$name.err.raw"
  host_ran "$name" $?
}
# host_ran NAME STATUS: the same files for a run started by hand (one stopped from outside), whose
# output went to NAME.out.raw and NAME.err.raw.
host_ran() {
  echo "$2" >"$1.status"
  tr -d '\r' <"$1.out.raw" >"$1.out"
  tr -d '\r' <"$1.err.raw" >"$1.err"
}
status_of() { cat "$1.status"; }
# The frame count the host reports in its summary.
reported_frames() { sed -n 's/^Captured \([0-9]*\) frames.*/\1/p' "$1.out"; }
show() { echo "--- $1:"; cat "$1.out" "$1.err"; }
# avi_field FILE FIELD: one field of the AVI's video stream as ffprobe ($ffprobe) reads it.
avi_field() { "$ffprobe" -v error -count_frames -select_streams v:0 -show_entries "stream=$2" \
  -of default=noprint_wrappers=1:nokey=1 "$1"; }

# Reads a table from stdin, one run a line: exit status | text on stderr | environment (NAME=VALUE
# or empty) | arguments (shell words). Each run must end with that status and say that text.
expect_errors() {
  local status text environment arguments name got count=0
  while IFS='|' read -r status text environment arguments; do
    eval "args=($arguments)"
    name=error_$((++count))
    (if [ -n "$environment" ]; then export "$environment"; fi; host_run "$name" "${args[@]}")
    got=$(status_of "$name")
    if [ "$got" != "$status" ] || ! grep -q -- "$text" "$name.err"; then
      fail "($arguments): exit $got, expected $status and \"$text\""; show "$name"
    fi
  done
}
