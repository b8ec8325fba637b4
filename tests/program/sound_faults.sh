#!/usr/bin/env bash
# Sound from outside the program. No usable sound device (no sound card for ALSA, no sound
# server, a driver that does not exist): the show plays silently with one line from the
# program, none from alsa-lib, however often F1 rebuilds the window. A sound device that
# goes away during the show (SDL's disk driver writing into a FIFO whose reader leaves after
# 3 s of sound): one line, and the pictures go on, on the same clock.
. "$(dirname "$0")/lib.sh"
LIMIT=60

mkdir -p "$work/show"
sox -n -r 44100 -c 2 "$work/tone.wav" synth 60 sine 440 vol 0.5 || fail "sox could not make the tone"
lame --quiet -b 192 "$work/tone.wav" "$work/show/Brem4-192.mp3" || fail "lame could not encode the tone"
# 640x480: the fullscreen mode exists, so F1 rebuilds the window without asking.
start_xvfb 640x480

# count PATTERN: lines of the program's output matching PATTERN.
count() {
  grep -c "$1" "$work/demo.log"
}

# music_lines: the music's lines (the sync log's line has a prefix of its own).
music_lines() {
  grep -c '^music: ' "$work/demo.log"
}

# --- No sound device: one line in three start-ups ---
# Columns: what is missing | SDL_AUDIODRIVER | one more variable for the program
while IFS='|' read -r what driver extra; do
  export SDL_AUDIODRIVER=$driver
  [ -n "$extra" ] && export "${extra?}"
  start_demo --windowed
  wait_startups 1
  id=$(wait_window "Qorvel demo") || exit 1
  tap "$id" F1
  wait_startups 2
  id=$(wait_window "Qorvel demo" "$id") || exit 1
  tap "$id" F1
  wait_startups 3
  id=$(wait_window "Qorvel demo" "$id") || exit 1
  sleep 0.3
  quick_tap "$id" space
  sleep 0.3
  quick_tap "$id" Escape
  wait_demo_exit
  [ -n "$extra" ] && unset "${extra%%=*}"
  [ "$demo_status" = 0 ] || fail "$what: exit status $demo_status after Escape"
  lines=$(count '^music: no sound device (.*); the show plays silently$')
  [ "$lines" = 1 ] || fail "$what: $lines 'no sound device' lines in three start-ups"
  [ "$(count '^ALSA lib')" = 0 ] || fail "$what: alsa-lib printed $(count '^ALSA lib') lines"
  [ "$(music_lines)" = 1 ] || fail "$what: more than one line from the music"
  mapfile -t t < <(ticks)
  [ "${#t[@]}" = 1 ] || fail "$what: ${#t[@]} ticks, expected 1"
  echo "ok: $what: silent show, one line: $(grep '^music: no sound' "$work/demo.log")"
  rm -f "$work/show/sync.log"
done <<EOF
no sound card (ALSA)|alsa|ALSA_CARD=qorvel_no_such_card
no sound server (PulseAudio)|pulseaudio|PULSE_SERVER=unix:$work/no-sound-server
a driver that does not exist|qorvel_no_such_driver|
EOF

# --- The sound device lost during the show ---
mkfifo "$work/audio.fifo"
# The reader takes 3 s of 44.1 kHz 16-bit stereo and leaves; SDL's next write then fails.
spawn "$work" "$work/reader.out" head -c 529200 "$work/audio.fifo"
reader=$spawned_pid
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.fifo"
start_demo --windowed
wait_startups 1
id=$(wait_window "Qorvel demo") || exit 1
tap "$id" space
reap "$reader"
[ "$(stat -c %s "$work/reader.out")" = 529200 ] || fail "the music did not play before the loss"
for i in $(seq 100); do
  [ "$(count '^music: the sound device was lost; the show goes on silently$')" = 1 ] && break
  kill -0 "$demo_pid" 2>/dev/null || fail "the program ended when the sound device went away"
  sleep 0.1
done
[ "$(count '^music: the sound device was lost')" = 1 ] || fail "no line about the lost sound device"
# Frames keep coming: the picture moves.
sleep 0.5
first=$(xwd -silent -id "$id" | md5sum)
sleep 0.5
[ "$(xwd -silent -id "$id" | md5sum)" != "$first" ] || fail "the picture stands still after the loss"
tap "$id" space
sleep 2
tap "$id" space
# A rebuild does not bring the music back (it would start at 0, out of step with the show).
tap "$id" F1
wait_startups 2
id=$(wait_window "Qorvel demo" "$id") || exit 1
tap "$id" Escape
wait_demo_exit
[ "$demo_status" = 0 ] || fail "sound lost: exit status $demo_status after Escape"
[ "$(music_lines)" = 1 ] || fail "sound lost: more than one line from the music"
mapfile -t t < <(ticks)
[ "${#t[@]}" = 3 ] || fail "sound lost: ${#t[@]} ticks, expected 3"
# Between the last two taps: 2 s of sleep and the 0.8 s of a tap, on a clock the loss did not
# touch (the upper bound allows a slow machine).
awk -v a="${t[0]}" -v b="${t[1]}" -v c="${t[2]}" 'BEGIN { exit !(b > a && c - b >= 2.6 && c - b < 4.5) }' ||
  fail "sound lost: ticks ${t[*]}"
echo "ok: sound device lost after 3 s of music: the show went on, ticks ${t[*]}"
