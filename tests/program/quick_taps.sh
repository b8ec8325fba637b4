#!/usr/bin/env bash
# No key press is lost, however short: taps whose press and release come within a
# millisecond (xdotool key --delay 0) usually reach the program together, between two frames.
# Ten of them on space make ten ticks, a space held for 0.6 s makes one, a quick F1 rebuilds
# the window and a quick Escape ends the show. Once with the show's own frame rate, once with
# every frame slow (Mesa's softpipe: about 0.2 s a frame here, slower than the second act's
# frames on a starved machine).
. "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
LIMIT=90

# 640x480: the fullscreen mode exists, so F1 rebuilds the window without asking.
start_xvfb 640x480
# Columns: Mesa driver, seconds between taps (more than two frames).
while read -r driver gap; do
  export GALLIUM_DRIVER=$driver
  start_demo --windowed
  wait_startups 1
  id=$(wait_window "Qorvel demo") || exit 1
  sleep 0.5
  for i in $(seq 10); do
    quick_tap "$id" space
    sleep "$gap"
  done
  tap "$id" space
  quick_tap "$id" F1
  wait_startups 2
  id=$(wait_window "Qorvel demo" "$id") || exit 1
  sleep 1
  quick_tap "$id" Escape
  wait_demo_exit 20
  [ "$demo_status" = 0 ] || fail "$driver: exit status $demo_status after a quick Escape"
  mapfile -t t < <(ticks)
  [ "${#t[@]}" = 11 ] || fail "$driver: ${#t[@]} ticks for 10 quick taps and a held one: ${t[*]}"
  printf '%s\n' "${t[@]}" | sort -gc || fail "$driver: ticks out of order: ${t[*]}"
  [ "$(printf '%s\n' "${t[@]}" | uniq | wc -l)" = 11 ] || fail "$driver: ticks not all different: ${t[*]}"
  echo "ok: $driver: 11 ticks from ${t[0]} to ${t[10]} s, a quick F1 rebuilt, a quick Escape ended"
  rm -f "$work/show/sync.log"
done <<EOF
llvmpipe 0.4
softpipe 1.2
EOF
