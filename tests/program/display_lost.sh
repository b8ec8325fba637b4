#!/usr/bin/env bash
# The X server goes away under a running show: killed (a crash) in a window, ended with
# SIGTERM (the end of a session) in a real 640x480 fullscreen, and killed while F1's
# "Use Windowed Mode Instead?" box is up. Each time the program ends within a few seconds
# (no hang, no core dump) with status 4 and one line saying the display was lost, shows no
# box, and the sync log holds the taps made before. Started from a read-only folder with no
# state folder to take the log, it ends the same way but with status 1, the log on stderr.
. "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
LIMIT=40
touch "$work/a-file"

# Columns: signal to the X server, its screen, the program's options, what happens last,
# where the sync log goes (a file in the working folder, or stderr).
while read -r signal screen option last log; do
  case_name="SIG$signal to the X server, $option, $last, the log to $log"
  start_xvfb "$screen"
  if [ "$log" = stderr ]; then
    XDG_STATE_HOME=$work/a-file/state start_demo_read_only "$option"
  else
    start_demo "$option"
  fi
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
  expected=4
  [ "$log" = stderr ] && expected=1
  [ "$demo_status" = "$expected" ] || fail "$case_name: exit status $demo_status, not $expected"
  lines=$(grep -c '^window: display lost: ' "$work/demo.log")
  [ "$lines" = 1 ] || fail "$case_name: $lines 'display lost' lines"
  # Xlib's own message would mean its default handler ran (exit 1, no sync log).
  grep -q 'X connection\|XIO' "$work/demo.log" && fail "$case_name: Xlib's own handler ran"
  grep -q '^window: \(ERROR\|SHUTDOWN ERROR\|Tesk GL\):' "$work/demo.log" &&
    fail "$case_name: a box was tried after the display was lost"
  if [ "$log" = stderr ]; then
    grep -q '^sync: cannot create .*; the log follows$' "$work/demo.log" || fail "$case_name: no line about the log"
    mapfile -t t < <(sed -n 's/^Tick: [0-9]*: \([0-9.]*\) seconds\.$/\1/p' "$work/demo.log")
  else
    mapfile -t t < <(ticks)
  fi
  [ "${#t[@]}" = 2 ] || fail "$case_name: ${#t[@]} ticks in the sync log, expected 2"
  echo "ok: $case_name: status $demo_status after $took ms, ticks ${t[*]}"
  rm -f "$work/show/sync.log"
done <<EOF
KILL 1024x768 --windowed window file
TERM 640x480 --fullscreen window file
KILL 1024x768 --windowed box file
KILL 1024x768 --windowed window stderr
EOF
