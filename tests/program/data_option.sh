#!/usr/bin/env bash
# --data names the content folder. A folder without content gives the checker and silence
# with the usual stderr lines; one that does not exist (or a file) ends the program before
# anything starts, with one line and status 2; one with content is used from anywhere.
# Throughout, --capture's relative path lands in the folder the program was started in.
# Headless captures; arguments: the qorvel-demo program and the show folder.
set -u
DEMO=$1
SHOW=$2
LIMIT=60            # seconds any capture may run
work=$(mktemp -d /tmp/qorvel-data-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/err" ] && { echo "--- program output:" >&2; tr '\r' '\n' <"$work/err" | grep . | tail -n 8 >&2; }
  exit 1
}

# run FOLDER ARGS...: the program started from FOLDER; sets status, stderr in $work/err.
run() {
  local folder=$1
  shift
  status=0
  (cd "$folder" && exec timeout -s KILL "$LIMIT" "$DEMO" "$@") 2>"$work/err" >/dev/null || status=$?
}

mkdir "$work/start" "$work/empty" "$work/reference"
touch "$work/a_file"

# --- A folder that cannot be entered ---
for data in "$work/missing" ../missing "$work/a_file"; do
  run "$work/start" --data "$data" --capture out.mp4 --to 1
  [ "$status" = 2 ] || fail "--data $data: status $status, not 2"
  [ "$(tr '\r' '\n' <"$work/err" | grep -c .)" = 1 ] || fail "--data $data: not one line on stderr"
  grep -q "^qorvel-demo: cannot use $data as the content folder: " "$work/err" || fail "--data $data: $(cat "$work/err")"
  [ -z "$(ls -A "$work/start")" ] || fail "--data $data: left $(ls -A "$work/start")"
done
echo "ok: a missing folder or a file after --data: one line, status 2"

# --- A folder without content: the checker, every picture named, and a silent video ---
run "$work/start" --data ../empty --capture out.mp4 --fps 10 --to 0.5
[ "$status" = 0 ] || fail "--data without content: status $status"
[ "$(grep -c '^textures: cannot read data/' "$work/err")" = 29 ] || fail "--data without content: not 29 missing pictures"
grep -q '^capture: no Brem4-192.mp3 in this folder' "$work/err" || fail "--data without content: no line for the music"
[ -f "$work/start/out.mp4" ] || fail "--data without content: no out.mp4 where the program started"
[ "$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$work/start/out.mp4" | paste -sd ' ')" = video ] ||
  fail "--data without content: the video has sound"
[ -z "$(ls -A "$work/empty")" ] || fail "--data without content: the content folder got $(ls -A "$work/empty")"
echo "ok: --data without content: the checker, 29 pictures named, a silent video in the starting folder"

# --- A folder with content, named from elsewhere: the show's own frames ---
run "$work/start" --data "$SHOW" --capture frames/ --fps 10 --from 1 --to 1.5
[ "$status" = 0 ] || fail "--data with content: status $status"
grep -q '^textures: cannot' "$work/err" && fail "--data with content: pictures missing"
[ "$(ls "$work/start/frames" 2>/dev/null | wc -l)" = 5 ] || fail "--data with content: not 5 frames in the starting folder"
# As before --data existed: started in the show folder itself.
run "$SHOW" --capture "$work/reference/" --fps 10 --from 1 --to 1.5
[ "$status" = 0 ] || fail "capture in the show folder: status $status"
for frame in "$work/reference"/*.png; do
  cmp -s "$frame" "$work/start/frames/$(basename "$frame")" ||
    fail "--data with content: $(basename "$frame") differs from the capture in the show folder"
done
echo "ok: --data with content from another folder: the same frames as in the show folder"
