#!/usr/bin/env bash
# Every way out gives the screen back: Escape, a close request, the show's end, SIGINT,
# SIGTERM and SIGHUP (a terminal or session closing) from a real 640x480 fullscreen run
# (cursor hidden, the window over the whole screen), and, on a 1024x768 screen that has no
# such mode, the refused fullscreen answered No at start and after F1. Afterwards no window of the program is
# left and the cursor shows. (Xvfb has one mode per screen, so the mode change itself
# cannot be seen here.)
. "$(dirname "$0")/lib.sh"
LIMIT=120

# screen_given_back WAY: no window of the program is left and the cursor shows.
screen_given_back() {
  [ -z "$(window_ids "Qorvel demo")" ] || fail "$1: a window is left"
  [ -z "$(window_ids "ERROR")$(window_ids "Tesk GL")" ] || fail "$1: a message box is left"
  "$X_PROBE" cursor-hidden && fail "$1: the cursor is still hidden"
  echo "ok: $1"
}

# fullscreen_run ARGS...: starts the program fullscreen and checks that it is; sets id.
fullscreen_run() {
  start_demo --fullscreen "$@"
  wait_startups 1
  id=$(wait_window "Qorvel demo") || exit 1
  [ -z "$(window_ids "Tesk GL")" ] || fail "the 640x480 mode was refused"
  [ "$(geometry "$id")" = "640x480+0+0" ] || fail "geometry $(geometry "$id")"
  cursor_hidden "$id" || fail "the cursor shows in fullscreen"
}

start_xvfb 640x480

fullscreen_run
tap "$id" Escape
wait_demo_exit 10
[ "$demo_status" = 0 ] || fail "Escape: exit status $demo_status"
screen_given_back "Escape"

fullscreen_run
close_request "$id"
wait_demo_exit 10
[ "$demo_status" = 0 ] || fail "close: exit status $demo_status"
screen_given_back "close request"

for signal in INT TERM HUP; do
  fullscreen_run
  kill -"$signal" "$demo_pid"
  wait_demo_exit 10
  [ "$demo_status" = 0 ] || fail "SIG$signal: exit status $demo_status"
  screen_given_back "SIG$signal"
done

# One frame a second of show time: the whole show in 238 frames.
fullscreen_run --fps 1
wait_demo_exit 100
[ "$demo_status" = 1 ] || fail "end of show: exit status $demo_status"
screen_given_back "end of the show (status 1)"
stop_xvfb

start_xvfb 1024x768
start_demo --fullscreen
answer "Tesk GL" Escape || exit 1
answer "ERROR" Return || exit 1
wait_demo_exit 10
[ "$demo_status" = 0 ] || fail "refused at start: exit status $demo_status"
screen_given_back "refused fullscreen answered No at start"

start_demo --windowed
id=$(wait_window "Qorvel demo") || exit 1
cursor_hidden "$id" && fail "the cursor is hidden in the window"
tap "$id" F1
answer "Tesk GL" Escape || exit 1
answer "ERROR" Return || exit 1
wait_demo_exit 10
[ "$demo_status" = 0 ] || fail "failed re-open: exit status $demo_status"
grep -q 'data/load\.jpg' "$work/demo.log" || fail "no start-up ran"
screen_given_back "failed re-open after F1 answered No"
