#!/usr/bin/env bash
# The capture's progress on a terminal 60 columns wide (a pseudo-terminal from script(1)):
# one line rewritten in place that never reaches the last column, the run-up to --from shown
# as its own phase before the frames written, each phase's share never going back, frames
# counted as written of to write, and only the capture's last words on a new line.
# Arguments: the qorvel-demo program and the show folder (pictures and soundtrack).
. "$(dirname "$0")/lib.sh" "$1"
SHOW=$2
LIMIT=120
COLUMNS_WIDE=60
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset COLUMNS

command=$(printf 'stty cols %d; exec %q --capture %q --fps 25 --from 165 --to 168' \
  "$COLUMNS_WIDE" "$DEMO" "$work/greets.mp4")
spawn "$SHOW" "$work/terminal" script -qec "$command" /dev/null
reap "$spawned_pid"
[ "$reaped_status" = 0 ] || fail "capture on a terminal: status $reaped_status"
[ -f "$work/greets.mp4" ] || fail "capture on a terminal: no video"

# The terminal's own line ends are \r\n; each \r starts the line afresh.
newlines=$(tr -cd '\n' <"$work/terminal" | wc -c)
[ "$newlines" -le 3 ] || fail "$newlines lines, where the progress should stay on one"
tr '\r' '\n' <"$work/terminal" | sed 's/\x1b\[K//g' | grep . >"$work/updates"
grep -q '^capture: wrote 75 frames ' "$work/updates" || fail "no last line saying what was written"
grep -v '^capture: wrote ' "$work/updates" >"$work/progress"
[ -s "$work/progress" ] || fail "no progress shown"

awk -v width="$COLUMNS_WIDE" '
  length($0) >= width { print "a line of " length($0) " characters: " $0; bad = 1 }
  /seeking/ { if (writing) { print "the run-up shown after the frames written"; bad = 1 } seeking++ }
  /writing/ { writing++ }
  match($0, /[0-9]+%/) {
    p = substr($0, RSTART, RLENGTH - 1) + 0
    phase = /seeking/ ? "seeking" : "writing"
    if (phase in last && p < last[phase]) { print phase " went back from " last[phase] "% to " p "%"; bad = 1 }
    last[phase] = p
  }
  match($0, /frame [0-9]+\/[0-9]+/) {
    split(substr($0, RSTART + 6, RLENGTH - 6), f, "/")
    if (f[2] != 75 || f[1] > 75) { print "frame counter " f[1] "/" f[2] " of 75 frames to write"; bad = 1 }
    counter = f[1] "/" f[2]
  }
  END {
    if (!seeking || !writing) { print "phases shown: seeking " seeking + 0 ", writing " writing + 0; bad = 1 }
    if (counter != "75/75") { print "the last counter is " counter; bad = 1 }
    exit bad
  }' "$work/progress" >"$work/problems" || fail "$(cat "$work/problems")"
echo "ok: $(wc -l <"$work/progress") updates on one line; last: $(tail -n 1 "$work/progress")"
echo "capture_terminal: all checks passed"
