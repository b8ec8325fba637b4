#!/usr/bin/env bash
# The watching keys, held as a person holds them: P pauses (the title says so, sync ticks
# stand still, even a quick tap of space counts, the picture stays on screen and comes back
# after the window was unmapped and mapped again), Pause resumes without counting the pause,
# Right and Left move the show 10 s forward and back, Home goes back to 0, M mutes and
# unmutes; Escape still ends with status 0.
. "$(dirname "$0")/lib.sh"
LIMIT=90

start_xvfb 640x480
start_demo --windowed --max-fps 60
id=$(wait_window "Qorvel demo") || exit 1

# grab FILE: the screen's pixels, raw.
grab() {
  ffmpeg -nostdin -v error -y -f x11grab -draw_mouse 0 -video_size 640x480 -i "$DISPLAY" \
    -frames:v 1 -f rawvideo -pix_fmt rgb24 "$1" || fail "no screenshot"
}
name() { xdotool getwindowname "$id"; }

sleep 1
tap "$id" space                                  # tick 0
tap "$id" p
[ "$(name)" = "Qorvel demo (paused)" ] || fail "title while paused: '$(name)'"
tap "$id" space                                  # tick 1
sleep 1
quick_tap "$id" space                            # tick 2: the clock stood still; a latched
sleep 0.5                                        # key counts however short, paused too
grab "$work/before.rgb"
xdotool windowunmap "$id"
sleep 0.5
xdotool windowmap "$id"
sleep 0.8
grab "$work/after.rgb"
cmp -s "$work/before.rgb" "$work/after.rgb" || fail "the paused picture did not come back after the window was mapped again"
[ "$(tr -d '\0' <"$work/after.rgb" | head -c 1 | wc -c)" = 1 ] || fail "the paused picture is black"
tap "$id" m
tap "$id" m
tap "$id" Pause
[ "$(name)" = "Qorvel demo" ] || fail "title after Pause: '$(name)'"
tap "$id" space                                  # tick 3
tap "$id" Right
tap "$id" space                                  # tick 4: 10 s later
tap "$id" Left
tap "$id" space                                  # tick 5: 10 s back again
tap "$id" Home
tap "$id" space                                  # tick 6: near the start
tap "$id" Escape
wait_demo_exit 20
[ "$demo_status" = 0 ] || fail "exit status $demo_status after Escape"

mapfile -t t < <(ticks)
[ "${#t[@]}" = 7 ] || fail "${#t[@]} ticks in sync.log, expected 7: ${t[*]}"
# A tap lasts 0.8 s; the upper bounds allow a slow machine.
awk -v a="${t[0]}" -v b="${t[1]}" -v c="${t[2]}" -v d="${t[3]}" -v e="${t[4]}" -v f="${t[5]}" -v g="${t[6]}" 'BEGIN {
  exit !(b > a && b - a < 3 && c == b && d > c && d - c < 3 && e - d >= 10 && e - d < 14 &&
         f < e - 7 && f > e - 10 && g < 3) }' || fail "ticks ${t[*]}"
echo "ok: ticks ${t[*]}: paused, resumed, forward, back, home"
