#!/usr/bin/env bash
# Two captures to one path at once (a user who started the same command twice), at several
# staggers: each writes a temporary file of its own; without --overwrite exactly one ends with
# status 0 and leaves a whole, playable file, the other says so in one line with status 2 and
# leaves no temporary file that its line does not name; with --overwrite both may succeed and
# the file is whole whichever came last. PNG frames into one folder likewise.
# Arguments: the qorvel-demo program and the show folder (pictures and soundtrack).
. "$(dirname "$0")/lib.sh" "$1"
SHOW=$2
LIMIT=120
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# A short range after a run-up: each capture takes a few seconds, long enough to overlap.
RANGE=(--fps 30 --from 100 --to 104)
RANGE_FRAMES=120
line_1=
line_2=

fail() {
  echo "FAIL: $*" >&2
  local n
  for n in 1 2; do
    [ -f "$work/err_$n" ] && { echo "--- capture $n:" >&2; tr '\r' '\n' <"$work/err_$n" | tail -n 4 >&2; }
  done
  exit 1
}

# race STAGGER TARGET ARGS...: two captures into TARGET, the second STAGGER seconds after the
# first; sets status_1 and status_2, and line_1 and line_2 to their last words.
race() {
  local stagger=$1 target=$2 first n
  shift 2
  spawn "$SHOW" "$work/err_1" "$DEMO" --capture "$target" "$@"
  first=$spawned_pid
  sleep "$stagger"
  spawn "$SHOW" "$work/err_2" "$DEMO" --capture "$target" "$@"
  reap "$spawned_pid"
  status_2=$reaped_status
  reap "$first"
  status_1=$reaped_status
  for n in 1 2; do
    # Progress lines aside, a capture says one thing: what it wrote, or why not.
    mapfile -t lines < <(tr '\r' '\n' <"$work/err_$n" |
      grep -Ev '^capture: ([0-9]+% \(frame [0-9]+ of |seeking to [0-9.]+ s, [0-9]+% )' | grep .)
    [ "${#lines[@]}" = 1 ] || fail "capture $n: ${#lines[@]} lines, not one"
    printf -v "line_$n" '%s' "${lines[0]}"
  done
}

# whole_video FILE: FILE holds every frame of the range and decodes without an error.
whole_video() {
  local frames errors
  frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
    -of default=noprint_wrappers=1:nokey=1 "$1")
  errors=$(ffmpeg -v error -nostdin -i "$1" -f null - 2>&1)
  [ "$frames" = "$RANGE_FRAMES" ] && [ -z "$errors" ]
}

# leftovers_named FOLDER CASE: every temporary file in FOLDER is named by a capture's line.
leftovers_named() {
  local left
  for left in "$1"/*.partial; do
    [ -e "$left" ] || continue
    [[ "$line_1 $line_2" == *"$left"* ]] || fail "$2: $(basename "$left") is left and no line names it"
  done
}

# --- A video, without --overwrite ---
for stagger in 0 0.5 1.5; do
  case="same video, ${stagger} s apart"
  rm -rf "$work/video"
  mkdir "$work/video"
  race "$stagger" "$work/video/same.mp4" "${RANGE[@]}"
  [ "$status_1 $status_2" = "0 2" ] || [ "$status_1 $status_2" = "2 0" ] ||
    fail "$case: statuses $status_1 and $status_2, not one 0 and one 2"
  whole_video "$work/video/same.mp4" || fail "$case: the file is not a whole video"
  loser=$([ "$status_1" = 2 ] && echo "$line_1" || echo "$line_2")
  # The second may also start after the first has finished (a fast machine), and refuse.
  [[ $loser =~ ^capture:\ .*/same\.mp4\ (appeared\ while\ this\ capture\ ran|exists) ]] ||
    fail "$case: the capture that lost does not say why"
  leftovers_named "$work/video" "$case"
  # Nothing the user waited for is lost: the video named is whole too.
  for kept in "$work/video/"*.partial; do
    [ -e "$kept" ] || continue
    whole_video "$kept" || fail "$case: $(basename "$kept") is named but is not a whole video"
  done
  echo "ok: $case: statuses $status_1 and $status_2; $loser"
done

# --- A video with --overwrite: both may end well, and the file is whole ---
rm -rf "$work/video"
mkdir "$work/video"
race 0.5 "$work/video/same.mp4" "${RANGE[@]}" --overwrite
[ "$status_1 $status_2" = "0 0" ] || fail "--overwrite: statuses $status_1 and $status_2"
whole_video "$work/video/same.mp4" || fail "--overwrite: the file is not a whole video"
[ -z "$(find "$work/video" -name '*.partial')" ] || fail "--overwrite: left $(ls "$work/video")"
echo "ok: same video with --overwrite: both wrote, the file is whole"

# --- PNG frames into one folder ---
race 0 "$work/frames/" --fps 10 --from 100 --to 102
[ "$status_1" = 0 ] && [ "$status_2" = 0 ] && fail "same frames: both captures ended with 0"
for status in "$status_1" "$status_2"; do
  [ "$status" = 0 ] || [ "$status" = 2 ] || fail "same frames: status $status"
done
[[ "$line_1 $line_2" == *"appeared while this capture ran"* ]] || fail "same frames: no line says why"
leftovers_named "$work/frames" "same frames"
for frame in "$work/frames/"frame_*.png; do
  [ -z "$(ffmpeg -v error -nostdin -i "$frame" -f null - 2>&1)" ] || fail "same frames: $frame does not decode"
done
echo "ok: same frames: statuses $status_1 and $status_2"
echo "capture_race: all checks passed"
