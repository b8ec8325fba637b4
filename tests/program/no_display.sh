#!/usr/bin/env bash
# Failures to start, as a new user meets them: no display at all, a display that does not
# answer, a Wayland compositor that is not there; then, with a display, an X server without
# GL (GLX) and SDL's dummy video driver (no GL, and no box can be shown). Each ends within a
# few seconds with status 3. Without a display the whole output is one line naming the
# cause; on the server without GL the box "ERROR" is shown, and once answered the program
# ends.
. "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
LIMIT=30
HINT="use --capture FILE to render without one"

# start_with VARIABLES OPTIONS: the program with only VARIABLES ('-' for none) of the
# display variables set.
start_with() {
  local variables=()
  [ "$1" = - ] || variables=("$1")
  mkdir -p "$work/show"
  # shellcheck disable=SC2086
  spawn "$work/show" "$work/demo.log" env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    "${variables[@]}" "$DEMO" $2
  demo_pid=$spawned_pid
}

# Columns: variables for the program | options | the one line expected.
# Display :9999 is never given out by Xvfb -displayfd here (it starts from :0).
while IFS='|' read -r variables options expected; do
  start_with "$variables" "$options"
  wait_demo_exit 10
  [ "$demo_status" = 3 ] || fail "$variables $options: exit status $demo_status, not 3"
  [ "$(wc -l <"$work/demo.log")" = 1 ] && [ "$(cat "$work/demo.log")" = "$expected" ] ||
    fail "$variables $options: the output is not the one line '$expected'"
  echo "ok: $variables $options: status 3, '$expected'"
done <<EOF
-|--windowed|window: no display: DISPLAY is not set; $HINT
-||window: no display: DISPLAY is not set; $HINT
-|--fullscreen|window: no display: DISPLAY is not set; $HINT
SDL_VIDEODRIVER=x11|--windowed|window: no display: DISPLAY is not set; $HINT
DISPLAY=:9999||window: no display: cannot open display :9999; $HINT
WAYLAND_DISPLAY=qorvel-no-compositor|--windowed|window: no display: no Wayland compositor at WAYLAND_DISPLAY=qorvel-no-compositor and DISPLAY is not set; $HINT
EOF

# A display without GL: the window cannot be made; the box says so.
start_xvfb 1024x768 -extension GLX
start_demo --windowed
answer "ERROR" Return || exit 1
wait_demo_exit 10
[ "$demo_status" = 3 ] || fail "no GLX: exit status $demo_status, not 3"
grep -q 'data/load\.jpg' "$work/demo.log" && fail "no GLX: the start-up ran"
echo "ok: an X server without GLX: the box \"ERROR\" was shown and answered, status 3"

# SDL's dummy driver: no GL and no box (SDL shows none while it runs); the box's text is the
# one line.
start_with SDL_VIDEODRIVER=dummy "--windowed"
wait_demo_exit 10
[ "$demo_status" = 3 ] || fail "dummy driver: exit status $demo_status, not 3"
[ "$(cat "$work/demo.log")" = "window: ERROR: Window Creation Error." ] ||
  fail "dummy driver: the output is not the box's text alone"
echo "ok: SDL's dummy video driver: 'window: ERROR: Window Creation Error.', status 3"
