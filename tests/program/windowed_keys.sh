#!/usr/bin/env bash
# "FullScreen?" answered No: a 640x480 window at the top-left; three space taps become
# three ticks in sync.log; Escape ends the program with status 0.
. "$(dirname "$0")/lib.sh"

start_xvfb 1024x768
start_demo
answer "FullScreen?" Escape || exit 1
id=$(wait_window "Qorvel demo") || exit 1
[ "$(geometry "$id")" = "640x480+0+0" ] || fail "window geometry is $(geometry "$id")"
cursor_hidden "$id" && fail "the cursor is hidden in the window"

sleep 0.5
tap "$id" space
tap "$id" space
tap "$id" space
tap "$id" Escape
wait_demo_exit
[ "$demo_status" = 0 ] || fail "exit status $demo_status after Escape"

mapfile -t t < <(ticks)
[ "${#t[@]}" = 3 ] || fail "${#t[@]} ticks in sync.log, expected 3"
awk -v a="${t[0]}" -v b="${t[1]}" -v c="${t[2]}" 'BEGIN { exit !(a > 0.3 && b > a && c > b) }' ||
  fail "ticks not increasing: ${t[*]}"
echo "ok: windowed 640x480+0+0, ticks ${t[*]}"
