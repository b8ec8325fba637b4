#!/usr/bin/env bash
# The whole show over malformed content: the corpus of make_bad_input.sh (made from the
# show's own pictures and soundtrack) fills the 29 picture files and the soundtrack of a
# show folder, a different share on each run. Every run must reach the show's end (status
# 1) without a crash or a hang, with one "textures: cannot" line for each refused picture.
# Usage: bad_input_show.sh DEMO X_PROBE [RUNS] [FPS]   (defaults: one run per soundtrack, 5)
. "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
SHOW=$(dirname "$DEMO")/show
FPS=${4:-5}
LIMIT=600
[ -f "$SHOW/Brem4-192.mp3" ] || fail "no show content in $SHOW"
bash "$(dirname "$0")/../bad_input/make_bad_input.sh" "$SHOW/data/intro/zeziv.jpg" \
  "$SHOW/Brem4-192.mp3" "$work/corpus" || fail "the corpus was not made"
mapfile -t pictures < <(cd "$work/corpus/jpeg" && ls)
# Soundtracks that once broke the mixer first, so that short runs take them.
first_tracks="ok-tag-frame-too-long-then-music.mp3 bad-tag-frame-too-long-alone.mp3"
mapfile -t tracks < <(printf '%s\n' $first_tracks; cd "$work/corpus/mp3" && ls | grep -vxF "${first_tracks// /$'\n'}")
RUNS=${3:-${#tracks[@]}}
mapfile -t slots < <(cd "$SHOW" && find data -name '*.jpg' | sort)
[ "${#slots[@]}" = 29 ] || fail "${#slots[@]} pictures in $SHOW, expected 29"

start_xvfb 1024x768
total_refused=0
used=0
for run in $(seq 0 $((RUNS - 1))); do
  rm -rf "$work/show"
  mkdir -p "$work/show"
  bad=0
  for i in "${!slots[@]}"; do
    picture=${pictures[$(((run * 29 + i) % ${#pictures[@]}))]}
    mkdir -p "$work/show/$(dirname "${slots[$i]}")"
    cp -r "$work/corpus/jpeg/$picture" "$work/show/${slots[$i]}"
    case $picture in bad-*) bad=$((bad + 1)) ;; esac
  done
  used=$((used + 29))
  track=${tracks[$((run % ${#tracks[@]}))]}
  cp -r "$work/corpus/mp3/$track" "$work/show/Brem4-192.mp3"
  start=$SECONDS
  start_demo --windowed --fps "$FPS"
  for i in $(seq $((LIMIT * 10))); do
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
  done
  wait_demo_exit
  [ "$demo_status" = 1 ] || fail "run $run ($track): exit status $demo_status, not the show's end"
  refused=$(grep -c '^textures: cannot' "$work/demo.log")
  [ "$refused" -ge "$bad" ] || fail "run $run: $refused pictures refused, $bad were bad"
  [ -z "$(window_ids "Qorvel demo")" ] || fail "run $run: a window is left"
  total_refused=$((total_refused + refused))
  echo "run $run: soundtrack $track, $refused of 29 pictures refused ($bad bad), show ended in $((SECONDS - start)) s"
done
echo "ok: $RUNS runs at --fps $FPS over ${#pictures[@]} pictures (used $used times) and ${#tracks[@]} soundtracks; $total_refused pictures refused"
