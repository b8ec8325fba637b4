#!/usr/bin/env bash
# The music plays from the working folder's MP3 (written to a file by SDL's disk audio
# driver at the pace of real playback); closing the window stops it and the program ends
# with status 0, after which the audio output no longer grows.
. "$(dirname "$0")/lib.sh"

mkdir -p "$work/show"
sox -n -r 44100 -c 2 "$work/tone.wav" synth 60 sine 440 vol 0.5 || fail "sox could not make the tone"
lame --quiet -b 192 "$work/tone.wav" "$work/show/Brem4-192.mp3" || fail "lame could not encode the tone"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"

start_xvfb 1024x768
start_demo --windowed
id=$(wait_window "Qorvel demo") || exit 1
sleep 2
before=$(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0)
[ "$before" -gt 44100 ] || fail "no music is being played ($before bytes of audio)"
sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/audio.raw" -n stat 2>&1 |
  awk '/RMS +amplitude/ { exit !($3 > 0.1) }' || fail "the audio written is silent"

close_request "$id" || fail "could not send the close request"
wait_demo_exit
[ "$demo_status" = 0 ] || fail "exit status $demo_status after closing the window"
after=$(stat -c %s "$work/audio.raw")
sleep 1
[ "$(stat -c %s "$work/audio.raw")" = "$after" ] || fail "the audio output still grows"
echo "ok: music played ($after bytes), closing stopped it, status 0"
