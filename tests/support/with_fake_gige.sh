#!/bin/sh
# Runs a command beside Debian's fake GigE Vision camera (aravis-tools) on 127.0.0.1, with
# VELTO_GIGE=127.0.0.1 so that the camera SDK asks only there. The command controls the camera
# through files in $QUORIN_FAKE_GIGE_CONTROL: "stop" ends the camera (its absence is then
# "stopped"), "start" starts it again ("started"). The camera is ended by its process id.
# usage: with_fake_gige.sh COMMAND [ARGS...]
set -u
fake=arv-fake-gv-camera-0.8
command -v $fake >/dev/null || { echo "$fake is missing: ./quorin setup installs aravis-tools"; exit 1; }
control=$(mktemp -d)
pid=""

start_fake() {
  $fake -i 127.0.0.1 >"$control/fake.log" 2>&1 &
  pid=$!
  # Bounded: the camera answers within a second on any machine this runs on.
  for _ in $(seq 50); do
    awk 'NR > 1 && $2 ~ /:0F74$/ { found = 1 } END { exit !found }' /proc/net/udp &&
      return 0
    sleep 0.1
  done
  echo "the fake camera did not start"; cat "$control/fake.log"
}

stop_fake() {
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=""
}

start_fake
VELTO_GIGE=127.0.0.1 QUORIN_FAKE_GIGE_CONTROL=$control "$@" &
runner=$!
# Bounded by the command's own time limit, and by this count (ten minutes) should that fail.
for _ in $(seq 12000); do
  kill -0 $runner 2>/dev/null || break
  if [ -e "$control/stop" ]; then rm -f "$control/stop" "$control/started"; stop_fake; touch "$control/stopped"; fi
  if [ -e "$control/start" ]; then rm -f "$control/start" "$control/stopped"; start_fake; touch "$control/started"; fi
  sleep 0.05
done
kill $runner 2>/dev/null
wait $runner
status=$?
stop_fake
rm -rf "$control"
exit $status
