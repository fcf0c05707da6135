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
  echo $? >"$name.status"
  tr -d '\r' <"$name.out.raw" >"$name.out"
  tr -d '\r' <"$name.err.raw" >"$name.err"
}
status_of() { cat "$1.status"; }
# The frame count the host reports in its summary.
reported_frames() { sed -n 's/^Captured \([0-9]*\) frames.*/\1/p' "$1.out"; }
show() { echo "--- $1:"; cat "$1.out" "$1.err"; }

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
