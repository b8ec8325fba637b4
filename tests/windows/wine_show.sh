#!/usr/bin/env bash
# The Windows build (script/build-windows) under Wine, on a private Xvfb, in one Wine prefix
# made for this run in the test's folder and removed with it:
# - the show: it starts, "FullScreen?" (Windows' own box) is answered No, frames are drawn in
#   the 640x480 window (a screenshot that is not black), a space tap gives sync.log beside
#   the program, and Escape ends it with status 0;
# - the capture: PNG frames at 20 s match the Linux program's frame, and at three golden
#   moments the golden frames, within the golden tolerance (tests/test_capture.cpp);
# - a video through a stand-in ffmpeg.exe (fake_ffmpeg.c; no Windows ffmpeg is at hand):
#   every frame reaches it on the pipe, and the file gets its name (one with a space); a
#   stand-in that fails gives one line with its last message and status 2, and no file.
# Every process of the prefix (the program, wineserver, Wine's own services) ends with the test.
# Arguments: the unpacked Windows folder (build-windows/stage/qorvel-demo-VERSION-windows-x64),
# the Linux qorvel-demo, and the show folder (build/show). Exit status 77 (skipped) when the
# Windows folder has not been built.
here=$(cd "$(dirname "$0")" && pwd)
WINDOWS_FOLDER=$1
SHOW=$3
if [ ! -f "$WINDOWS_FOLDER/qorvel-demo.exe" ]; then
  echo "skipped: no $WINDOWS_FOLDER/qorvel-demo.exe (script/build-windows makes it)"
  exit 77
fi
. "$here/../program/lib.sh" "$2"
LIMIT=120
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
GOLDEN=$here/../golden

export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
# No offer to install Mono or Gecko into the new prefix (a box nobody answers).
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine keeps its server's socket folder in TMPDIR: in the test's folder, it goes with it.
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp
export SDL_AUDIODRIVER=dummy
# A preload of the sanitizer runs is for the Linux program alone, not for Wine.
linux_preload=${LD_PRELOAD:-}
unset LD_PRELOAD

# wine_processes: the pids of the processes of this prefix, the server and Wine's services
# included (they all carry WINEPREFIX), this shell's own excepted.
wine_processes() {
  local environ pid entry
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ] && continue
    while IFS= read -r -d '' entry; do
      if [ "$entry" = "WINEPREFIX=$WINEPREFIX" ]; then
        case $(cat "/proc/$pid/comm" 2>/dev/null) in
        Xvfb | xdotool | ffmpeg | bash | setpriv) ;;  # the test's own tools
        *) echo "$pid" ;;
        esac
        break
      fi
    done 2>/dev/null <"$environ"
  done
  return 0
}

# end_wine: ends every process of the prefix: wineserver -k, then, by pid, whatever is left
# after 10 s.
end_wine() {
  [ -d "$WINEPREFIX" ] || return 0
  "$WINESERVER" -k 2>/dev/null
  local i left
  for i in $(seq 100); do
    left=$(wine_processes)
    [ -z "$left" ] && return 0
    sleep 0.1
  done
  echo "wine: still running after wineserver -k, killed: $left" >&2
  # shellcheck disable=SC2086
  kill -KILL $left 2>/dev/null
}
trap 'end_wine; cleanup' EXIT

# lit_share FILE: the share of pixels of a 640x480 RGB screenshot that are not black.
lit_share() {
  python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
lit = sum(1 for p in range(0, len(data), 3 * 7) if max(data[p:p + 3]) > 8)
print("%.3f" % (lit / (len(data) // (3 * 7))))
PY
}

# run_wine LOG ARGS...: runs qorvel-demo.exe in the program's folder and waits for it;
# wine_status is its exit status.
run_wine() {
  local log=$1
  shift
  spawn "$app" "$log" "$WINE" qorvel-demo.exe "$@"
  reap "$spawned_pid"
  wine_status=$reaped_status
}

start_xvfb 1024x768
# SDL's x11 driver is the Linux program's; the Windows one has only its own.
unset SDL_VIDEODRIVER
# The program's folder as the zip unpacks it, where the sync log is written.
app=$work/app
cp -r "$WINDOWS_FOLDER" "$app"

# A new prefix first (about 12 s), so that the show's own time limits do not include it.
spawn "$work" "$work/wineboot.log" "$WINE" wineboot --init
reap "$spawned_pid"
[ "$reaped_status" = 0 ] || fail "wineboot --init ended with status $reaped_status: $(tail -n 3 "$work/wineboot.log")"

# --- The show --------------------------------------------------------------------------
spawn "$app" "$work/demo.log" "$WINE" qorvel-demo.exe
demo_pid=$spawned_pid
answer "FullScreen?" Escape || exit 1
id=$(wait_window "Qorvel demo") || exit 1
[ "$(geometry "$id")" = "640x480+0+0" ] || fail "window geometry is $(geometry "$id")"
lit=0
for i in $(seq 40); do
  ffmpeg -loglevel error -nostdin -y -f x11grab -video_size 640x480 -i "$DISPLAY+0,0" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 "$work/screen.rgb" || fail "no screenshot"
  lit=$(lit_share "$work/screen.rgb")
  awk -v s="$lit" 'BEGIN { exit !(s > 0.2) }' && break
  sleep 0.5
done
awk -v s="$lit" 'BEGIN { exit !(s > 0.2) }' || fail "the window stays black (lit share $lit)"
xdotool windowfocus --sync "$id" 2>/dev/null
tap "$id" space
tap "$id" Escape
wait_demo_exit 15
[ "$demo_status" = 0 ] || fail "exit status $demo_status after Escape"
[ -f "$app/sync.log" ] || fail "no sync.log beside the program"
[ "$(grep -c '^Tick: ' "$app/sync.log")" = 1 ] || fail "sync.log holds $(grep -c '^Tick: ' "$app/sync.log") ticks, not 1"
grep -q 'sync: log written to .*sync\.log' "$work/demo.log" || fail "no line says where the log went"
echo "ok: the show under Wine: box answered, window lit ($lit), sync.log with one tick, status 0"

# --- The capture -----------------------------------------------------------------------
# The Linux program's frame at 20 s, from the same content.
spawn "$work" "$work/linux.log" env LD_PRELOAD="$linux_preload" "$DEMO" --data "$SHOW" --capture "$work/linux/" --fps 10 --from 20 --to 20.1
reap "$spawned_pid"
[ "$reaped_status" = 0 ] || fail "the Linux capture ended with status $reaped_status"
run_wine "$work/capture.log" --capture frames/ --fps 10 --from 20 --to 20.1
[ "$wine_status" = 0 ] || fail "the capture under Wine ended with status $wine_status: $(tail -n 2 "$work/capture.log")"
[ "$(ls "$app/frames")" = frame_000200.png ] || fail "frames/ holds $(ls "$app/frames" | tr '\n' ' ')"
figures=$(python3 "$here/frame_difference.py" "$app/frames/frame_000200.png" "$work/linux/frame_000200.png") ||
  fail "the frame at 20 s differs from the Linux program's: $figures"
echo "ok: 20 s against the Linux program: $figures"

# Golden moments of three acts: the logo over the landscape, the blurred cube lattice, the
# credits' spiral; into a folder named with Windows' own separator.
for moment in 670:author_logo 1350:cube_lattice 2250:credits_spiral; do
  frame=${moment%%:*}
  name=${moment#*:}
  from=$((frame / 10))
  run_wine "$work/capture-$name.log" --capture 'golden\' --fps 10 --from "$from" --to "$from.1"
  [ "$wine_status" = 0 ] || fail "the capture at $from s ended with status $wine_status"
  shot=$(printf '%s/golden/frame_%06d.png' "$app" "$frame")
  figures=$(python3 "$here/frame_difference.py" "$shot" "$GOLDEN/$name.png") ||
    fail "$name ($from s) differs from its golden frame: $figures"
  echo "ok: $name ($from s): $figures"
done

# --- A video, through a stand-in ffmpeg.exe ---------------------------------------------
x86_64-w64-mingw32-gcc-posix -O1 -o "$app/ffmpeg.exe" "$here/fake_ffmpeg.c" || fail "cannot build the stand-in ffmpeg.exe"
run_wine "$work/video.log" --capture "a video.mp4" --fps 10 --from 10 --to 10.3
[ "$wine_status" = 0 ] || fail "the video capture ended with status $wine_status: $(tail -n 1 "$work/video.log")"
[ -f "$app/a video.mp4" ] || fail "no 'a video.mp4'"
# Three frames of 640x480 RGB; the music muxed from 10 s for 0.3 s; the temporary name last.
grep -q '^2764800 bytes; .* \[-ss\] \[10.000000\] \[-t\] \[0.300000\] .* \[a video.mp4.[A-Za-z0-9]\{6\}.partial\]$' "$app/a video.mp4" ||
  fail "the stand-in saw: $(cat "$app/a video.mp4")"
export FAKE_FFMPEG_FAIL=1
run_wine "$work/video-failed.log" --capture failed.mp4 --fps 10 --from 10 --to 10.3
unset FAKE_FFMPEG_FAIL
[ "$wine_status" = 2 ] || fail "a failing encoder gave status $wine_status"
# The program's lines end in CR LF there, as Windows' C runtime writes text.
tr -d '\r' <"$work/video-failed.log" |
  grep -q '^capture: ffmpeg failed with status 1: Error opening output file: stand-in failure; .*failed.mp4 not written$' ||
  fail "the failure's line: $(tail -n 1 "$work/video-failed.log")"
[ -z "$(ls "$app" | grep failed)" ] || fail "files left by the failed capture: $(ls "$app" | grep failed)"
echo "ok: a video through the stand-in ffmpeg.exe: 3 frames on the pipe, renamed; its failure reported"
