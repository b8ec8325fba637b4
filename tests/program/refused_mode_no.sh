#!/usr/bin/env bash
# Fullscreen asked for on a 1024x768 screen, windowed mode declined: "Program Will Now
# Close." (caption "ERROR") and the program ends with status 0 without opening a window.
. "$(dirname "$0")/lib.sh"

start_xvfb 1024x768
start_demo
answer "FullScreen?" Return || exit 1
answer "Tesk GL" Escape || exit 1
box=$(wait_window "ERROR") || exit 1
[ -z "$(window_ids "Qorvel demo")" ] || fail "a window was opened after declining"
sleep 0.3
xdotool key --window "$box" Return
wait_demo_exit
[ "$demo_status" = 0 ] || fail "exit status $demo_status"
echo "ok: declined windowed mode, closed with status 0"
