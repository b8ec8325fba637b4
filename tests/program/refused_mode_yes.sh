#!/usr/bin/env bash
# Fullscreen asked for on a 1024x768 screen: the 640x480 mode does not exist, so the
# program asks to go windowed; Yes gives the 640x480 window at the top-left. Closing it
# (the window manager's close request) ends the program with status 0.
. "$(dirname "$0")/lib.sh"

start_xvfb 1024x768
start_demo
answer "FullScreen?" Return || exit 1
answer "Tesk GL" Return || exit 1
id=$(wait_window "Qorvel demo") || exit 1
[ "$(geometry "$id")" = "640x480+0+0" ] || fail "window geometry is $(geometry "$id")"
cursor_hidden "$id" && fail "the cursor is hidden after the refused mode"

sleep 0.5
close_request "$id" || fail "could not send the close request"
wait_demo_exit
[ "$demo_status" = 0 ] || fail "exit status $demo_status after closing the window"
echo "ok: refused mode, windowed, closed with status 0"
