#!/usr/bin/env bash
# F1 pressed COUNT times during a run, through the real loop, with the show's own content:
# first on a 640x480 screen (every fullscreen request granted), then on a 1024x768 screen
# (every fullscreen request refused and "Use Windowed Mode Instead?" answered Yes).
# qorvel_f1_soak prints textures, quadrics, music streams and resident memory and fails
# when one grows past its bound.
# Usage: f1_soak.sh DEMO X_PROBE SOAK [COUNT]   (COUNT defaults to 100)
. "$(dirname "$0")/lib.sh"
SOAK=$3
COUNT=${4:-100}
SHOW=$(dirname "$DEMO")/show
LIMIT=$((60 + COUNT * 6))
export SDL_AUDIODRIVER=dummy
[ -f "$SHOW/Brem4-192.mp3" ] || fail "no show content in $SHOW"

# soak MODE: runs the soak from the show folder; its output goes to soak.log (stdout and
# stderr), shown afterwards.
soak() {
  spawn "$SHOW" "$work/soak.log" "$SOAK" "$COUNT" "$1"
  demo_pid=$spawned_pid
}

# wait_soak: waits for the soak to end; sets status.
wait_soak() {
  reap "$demo_pid"
  status=$reaped_status
  demo_pid=
}

start_xvfb 640x480
start=$SECONDS
soak fullscreen
wait_soak
cat "$work/soak.log"
[ "$status" = 0 ] || fail "granted fullscreen: soak status $status"
echo "f1_soak: granted fullscreen, $COUNT toggles in $((SECONDS - start)) s"
stop_xvfb

start_xvfb 1024x768
start=$SECONDS
soak windowed
# Answers every "Use Windowed Mode Instead?" with Yes while the soak runs; it ends by
# itself once the soak has ended, or with this script.
(
  while [ ! -e "$work/soak.ended" ] && kill -0 $$ 2>/dev/null; do
    for id in $(window_ids "Tesk GL"); do
      sleep 0.2
      xdotool key --window "$id" Return 2>/dev/null && echo "$id" >>"$work/answered"
    done
    sleep 0.1
  done
) &
answerer=$!
wait_soak
touch "$work/soak.ended"
wait "$answerer"
cat "$work/soak.log"
[ "$status" = 0 ] || fail "refused fullscreen: soak status $status"
answered=$(cat "$work/answered" 2>/dev/null | wc -l)
# Every second press asks for fullscreen.
[ "$answered" -ge $((COUNT / 2)) ] || fail "$answered refusals answered for $COUNT toggles"
echo "f1_soak: refused fullscreen answered Yes $answered times, $COUNT toggles in $((SECONDS - start)) s"
