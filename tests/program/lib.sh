# Shared by the whole-program tests: a private Xvfb, the demo started from an empty
# working folder, finding windows (message boxes included) and answering them.
# Every process started here runs under `timeout -s KILL` and is killed with SIGKILL on
# exit, since a program blocked in a message box ignores SIGTERM.
set -u

DEMO=$1             # path of qorvel-demo
X_PROBE=$2          # path of qorvel_x_probe
LIMIT=50            # seconds any started process may live
work=$(mktemp -d /tmp/qorvel-program-test.XXXXXX)
xvfb_pid=
demo_pid=

cleanup() {
  # timeout leads its own process group: killing the group also ends the program and the
  # helper process it shows a message box from.
  [ -n "$demo_pid" ] && { kill -KILL -- -"$demo_pid" 2>/dev/null; kill -KILL "$demo_pid" 2>/dev/null; }
  [ -n "$xvfb_pid" ] && kill -KILL "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# fail MESSAGE: ends the test. Inside $(...) it ends only that subshell, so every
# command substitution of a helper that can fail is followed by `|| exit 1`.
fail() {
  echo "FAIL: $*" >&2
  if [ -f "$work/demo.log" ]; then
    echo "--- program output:" >&2
    grep -v '^ALSA lib' "$work/demo.log" | tail -n 20 >&2
  fi
  exit 1
}

# start_xvfb WIDTHxHEIGHT: a private X server on a free display; sets DISPLAY.
start_xvfb() {
  local fifo="$work/displayfd"
  mkfifo "$fifo"
  # -r: no auto-repeat, so a key held down by tap stays one key-down however long it is held.
  # xvfb_pid is the server's own pid, written by the shell that becomes the server: $! is
  # timeout's, and killing timeout leaves its child running.
  rm -f "$work/xvfb.pid"
  timeout -s KILL "$LIMIT" sh -c 'echo $$ >"$0" && exec Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -r' \
    "$work/xvfb.pid" "$1" 3>"$fifo" >"$work/xvfb.log" 2>&1 &
  disown $!
  local number=
  read -r -t 10 number <"$fifo"
  xvfb_pid=$(cat "$work/xvfb.pid" 2>/dev/null)
  [ -n "$number" ] || fail "Xvfb did not start"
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

# start_demo ARGS...: runs the program in the background from the empty working folder.
# --data keeps it there: without it, the show's installed content would be used.
start_demo() {
  mkdir -p "$work/show"
  (cd "$work/show" && exec timeout -s KILL "$LIMIT" "$DEMO" --data . "$@") >"$work/demo.log" 2>&1 &
  demo_pid=$!
}

# wait_demo_exit: waits (up to 10 s) for the program to end and sets demo_status to its
# exit status. Not inside $(...): only this shell can wait for its own child.
wait_demo_exit() {
  local i
  for i in $(seq 100); do
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$demo_pid" 2>/dev/null && fail "the program did not end"
  demo_status=0
  wait "$demo_pid" || demo_status=$?
  demo_pid=
}

# window_ids NAME: ids of the top-level windows named exactly NAME, message boxes included.
window_ids() {
  xwininfo -root -tree 2>/dev/null | grep -F " \"$1\": " | awk '{ print $1 }'
}

# wait_window NAME [OLD_ID]: waits (up to 15 s) for a window named NAME other than OLD_ID
# and prints its id.
wait_window() {
  local i id
  for i in $(seq 150); do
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
# while that same box is still there.
answer() {
  local id i
  id=$(wait_window "$1") || exit 1
  for i in $(seq 20); do
    sleep 0.3
    xdotool key --window "$id" "$2" 2>/dev/null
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

# tap ID KEY: a key held long enough that the program sees it down in a frame even when a
# frame is slow (a busy machine); a key-down and key-up taken in one drain count for nothing.
# xdotool sends it through XTEST when the window has the focus, so the server holds the key
# down; the release goes to the server whatever window has the focus by then (F1 rebuilds
# the window, and a key still held when the new window takes the focus would count again).
tap() {
  xdotool keydown --window "$1" "$2"
  sleep 0.6
  xdotool keyup "$2"
  sleep 0.2
}

# ticks: the times of the sync log's tick lines, one a line.
ticks() {
  [ -f "$work/show/sync.log" ] || fail "no sync.log was written"
  sed -n 's/^Tick: [0-9]*: \([0-9.]*\) seconds\.$/\1/p' "$work/show/sync.log"
}
