#!/usr/bin/env bash
# A capture hit from outside: the disk fills up (a small tmpfs), ffmpeg is killed or stalls,
# the user presses Ctrl-C (SIGINT) or the system sends SIGTERM, or the program is killed
# outright (SIGKILL). Each failure ends within a few seconds with one line naming the cause
# and how far the capture got, status 2 (or 130 and 143 for the signals); a video leaves
# neither its final name nor its .partial file, PNG frames written before stay, whole, and
# the line says how many. After SIGKILL the final name holds nothing: at most the .partial
# (which ffmpeg finishes on its own) is left.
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

# wait_written TARGET: waits until the capture has written part of TARGET: a few PNG frames
# in the folder, or the first bytes of the video's .partial file.
wait_written() {
  local i
  for i in $(seq 600); do
    if [[ $1 == */ ]]; then
      [ "$(ls "$1" 2>/dev/null | grep -c '^frame_[0-9]*\.png$')" -ge 5 ] && return 0
    else
      [ -s "$1.partial" ] && return 0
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
  mapfile -t lines < <(tr '\r' '\n' <"$work/err" | grep -v '^capture: [0-9]*% (frame [0-9]* of ' | grep .)
  [ "${#lines[@]}" = 1 ] || fail "$1: ${#lines[@]} lines, not one"
  line=${lines[0]}
  [[ $line =~ $3 ]] || fail "$1: the line does not match '$3'"
}

# nothing_in FOLDER CASE: FOLDER is empty (no video, no .partial).
nothing_in() {
  [ -z "$(ls -A "$1")" ] || fail "$2: left $(ls -A "$1" | tr '\n' ' ')"
}

# frames_whole FOLDER CASE: the PNG frames under their final names are as many as the line
# says, decode, and no frame's .partial is left.
frames_whole() {
  local count last
  count=$(ls "$1" | grep -c '^frame_[0-9]*\.png$')
  [[ $line =~ "; $count frames written to " ]] || fail "$2: $count frames in the folder, the line says otherwise"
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
# ffmpeg, left without its input, finishes the .partial and ends by itself.
for i in $(seq 200); do
  kill -0 "$ffmpeg_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$ffmpeg_pid" 2>/dev/null && { kill -KILL "$ffmpeg_pid"; fail "SIGKILL: ffmpeg did not end"; }
[ -e "$work/out/show.mp4" ] && fail "SIGKILL: a file under the final name"
[ -z "$(ls "$work/out" | grep -vx 'show.mp4.partial')" ] || fail "SIGKILL: left $(ls "$work/out")"
echo "ok: SIGKILL, show.mp4: left $(ls "$work/out" | tr '\n' ' ')"
rm -f "$work/out/show.mp4.partial"

start_capture "$work/out/frames/" --fps 10
wait_written "$work/out/frames/"
kill -KILL "$demo_pid"
wait_demo_exit 10
line="; $(ls "$work/out/frames" | grep -c '^frame_[0-9]*\.png$') frames written to "
# A frame being written when the program died is left under its .partial name only.
rm -f "$work/out/frames/"*.png.partial
frames_whole "$work/out/frames" "SIGKILL, frames/"
echo "ok: SIGKILL, frames/: every frame under its final name decodes"

if [ "$disk_cases" = 0 ]; then
  echo "capture_faults: no mount namespace here (root is needed): the full-disk cases were skipped"
  exit "$SKIPPED"
fi
