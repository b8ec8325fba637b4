#!/usr/bin/env bash
# The show on a Wayland desktop: Weston (its X11 backend on a private Xvfb, which gives it a
# seat) with XWayland. With SDL's wayland driver the window is opaque however the frame's
# alpha was left (the sky's alpha is 0 before the frame is finished, and a compositor that
# honours alpha showed it white), keys reach the show, the question box goes through zenity
# and fullscreen fills the output; under XWayland the window is as on X11.
# Arguments: qorvel-demo, qorvel_x_probe, the show folder (pictures and soundtrack).
. "$(dirname "$0")/lib.sh"
SHOW=$3
LIMIT=90

mkdir -p "$work/show" "$work/runtime"
chmod 700 "$work/runtime"
ln -s "$SHOW/data" "$work/show/data"
start_xvfb 1024x768
export XDG_RUNTIME_DIR=$work/runtime
spawn "$work" "$work/weston.log" weston --backend=x11-backend.so --use-pixman --xwayland \
  --socket=wayland-qorvel --width=1024 --height=768 --debug
weston_pid=$spawned_pid
for i in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/wayland-qorvel" ] && break
  kill -0 "$weston_pid" 2>/dev/null || fail "weston ended: $(tail -n 3 "$work/weston.log")"
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/wayland-qorvel" ] || fail "weston did not start"
# Weston's own window on the Xvfb: keys typed there go to the Wayland window that has focus.
weston_window=$(wait_window "Weston Compositor - screen0") || exit 1

# screenshot NAME: the compositor's output as raw RGB in $work/NAME.
screenshot() {
  rm -f "$work"/wayland-screenshot-*.png
  (cd "$work" && WAYLAND_DISPLAY=wayland-qorvel timeout 10 weston-screenshooter) || fail "no screenshot"
  ffmpeg -loglevel error -nostdin -y -i "$work"/wayland-screenshot-*.png -f rawvideo -pix_fmt rgb24 \
    "$work/$1" || fail "screenshot unreadable"
}

# white_pixels NAME: pixels of the screenshot that are white in all three channels.
white_pixels() {
  python3 -c 'import sys
d = open(sys.argv[1], "rb").read()
print(sum(1 for i in range(0, len(d), 3) if d[i] > 249 and d[i + 1] > 249 and d[i + 2] > 249))' "$work/$1"
}

# press KEY: KEY held for a moment in Weston's window, as a person types it.
xvfb_display=$DISPLAY
press() {
  DISPLAY=$xvfb_display xdotool keydown --window "$weston_window" "$1"
  sleep 0.4
  DISPLAY=$xvfb_display xdotool keyup "$1"
}

# --- SDL's wayland driver, in a session without X ---
export SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=wayland-qorvel
unset DISPLAY
start_demo --windowed --fps 10
sleep 6
kill -0 "$demo_pid" 2>/dev/null || fail "the show did not start on Wayland"
screenshot wayland.rgb
white=$(white_pixels wayland.rgb)
[ "$white" -lt 2000 ] || fail "the sky shows through the window ($white white pixels)"
press Escape
wait_demo_exit
[ "$demo_status" = 0 ] || fail "Escape on Wayland: exit status $demo_status"
echo "ok: wayland driver: an opaque window ($white white pixels), Escape ends it"

# The question goes through zenity. A box closed without an answer leaves fullscreen on
# (as "FullScreen?" does wherever it cannot be answered): SDL's emulated 640x480 mode on
# Wayland fills the output, scaled.
start_demo --fps 10
for i in $(seq 100); do
  ps -o args= --ppid "$demo_pid" | grep -q '^zenity --question.*--title FullScreen?' && break
  sleep 0.1
done
ps -o args= --ppid "$demo_pid" | grep -q '^zenity --question.*--title FullScreen?' || fail "no zenity question"
sleep 2
screenshot question.rgb
light=$(python3 -c 'import sys
d = open(sys.argv[1], "rb").read()
print(sum(1 for i in range(0, len(d), 3) if min(d[i:i + 3]) > 235))' "$work/question.rgb")
# The box's light face over the darker patterned desktop.
[ "$light" -gt 10000 ] || fail "no question box on the screen ($light light pixels)"
kill -TERM "$(ps -o pid= --ppid "$demo_pid" | head -n 1)"
sleep 5
kill -0 "$demo_pid" 2>/dev/null || fail "the show did not go on after the box"
screenshot fullscreen.rgb
# Weston's desktop (its grey pattern and its panel) is hidden behind the show.
desktop=$(python3 -c 'import sys
d = open(sys.argv[1], "rb").read()
print(sum(1 for i in range(0, len(d), 3) if 96 < d[i] < 176 and abs(d[i] - d[i + 1]) < 8 and abs(d[i] - d[i + 2]) < 12))' "$work/fullscreen.rgb")
[ "$desktop" -lt 5000 ] || fail "fullscreen on Wayland leaves the desktop in sight ($desktop pixels)"
kill -TERM "$demo_pid"
wait_demo_exit
[ "$demo_status" = 0 ] || fail "SIGTERM in fullscreen on Wayland: exit status $demo_status"
echo "ok: wayland driver: \"FullScreen?\" asked through zenity; fullscreen fills the output"

# --- XWayland: as on X11 ---
xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | tail -n 1)
[ -n "$xwayland" ] || fail "weston gave no XWayland display"
export SDL_VIDEODRIVER=x11 DISPLAY=$xwayland
unset WAYLAND_DISPLAY
start_demo --windowed
id=$(wait_window "Qorvel demo") || exit 1
[ "$(geometry "$id" | cut -d+ -f1)" = 640x480 ] || fail "XWayland window size $(geometry "$id")"
sleep 1
close_request "$id"
wait_demo_exit
[ "$demo_status" = 0 ] || fail "closed under XWayland: exit status $demo_status"
echo "ok: XWayland: a 640x480 window, closed by the window manager's request"
