#!/usr/bin/env bash
# Key storms with auto-repeat on: thousands of key presses of keys the program does not
# act on and a space bar held for two seconds change nothing (one window, one start-up);
# of 24 separate space taps only the first twenty become ticks; Escape still ends the show.
. "$(dirname "$0")/lib.sh"
LIMIT=90

start_xvfb 1024x768
xset r on
start_demo --windowed
id=$(wait_window "Qorvel demo") || exit 1
sleep 0.5
xdotool key --window "$id" --delay 0 --repeat 400 a s d f Left Up 1 Return Tab
xdotool keydown --window "$id" b
sleep 2
xdotool keyup b
for i in $(seq 24); do
  tap "$id" space
done
[ "$(window_ids "Qorvel demo")" = "$id" ] || fail "the window changed during the storm"
tap "$id" Escape
wait_demo_exit
[ "$demo_status" = 0 ] || fail "exit status $demo_status after Escape"
loads=$(grep -c 'data/load\.jpg' "$work/demo.log")
[ "$loads" = 1 ] || fail "the start-up ran $loads times"
mapfile -t t < <(ticks)
[ "${#t[@]}" = 20 ] || fail "${#t[@]} ticks in sync.log, expected the first 20"
sorted=$(printf '%s\n' "${t[@]}" | sort -g | uniq | wc -l)
[ "$sorted" = 20 ] || fail "ticks not all different"
echo "ok: 3600 key presses, a held key, 24 taps: 20 ticks from ${t[0]} to ${t[19]} s"
