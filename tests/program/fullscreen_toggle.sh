#!/usr/bin/env bash
# On a 640x480 screen "FullScreen?" Yes gives a real fullscreen window (no refused-mode
# question, cursor hidden). F1 twice rebuilds window and context each time (windowed,
# then fullscreen again), running the start-up again, while the clock goes on; SIGTERM
# ends the program with status 0.
. "$(dirname "$0")/lib.sh"

start_xvfb 640x480
start_demo
answer "FullScreen?" Return
wait_startups 1
first=$(wait_window "Qorvel demo") || exit 1
[ -z "$(window_ids "Tesk GL")" ] || fail "the 640x480 mode was refused"
[ "$(geometry "$first")" = "640x480+0+0" ] || fail "geometry $(geometry "$first")"
cursor_hidden "$first" || fail "the cursor shows in fullscreen"

sleep 2
tap "$first" space
tap "$first" F1
wait_startups 2
sleep 0.5
second=$(wait_window "Qorvel demo") || exit 1
[ "$(geometry "$second")" = "640x480+0+0" ] || fail "geometry $(geometry "$second")"
cursor_hidden "$second" && fail "the cursor is hidden in the window after F1"

tap "$second" space
tap "$second" F1
wait_startups 3
sleep 0.5
third=$(wait_window "Qorvel demo") || exit 1
cursor_hidden "$third" || fail "the cursor shows after switching back to fullscreen"
tap "$third" space

kill -TERM "$demo_pid"
wait_demo_exit
[ "$demo_status" = 0 ] || fail "exit status $demo_status after SIGTERM"

# The clock was not restarted by the rebuilds: each tick is later than the one before by
# at least the pause between the taps.
mapfile -t t < <(ticks)
[ "${#t[@]}" = 3 ] || fail "${#t[@]} ticks in sync.log, expected 3"
awk -v a="${t[0]}" -v b="${t[1]}" -v c="${t[2]}" \
  'BEGIN { exit !(a > 1.5 && b > a + 0.5 && c > b + 0.5) }' || fail "ticks ${t[*]}"
loads=$(grep -c 'data/load\.jpg' "$work/demo.log")
[ "$loads" = 3 ] || fail "the start-up ran $loads times for two presses of F1"
echo "ok: fullscreen, two rebuilds, ticks ${t[*]}"
