#!/usr/bin/env bash
# The show on a 1920x1080 screen, with the show's own content: --desktop covers the screen
# with the 4:3 picture centred between black bars; F1 goes to a 640x480 window and back; a
# window resized to 1280x960 keeps the whole picture through the blurred scroll plane
# (50.77 s to 63.27 s of show time).
# Arguments: qorvel-demo, qorvel_x_probe, the show folder (pictures and soundtrack).
. "$(dirname "$0")/lib.sh"
SHOW=$3
LIMIT=120

# Runs from a working folder that holds the show's content, so the picture is the show's.
mkdir -p "$work/show"
ln -s "$SHOW/data" "$work/show/data"

# screenshot WxH+X+Y NAME: the screen's pixels in that rectangle as raw RGB, in $work/NAME.
screenshot() {
  local size=${1%%+*} offset=${1#*+}
  ffmpeg -loglevel error -nostdin -y -f x11grab -video_size "$size" -i "$DISPLAY+${offset/+/,}" \
    -frames:v 1 -f rawvideo -pix_fmt rgb24 "$work/$2" || fail "no screenshot of $1"
}

# columns NAME WIDTH HEIGHT FROM TO: the brightest channel value in columns FROM..TO-1.
brightest() {
  python3 - "$work/$1" "$2" "$3" "$4" "$5" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
w, h, a, b = (int(v) for v in sys.argv[2:6])
print(max(max(data[(y * w + a) * 3:(y * w + b) * 3]) for y in range(h)))
PY
}

# lit_share NAME WIDTH HEIGHT X0 Y0 X1 Y1: the share of pixels in that box that are not black.
lit_share() {
  python3 - "$work/$1" "$2" "$3" "$4" "$5" "$6" "$7" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
w, h, x0, y0, x1, y1 = (int(v) for v in sys.argv[2:8])
lit = sum(1 for y in range(y0, y1, 2) for x in range(x0, x1, 2) if max(data[(y * w + x) * 3:(y * w + x) * 3 + 3]) > 4)
print("%.3f" % (lit / (((x1 - x0 + 1) // 2) * ((y1 - y0 + 1) // 2))))
PY
}

start_xvfb 1920x1080

# --- Desktop fullscreen: the whole screen, no mode change, the picture centred ---
start_demo --desktop
id=$(wait_window "Qorvel demo") || exit 1
[ "$(geometry "$id")" = "1920x1080+0+0" ] || fail "desktop fullscreen geometry $(geometry "$id")"
cursor_hidden "$id" || fail "the cursor shows in desktop fullscreen"
sleep 5
screenshot 1920x1080+0+0 desktop.rgb
[ "$(brightest desktop.rgb 1920 1080 0 240)" = 0 ] || fail "the left bar is not black"
[ "$(brightest desktop.rgb 1920 1080 1680 1920)" = 0 ] || fail "the right bar is not black"
# The landscape, still dark this early, reaches the picture's left and right edges.
left=$(lit_share desktop.rgb 1920 1080 240 540 480 1080)
right=$(lit_share desktop.rgb 1920 1080 1440 540 1680 1080)
awk -v l="$left" -v r="$right" 'BEGIN { exit !(l > 0.1 && r > 0.1) }' ||
  fail "the landscape does not fill the picture between the bars ($left and $right lit)"
echo "ok: desktop fullscreen 1920x1080, bars black, landscape across the picture ($left, $right lit)"

# --- F1: a 640x480 window, then desktop fullscreen again ---
tap "$id" F1
second=$(wait_window "Qorvel demo" "$id") || exit 1
[ "$(geometry "$second")" = "640x480+0+0" ] || fail "F1 to a window: geometry $(geometry "$second")"
tap "$second" F1
third=$(wait_window "Qorvel demo" "$second") || exit 1
[ "$(geometry "$third")" = "1920x1080+0+0" ] || fail "F1 back: geometry $(geometry "$third")"
echo "ok: F1 from desktop fullscreen to a window and back"
tap "$third" Escape
wait_demo_exit
[ "$demo_status" = 0 ] || fail "exit status $demo_status after Escape"

# --- A window resized to 1280x960 through the blurred scroll plane ---
# Half a second of show time a frame and six frames a second, which any machine keeps up
# with: the show runs at three times real time and the blur lasts from 17 s to 21 s after
# the start. Each screenshot is followed by a space tap, whose tick in sync.log tells when
# the screenshot was taken; those taken inside the blur are checked.
start_demo --windowed --fps 2 --max-fps 6
id=$(wait_window "Qorvel demo") || exit 1
xdotool windowsize "$id" 1280 960
sleep 17.5
[ "$(geometry "$id")" = "1280x960+0+0" ] || fail "resized window geometry $(geometry "$id")"
for shot in 1 2 3; do
  screenshot 1280x960+0+0 "resized$shot.rgb"
  tap "$id" space
done
tap "$id" Escape
wait_demo_exit
mapfile -t t < <(ticks)
checked=0
for shot in $(seq "${#t[@]}"); do
  # A tick comes at most three seconds of show time after its screenshot.
  awk -v t="${t[$((shot - 1))]}" 'BEGIN { exit !(t > 53.77 && t < 63.27) }' || continue
  # The old fault put the frame into the lower-left 640x480 corner; the whole window is lit now.
  for box in "0 0 640 480" "640 0 1280 480" "0 480 640 960" "640 480 1280 960"; do
    # shellcheck disable=SC2086
    share=$(lit_share "resized$shot.rgb" 1280 960 $box)
    awk -v s="$share" 'BEGIN { exit !(s > 0.9) }' ||
      fail "quarter $box of the resized window is dark at ${t[$((shot - 1))]} s ($share lit)"
  done
  checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || fail "no screenshot fell inside the blur (ticks ${t[*]})"
echo "ok: window resized to 1280x960 stays whole through the blur ($checked screenshots)"
