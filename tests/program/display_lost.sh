#!/usr/bin/env bash
# The X server goes away under a running show: killed (a crash) in a window, ended with
# SIGTERM (the end of a session) in a real 640x480 fullscreen, and killed while F1's
# "Use Windowed Mode Instead?" box is up. Each time the program ends within a few seconds
# (no hang, no core dump) with status 4 and one line saying the display was lost, shows no
# box, and the sync log holds the taps made before.
. "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
LIMIT=40

# Columns: signal to the X server, its screen, the program's options, what happens last.
while read -r signal screen option last; do
  case_name="SIG$signal to the X server, $option, $last"
  start_xvfb "$screen"
  start_demo "$option"
  wait_startups 1
  id=$(wait_window "Qorvel demo") || exit 1
  sleep 0.5
  quick_tap "$id" space
  sleep 0.3
  quick_tap "$id" space
  sleep 0.3
  if [ "$last" = box ]; then
    # 1024x768 has no 640x480 mode: F1 asks to go windowed, in a box from a forked helper.
    tap "$id" F1
    wait_window "Tesk GL" >/dev/null || exit 1
  fi
  kill -"$signal" "$xvfb_pid"
  gone=$(date +%s%N)
  stop_xvfb
  wait_demo_exit 10
  took=$((($(date +%s%N) - gone) / 1000000))
  [ "$demo_status" = 4 ] || fail "$case_name: exit status $demo_status, not 4"
  lines=$(grep -c '^shell: display lost: ' "$work/demo.log")
  [ "$lines" = 1 ] || fail "$case_name: $lines 'display lost' lines"
  # Xlib's own message would mean its default handler ran (exit 1, no sync log).
  grep -q 'X connection\|XIO' "$work/demo.log" && fail "$case_name: Xlib's own handler ran"
  grep -q '^shell: \(ERROR\|SHUTDOWN ERROR\|Tesk GL\):' "$work/demo.log" &&
    fail "$case_name: a box was tried after the display was lost"
  mapfile -t t < <(ticks)
  [ "${#t[@]}" = 2 ] || fail "$case_name: ${#t[@]} ticks in sync.log, expected 2"
  echo "ok: $case_name: status 4 after $took ms, ticks ${t[*]}"
  rm -f "$work/show/sync.log"
done <<EOF
KILL 1024x768 --windowed window
TERM 640x480 --fullscreen window
KILL 1024x768 --windowed box
EOF
