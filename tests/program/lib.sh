# Shared by the whole-program tests: a private Xvfb, the demo started from an empty
# working folder, finding windows (message boxes included) and answering them.
#
# Every process a test starts ends with it, passed, failed or timed out:
# - long-lived processes start through `spawn`: `setpriv --pdeathsig KILL` and `exec`, so
#   that $! is the process itself (not a wrapper such as timeout) and the kernel kills it
#   when the script dies, even by SIGKILL (a ctest timeout);
# - each gets a watchdog that kills it, with whatever it started, after LIMIT seconds
#   (a program blocked in a message box ignores SIGTERM, hence SIGKILL);
# - on exit every process still there is killed by pid, with its descendants (SDL shows a
#   message box from a forked child), and waited for; Xvfb gets SIGTERM first so that it
#   removes its lock file and socket.
# The work folder is removed on exit unless QORVEL_KEEP_TEST_FILES=1.
# Usage: . lib.sh DEMO [X_PROBE]
set -u

DEMO=$1             # path of qorvel-demo
X_PROBE=${2:-}      # path of qorvel_x_probe
LIMIT=50            # seconds any process started after this is set may live
work=$(mktemp -d "${TMPDIR:-/tmp}/qorvel-program-test.XXXXXX")
mkfifo "$work/.watchdog"
xvfb_pid=
demo_pid=
spawned_pid=        # the latest process started by spawn
declare -A running=()      # processes started and not yet waited for, watchdogs excluded
declare -A watchdog_of=()  # the watchdog of each process in running

# descendants PID: the pids of every process PID started, and theirs, deepest last.
descendants() {
  local child
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}

# kill_tree PID SIGNAL: sends SIGNAL to PID's descendants, then to PID.
kill_tree() {
  local pids
  pids=$(descendants "$1")
  # shellcheck disable=SC2086
  kill -"$2" $pids "$1" 2>/dev/null
}

# watch PID NAME: kills PID and its descendants once it has lived LIMIT seconds. The
# watchdog waits on a FIFO nobody writes to, so it leaves no sleep process behind.
watch() {
  setpriv --pdeathsig KILL -- bash -c "$(declare -f descendants kill_tree)"'
    exec 3<>"$1"
    read -r -t "$2" -u 3 _
    kill -0 "$3" 2>/dev/null || exit 0
    echo "watchdog: $4 (pid $3) still running after $2 s; killed" >&2
    kill_tree "$3" KILL' watchdog "$work/.watchdog" "$LIMIT" "$1" "$2" &
  watchdog_of[$1]=$!
}

# unwatch PID: ends PID's watchdog (PID has been waited for; its number may be reused).
unwatch() {
  local watchdog=${watchdog_of[$1]:-}
  [ -n "$watchdog" ] || return 0
  kill -KILL "$watchdog" 2>/dev/null
  wait "$watchdog" 2>/dev/null
  unset "watchdog_of[$1]"
}

# spawn FOLDER LOG COMMAND ARGS...: starts COMMAND in FOLDER in the background, its output
# in LOG, under a watchdog; spawned_pid is COMMAND's own pid.
spawn() {
  local folder=$1 log=$2
  shift 2
  (cd "$folder" && exec setpriv --pdeathsig KILL -- "$@") >"$log" 2>&1 &
  spawned_pid=$!
  running[$spawned_pid]=1
  watch "$spawned_pid" "$(basename "$1")"
}

# reap PID: ends PID's watchdog and waits for PID, which has ended or been killed; sets
# reaped_status to its exit status. From here on its number may belong to another process.
reap() {
  unwatch "$1"
  reaped_status=0
  wait "$1" 2>/dev/null || reaped_status=$?
  unset "running[$1]"
}

cleanup() {
  local pid
  for pid in "${!running[@]}"; do
    [ "$pid" = "$xvfb_pid" ] || kill_tree "$pid" KILL
  done
  stop_xvfb
  for pid in "${!running[@]}"; do
    reap "$pid"
  done
  # A file system a test mounted in its folder (capture_faults.sh: a small tmpfs).
  local mount_point
  for mount_point in $(awk -v w="$work/" 'index($5, w) == 1 { print $5 }' /proc/self/mountinfo | sort -r); do
    umount "$mount_point"
  done
  if [ "${QORVEL_KEEP_TEST_FILES:-0}" = 1 ]; then
    echo "kept the test files in $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
# A signal ends the script through its EXIT trap, as `exit` does.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# fail MESSAGE: ends the test. Inside $(...) it ends only that subshell, so every
# command substitution of a helper that can fail is followed by `|| exit 1`.
fail() {
  echo "FAIL: $*" >&2
  if [ -f "$work/demo.log" ]; then
    echo "--- program output:" >&2
    grep -v '^ALSA lib' "$work/demo.log" | tr '\r' '\n' | tail -n 20 >&2
  fi
  exit 1
}

# start_xvfb WIDTHxHEIGHT [XVFB_OPTIONS...]: a private X server on a free display; sets DISPLAY.
start_xvfb() {
  local fifo="$work/displayfd" screen=$1
  shift
  rm -f "$fifo"
  mkfifo "$fifo"
  # -r: no auto-repeat, so a key held down by tap stays one key-down however long it is held.
  setpriv --pdeathsig KILL -- Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -r "$@" \
    3>"$fifo" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  running[$xvfb_pid]=1
  watch "$xvfb_pid" Xvfb
  local number
  read -r -t 10 number <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  # The program must talk to this server and nothing else.
  export SDL_VIDEODRIVER=x11
  local i
  for i in $(seq 50); do
    xwininfo -root >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "Xvfb on $DISPLAY does not answer"
}

# stop_xvfb: ends the X server (SIGTERM, so that it removes its lock file and socket; SIGKILL
# if it has not ended within 5 s) and waits for it.
stop_xvfb() {
  [ -n "$xvfb_pid" ] || return 0
  kill -TERM "$xvfb_pid" 2>/dev/null
  local i
  for i in $(seq 50); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$xvfb_pid" 2>/dev/null
  reap "$xvfb_pid"
  xvfb_pid=
  rm -f "$work/displayfd"
}

# start_demo ARGS...: runs the program in the background from the empty working folder.
# --data keeps it there: without it, the show's installed content would be used.
start_demo() {
  mkdir -p "$work/show"
  spawn "$work/show" "$work/demo.log" "$DEMO" --data . "$@"
  demo_pid=$spawned_pid
}

# start_demo_read_only ARGS...: as start_demo, with the working folder read-only: a
# read-only bind mount in a private mount namespace (the tests run as root, who may write
# into any folder whatever its mode). The program's pid is still demo_pid: each wrapper
# replaces itself with the next.
start_demo_read_only() {
  mkdir -p "$work/show"
  spawn "$work/show" "$work/demo.log" unshare --mount --propagation private sh -c \
    'mount --bind -o ro "$1" "$1" && cd "$1" && shift && exec "$@"' sh "$work/show" "$DEMO" --data . "$@"
  demo_pid=$spawned_pid
}

# wait_demo_exit [SECONDS]: waits (up to SECONDS, 10 by default) for the program to end and
# sets demo_status to its exit status. Not inside $(...): only this shell can wait for its
# own child.
wait_demo_exit() {
  local i
  for i in $(seq $((${1:-10} * 10))); do
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$demo_pid" 2>/dev/null && fail "the program did not end"
  reap "$demo_pid"
  demo_status=$reaped_status
  demo_pid=
}

# window_ids NAME: ids of the top-level windows named exactly NAME, message boxes included.
window_ids() {
  xwininfo -root -tree 2>/dev/null | grep -F " \"$1\": " | awk '{ print $1 }'
}

# wait_window NAME [OLD_ID]: waits (up to 30 s: with both cores busy with other tests, the
# window after the question once took longer than 15 s) for a window named NAME other than
# OLD_ID and prints its id.
wait_window() {
  local i id
  for i in $(seq 300); do
    for id in $(window_ids "$1"); do
      if [ "$id" != "${2:-}" ]; then
        echo "$id"
        return 0
      fi
    done
    kill -0 "$demo_pid" 2>/dev/null || fail "the program ended while waiting for \"$1\""
    sleep 0.1
  done
  fail "no window \"$1\" appeared"
}

# answer NAME KEY: presses KEY in the message box named NAME (Return = Yes, Escape = No).
# On a busy machine a box can be mapped before it takes keys, so the key is pressed again
# while that same box is still there. When SDL's own box fails to come up, SDL shows the
# question through zenity instead, whose toolkit ignores keys sent to a window; those boxes
# take the key as typed, once they have the input focus. So do Wine's boxes, which take only
# real key events (XTEST), going to the window with the focus.
answer() {
  local id i
  id=$(wait_window "$1") || exit 1
  for i in $(seq 20); do
    sleep 0.3
    xdotool key --window "$id" "$2" 2>/dev/null
    sleep 0.5
    window_ids "$1" | grep -qx "$id" || return 0
    xdotool windowfocus --sync "$id" key "$2" 2>/dev/null
    sleep 0.5
    window_ids "$1" | grep -qx "$id" || return 0
  done
  fail "the box \"$1\" did not take $2"
}

# geometry ID: "WIDTHxHEIGHT+X+Y" of a window, from the server.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h "+" x "+" y }'
}

# cursor_hidden ID: true when the cursor over the window is hidden, as in fullscreen.
cursor_hidden() {
  xdotool mousemove --window "$1" 320 240
  sleep 0.2
  "$X_PROBE" cursor-hidden
}

# close_request ID: the window manager's close request (close box, Alt+F4).
close_request() {
  "$X_PROBE" close "$1"
}

# wait_startups N: waits (up to 15 s) until the start-up has run N times; each run first
# tries data/load.jpg, which the empty working folder lacks.
wait_startups() {
  local i
  for i in $(seq 150); do
    [ "$(grep -c 'data/load\.jpg' "$work/demo.log")" -ge "$1" ] && return 0
    kill -0 "$demo_pid" 2>/dev/null || fail "the program ended before start-up $1"
    sleep 0.1
  done
  fail "start-up $1 did not run"
}

# tap ID KEY: a key held as a person holds it, long enough that the program sees it down in
# a frame even when a frame is slow (a busy machine).
# xdotool sends it through XTEST when the window has the focus, so the server holds the key
# down; the release goes to the server whatever window has the focus by then (F1 rebuilds
# the window, and a key still held when the new window takes the focus would count again).
tap() {
  xdotool keydown --window "$1" "$2"
  sleep 0.6
  xdotool keyup "$2"
  sleep 0.2
}

# quick_tap ID KEY: a press and its release within a millisecond, both usually taken by the
# program between two frames.
quick_tap() {
  xdotool key --delay 0 --window "$1" "$2"
}

# ticks: the times of the sync log's tick lines, one a line.
ticks() {
  [ -f "$work/show/sync.log" ] || fail "no sync.log was written"
  sed -n 's/^Tick: [0-9]*: \([0-9.]*\) seconds\.$/\1/p' "$work/show/sync.log"
}
