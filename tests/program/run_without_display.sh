#!/usr/bin/env bash
# script/run on a machine without a display (DISPLAY and WAYLAND_DISPLAY unset) captures the
# show to the build tree's show.mp4. Run twice in a row, both runs succeed: the second
# replaces the first run's video instead of refusing it, and every line names the video by
# an absolute path. The build tree here is a folder of links to the real program and show
# folder, so that the real tree's show.mp4 is left alone.
# Usage: run_without_display.sh DEMO SHOW_FOLDER SOURCE_FOLDER
. "$(dirname "$0")/lib.sh"
SHOW=$2
SRC=$3

mkdir "$work/build"
ln -s "$DEMO" "$work/build/qorvel-demo"
ln -s "$SHOW" "$work/build/show"
video=$work/build/show.mp4

for run in 1 2; do
  spawn "$work" "$work/demo.log" env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    BUILD_DIR="$work/build" bash "$SRC/script/run" --fps 5 --to 1
  demo_pid=$spawned_pid
  wait_demo_exit 45
  [ "$demo_status" = 0 ] || fail "run $run: script/run exited with status $demo_status"
  grep -qxF "run: the show is in $video" "$work/demo.log" || fail "run $run: no line naming $video"
  # Every mention of the video, the program's lines included, is an absolute path.
  relative=$(tr '\r' '\n' <"$work/demo.log" | grep -oE '[^ ]*show\.mp4' | grep -v '^/' || true)
  [ -z "$relative" ] || fail "run $run: the video named by a relative path: $relative"
  frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
    -of csv=p=0 "$video")
  [ "$frames" = 5 ] || fail "run $run: $video has '$frames' frames, not 5"
  [ ! -e "$video.partial" ] || fail "run $run: $video.partial was left"
  # The video is written under another name and renamed, so a new one is a new inode.
  inode=$(stat -c %i "$video")
  [ "$run" = 1 ] || [ "$inode" != "$first_inode" ] || fail "the second run did not replace the video"
  first_inode=$inode
  echo "ok: run $run: status 0, $frames frames in $video"
done
