#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP while a message box is up: the "FullScreen?" question at the
# start (before the video system is up), and "Tesk GL" (a fullscreen mode the screen lacks:
# 1024x768 has no 640x480; SDL's own handlers are in place by then). Each time the program
# leaves through its one way out with status 0 within a second or two, the box's process
# (SDL shows a box from a forked copy of the program) ends with it, and no box is left on
# the screen.
. "$(dirname "$0")/lib.sh"

# still_there PIDS: those of PIDS that still run (zombies aside). Each is killed on the way,
# so that a failing run leaves nothing behind: a box whose program died is nobody's child.
still_there() {
  local pid
  for pid in $1; do
    if [ -e "/proc/$pid" ] && [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" != Z ]; then
      echo "$pid"
      kill -KILL "$pid" 2>/dev/null
    fi
  done
}

start_xvfb 1024x768
# Columns: the signal, the box's caption, the program's option ("-": none).
while IFS='|' read -r signal caption option; do
  case_name="SIG$signal while \"$caption\" is up"
  if [ "$option" = - ]; then start_demo; else start_demo "$option"; fi
  wait_window "$caption" >/dev/null || exit 1
  sleep 0.3
  boxes=$(descendants "$demo_pid")
  [ -n "$boxes" ] || fail "$case_name: the box has no process of its own"
  kill -"$signal" "$demo_pid"
  sent=$(date +%s%N)
  wait_demo_exit 10
  took=$((($(date +%s%N) - sent) / 1000000))
  left=$(still_there "$boxes")
  [ -z "$left" ] || fail "$case_name: the box's process $left outlived the program (status $demo_status)"
  [ "$demo_status" = 0 ] || fail "$case_name: exit status $demo_status, not 0"
  [ "$took" -le 2000 ] || fail "$case_name: the program ended $took ms after the signal"
  [ -z "$(window_ids "$caption")" ] || fail "$case_name: the box is still on the screen"
  echo "ok: $case_name: status 0 after $took ms, the box's process ($(echo $boxes)) gone with it"
done <<EOF
INT|FullScreen?|-
TERM|FullScreen?|-
HUP|FullScreen?|-
INT|Tesk GL|--fullscreen
TERM|Tesk GL|--fullscreen
HUP|Tesk GL|--fullscreen
EOF
