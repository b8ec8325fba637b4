#!/usr/bin/env bash
# A capture hit from outside: the disk fills up (a small tmpfs), ffmpeg is killed or stalls,
# the user presses Ctrl-C (SIGINT) or the system sends SIGTERM, or the program is killed
# outright (SIGKILL). Each failure ends within a few seconds with one line naming the cause
# and how far the capture got, status 2 (or 130 and 143 for the signals); a video leaves
# neither its final name nor its .partial file, PNG frames written before stay, whole, and
# the line says how many. After SIGKILL the final name holds nothing: at most the .partial
# (which ffmpeg finishes on its own) is left. A folder that becomes read-only under the
# capture, or one the user may not write at all: a temporary file that cannot be removed is
# named in the line, and the cause is the system's own.
# Arguments: the qorvel-demo program and the show folder (pictures and soundtrack).

# The full disk needs a small file system: a tmpfs in this script's own mount namespace,
# which disappears with the script however it ends (root only; otherwise those cases are
# skipped and the test reports itself skipped).
if [ -z "${QORVEL_MOUNT_NAMESPACE:-}" ] && unshare --mount --propagation private true 2>/dev/null; then
  exec unshare --mount --propagation private env QORVEL_MOUNT_NAMESPACE=1 bash "$0" "$@"
fi
. "$(dirname "$0")/lib.sh" "$1"
SHOW=$2
LIMIT=120
SKIPPED=77
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/err" ] && { echo "--- program output:" >&2; tr '\r' '\n' <"$work/err" | tail -n 8 >&2; }
  exit 1
}

# start_capture TARGET ARGS...: a capture from the show folder into TARGET, in the background.
start_capture() {
  spawn "$SHOW" "$work/err" "$DEMO" --capture "$@"
  demo_pid=$spawned_pid
}

# partial_of VIDEO: the video's temporary file (VIDEO.XXXXXX.partial), if there is one.
partial_of() {
  find "$(dirname "$1")" -maxdepth 1 -name "$(basename "$1").??????.partial" | head -n 1
}

# wait_written TARGET: waits until the capture has written part of TARGET: a few PNG frames
# in the folder, or the first bytes of the video's .partial file.
wait_written() {
  local i
  for i in $(seq 600); do
    if [[ $1 == */ ]]; then
      [ "$(ls "$1" 2>/dev/null | grep -c '^frame_[0-9]*\.png$')" -ge 5 ] && return 0
    else
      [ -s "$(partial_of "$1")" ] && return 0
    fi
    kill -0 "$demo_pid" 2>/dev/null || fail "the capture ended before writing $1"
    sleep 0.1
  done
  fail "the capture wrote nothing of $1"
}

# encoder: the pid of ffmpeg, the program's child.
encoder() {
  local pid
  pid=$(descendants "$demo_pid" | head -n 1)
  [ -n "$pid" ] || fail "no ffmpeg under the program"
  echo "$pid"
}

# failed_with CASE STATUS PATTERN: the capture ended with STATUS and one line (besides its
# progress) matching PATTERN; sets line.
failed_with() {
  wait_demo_exit 10
  [ "$demo_status" = "$2" ] || fail "$1: exit status $demo_status, not $2"
  mapfile -t lines < <(tr '\r' '\n' <"$work/err" |
    grep -Ev '^capture: ([0-9]+% \(frame [0-9]+ of |seeking to [0-9.]+ s, [0-9]+% )' | grep .)
  [ "${#lines[@]}" = 1 ] || fail "$1: ${#lines[@]} lines, not one"
  line=${lines[0]}
  [[ $line =~ $3 ]] || fail "$1: the line does not match '$3'"
}

# nothing_in FOLDER CASE: FOLDER is empty (no video, no .partial).
nothing_in() {
  [ -z "$(ls -A "$1")" ] || fail "$2: left $(ls -A "$1" | tr '\n' ' ')"
}

# frames_words COUNT: "1 frame", "2 frames".
frames_words() {
  if [ "$1" = 1 ]; then echo "1 frame"; else echo "$1 frames"; fi
}

# frames_whole FOLDER CASE: the PNG frames under their final names are as many as the line
# says, decode, and no frame's .partial is left.
frames_whole() {
  local count last
  count=$(ls "$1" | grep -c '^frame_[0-9]*\.png$')
  [[ $line =~ "; $(frames_words "$count") written to " ]] || fail "$2: $count frames in the folder, the line says otherwise"
  [ -z "$(ls "$1" | grep -v '^frame_[0-9]*\.png$')" ] || fail "$2: left $(ls "$1" | grep -v '^frame_[0-9]*\.png$')"
  last=$(ls "$1" | tail -n 1)
  ffmpeg -v error -nostdin -i "$1/$last" -f null - || fail "$2: the last frame $last does not decode"
}

# --- A full disk ---
disk_cases=0
if [ -n "${QORVEL_MOUNT_NAMESPACE:-}" ]; then
  while read -r size target; do
    mkdir -p "$work/disk"
    mount -t tmpfs -o size="$size" qorvel-test "$work/disk" || fail "cannot mount a tmpfs"
    start_capture "$work/disk/$target" --fps 10 --to 60
    failed_with "full disk, $target" 2 '^capture: .*No space left on device; stopped at frame [0-9]+ of 600'
    if [ "$target" = show.mp4 ]; then
      nothing_in "$work/disk" "full disk, $target"
    else
      frames_whole "$work/disk/$target" "full disk, $target"
    fi
    umount "$work/disk"
    disk_cases=$((disk_cases + 1))
    echo "ok: full disk ($size), $target: $line"
  done <<EOF
400k show.mp4
2m frames/
EOF
fi

# --- ffmpeg killed, or stalled while a signal comes ---
mkdir -p "$work/out"
start_capture "$work/out/show.mp4" --fps 10
wait_written "$work/out/show.mp4"
kill -KILL "$(encoder)"
failed_with "ffmpeg killed" 2 '^capture: ffmpeg was ended by signal 9 \(Killed\); stopped at frame'
nothing_in "$work/out" "ffmpeg killed"
echo "ok: ffmpeg killed: $line"

start_capture "$work/out/show.mp4" --fps 10
wait_written "$work/out/show.mp4"
ffmpeg_pid=$(encoder) || exit 1
# Stopped, ffmpeg takes no more frames: the program's write waits on the full pipe.
kill -STOP "$ffmpeg_pid"
sleep 1
kill -TERM "$demo_pid"
failed_with "ffmpeg stalled, SIGTERM" 143 '^capture: interrupted by SIGTERM; stopped at frame'
kill -0 "$ffmpeg_pid" 2>/dev/null && fail "ffmpeg stalled, SIGTERM: ffmpeg is still there"
nothing_in "$work/out" "ffmpeg stalled, SIGTERM"
echo "ok: ffmpeg stalled, then SIGTERM: $line"

# --- Interrupted: at a frame boundary, with the conventional status ---
while read -r signal status target; do
  start_capture "$work/out/$target" --fps 10
  wait_written "$work/out/$target"
  kill -"$signal" "$demo_pid"
  failed_with "SIG$signal, $target" "$status" "^capture: interrupted by SIG$signal; stopped at frame [0-9]+ of 2372"
  if [ "$target" = show.mp4 ]; then
    nothing_in "$work/out" "SIG$signal, $target"
  else
    frames_whole "$work/out/$target" "SIG$signal, $target"
    rm -r "${work:?}/out/$target"
  fi
  echo "ok: SIG$signal, $target: status $status, $line"
done <<EOF
INT 130 show.mp4
TERM 143 show.mp4
INT 130 frames/
EOF

# --- Killed outright: nothing under the final name ---
start_capture "$work/out/show.mp4" --fps 10
wait_written "$work/out/show.mp4"
ffmpeg_pid=$(encoder) || exit 1
kill -KILL "$demo_pid"
wait_demo_exit 10
# ffmpeg, left without its input, finishes the .partial and ends by itself. It still encodes
# the rest of the soundtrack first: 14.5 s measured on a busy 2-core machine.
for i in $(seq 600); do
  kill -0 "$ffmpeg_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$ffmpeg_pid" 2>/dev/null && { kill -KILL "$ffmpeg_pid"; fail "SIGKILL: ffmpeg did not end"; }
[ -e "$work/out/show.mp4" ] && fail "SIGKILL: a file under the final name"
[ -z "$(ls "$work/out" | grep -vE '^show\.mp4\.[A-Za-z0-9]{6}\.partial$')" ] || fail "SIGKILL: left $(ls "$work/out")"
echo "ok: SIGKILL, show.mp4: left $(ls "$work/out" | tr '\n' ' ')"
rm -f "$work/out/show.mp4."*.partial

start_capture "$work/out/frames/" --fps 10
wait_written "$work/out/frames/"
kill -KILL "$demo_pid"
wait_demo_exit 10
line="; $(frames_words "$(ls "$work/out/frames" | grep -c '^frame_[0-9]*\.png$')") written to "
# A frame being written when the program died is left under its .partial name only.
rm -f "$work/out/frames/"*.png.*.partial
frames_whole "$work/out/frames" "SIGKILL, frames/"
echo "ok: SIGKILL, frames/: every frame under its final name decodes"

# --- A folder the user may not write, or one that becomes read-only under the capture ---
# Root, who runs the tests here, writes whatever a folder's mode says: the program runs
# without the capabilities that pass over file modes (and keeps its pid, as spawn needs). Any
# other user is stopped by the mode itself.
bound=()
[ "$(id -u)" = 0 ] && bound=(setpriv --bounding-set -dac_override,-dac_read_search,-fowner --)

# start_bound_capture TARGET ARGS...: start_capture, with the program bound by file modes.
start_bound_capture() {
  spawn "$SHOW" "$work/err" "${bound[@]}" "$DEMO" --capture "$@"
  demo_pid=$spawned_pid
}

# leftovers_named FOLDER CASE: every temporary file left in FOLDER is named in the line.
leftovers_named() {
  local left
  for left in "$1"/*.partial; do
    [ -e "$left" ] || continue
    [[ $line == *"$left"* ]] || fail "$2: $(basename "$left") is left and the line does not name it"
  done
}

mkdir "$work/locked"
chmod 555 "$work/locked"
while read -r target pattern; do
  start_bound_capture "$work/locked/$target" --fps 10 --to 1
  failed_with "unwritable folder, $target" 2 "$pattern"
  nothing_in "$work/locked" "unwritable folder, $target"
  echo "ok: unwritable folder, $target: $line"
done <<EOF
sub/frames/ ^capture: cannot create folder .*/locked/sub/frames/: Permission denied$
frames/ ^capture: cannot create folder .*/locked/frames/: Permission denied$
show.mp4 ^capture: cannot write .*/locked/show.mp4: Permission denied$
EOF

mkdir "$work/read_only"
start_bound_capture "$work/read_only/" --fps 10 --to 60
wait_written "$work/read_only/"
chmod 555 "$work/read_only"
failed_with "folder made read-only, frames" 2 \
  '^capture: cannot write .*/frame_[0-9]+\.png: Permission denied; stopped at frame [0-9]+ of 600 .* written to '
leftovers_named "$work/read_only" "folder made read-only, frames"
chmod 755 "$work/read_only"
rm -f "$work/read_only/"*.partial
frames_whole "$work/read_only" "folder made read-only, frames"
echo "ok: folder made read-only, frames: $line"

mkdir "$work/read_only_video"
start_bound_capture "$work/read_only_video/show.mp4" --fps 10 --to 20
wait_written "$work/read_only_video/show.mp4"
chmod 555 "$work/read_only_video"
# The video is finished in its temporary file, which cannot be renamed: it is kept, and named.
failed_with "folder made read-only, show.mp4" 2 '^capture: cannot write .*/show\.mp4: Permission denied; stopped at '\
'frame 200 of 200 .*show\.mp4 not written; left behind: .*/show\.mp4\.[A-Za-z0-9]{6}\.partial, which holds the whole video$'
leftovers_named "$work/read_only_video" "folder made read-only, show.mp4"
kept=$(partial_of "$work/read_only_video/show.mp4")
[ "$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
  -of default=noprint_wrappers=1:nokey=1 "$kept")" = 200 ] ||
  fail "folder made read-only, show.mp4: the video kept is not whole"
[ -e "$work/read_only_video/show.mp4" ] && fail "folder made read-only, show.mp4: a file under the final name"
echo "ok: folder made read-only, show.mp4: $line"

if [ "$disk_cases" = 0 ]; then
  echo "capture_faults: no mount namespace here (root is needed): the full-disk cases were skipped"
  exit "$SKIPPED"
fi
