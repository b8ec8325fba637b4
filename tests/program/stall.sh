#!/usr/bin/env bash
# The show follows the clock, not the frames: a process stopped for 4 s (SIGSTOP, SIGCONT)
# and a window unmapped (minimised) for 10 s both come back that much further into the show,
# as the sync ticks taken before and after show.
. "$(dirname "$0")/lib.sh"
LIMIT=80

start_xvfb 1024x768
start_demo --windowed
id=$(wait_window "Qorvel demo") || exit 1
sleep 0.5
tap "$id" space
kill -STOP "$demo_pid"
sleep 4
kill -CONT "$demo_pid"
tap "$id" space

xdotool windowunmap "$id"
sleep 10
xdotool windowmap "$id"
sleep 0.5
tap "$id" space
tap "$id" Escape
wait_demo_exit
[ "$demo_status" = 0 ] || fail "exit status $demo_status after Escape"

mapfile -t t < <(ticks)
[ "${#t[@]}" = 3 ] || fail "${#t[@]} ticks in sync.log, expected 3"
# Each gap holds the pause plus the 0.8 s of a tap; the upper bound allows a slow machine.
awk -v a="${t[0]}" -v b="${t[1]}" -v c="${t[2]}" \
  'BEGIN { exit !(b - a >= 4.5 && b - a < 9 && c - b >= 10.5 && c - b < 16) }' ||
  fail "ticks ${t[*]}"
echo "ok: ticks ${t[*]}: stopped 4 s, then minimised 10 s"
