# The program's --capture end to end, headless: PNG frames (numbering, size, --from in every
# act giving the frames of a capture from 0), an MP4 with the soundtrack (ffprobe), a video without music, and
# the failures that must leave one line on stderr, status 2 and no finished-looking file.
# Arguments: the qorvel-demo program and the show folder (pictures and soundtrack).
. "$(dirname "$0")/lib.sh" "$1"
SHOW=$2
LIMIT=60            # seconds any capture may run
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/err" ] && { echo "--- program output:" >&2; tr '\r' '\n' <"$work/err" | tail -n 8 >&2; }
  exit 1
}

# capture FOLDER ARGS...: runs a capture from FOLDER; sets status, its output in $work/err.
capture() {
  local folder=$1
  shift
  spawn "$folder" "$work/err" "$DEMO" "$@"
  reap "$spawned_pid"
  status=$reaped_status
}

# probe FILE ENTRIES: one ffprobe value per line for the given stream entries.
probe() {
  ffprobe -v error -show_entries "$2" -of default=noprint_wrappers=1:nokey=1 "$1"
}

# --- PNG frames: frame n is show time n * D / N ---
capture "$SHOW" --capture "$work/all/" --fps 10 --to 3
[ "$status" = 0 ] || fail "PNG capture: status $status"
[ "$(ls "$work/all" | wc -l)" = 30 ] || fail "PNG capture: $(ls "$work/all" | wc -l) files, not 30"
[ -f "$work/all/frame_000000.png" ] && [ -f "$work/all/frame_000029.png" ] || fail "PNG capture: names"
[ "$(probe "$work/all/frame_000029.png" stream=width,height | paste -sd x)" = 640x480 ] ||
  fail "PNG capture: frame size"

capture "$SHOW" --capture "$work/part/" --fps 10 --from 2 --to 2.5
[ "$status" = 0 ] || fail "--from capture: status $status"
[ "$(ls "$work/part" | paste -sd ' ')" = \
  "frame_000020.png frame_000021.png frame_000022.png frame_000023.png frame_000024.png" ] ||
  fail "--from capture wrote: $(ls "$work/part")"
# The frames before --from ran unseen: the frames equal those of a capture from 0.
cmp -s "$work/all/frame_000024.png" "$work/part/frame_000024.png" ||
  fail "--from capture: frame 24 differs from the one drawn in a capture from 0"

# A --from in every act: the frames before it run unseen (not drawn), and the first frame
# written is byte for byte the one a capture from 0 writes. One frame a second keeps the
# capture from 0 short; the step is the same in both.
capture "$SHOW" --capture "$work/each_second/" --fps 1 --to 226
[ "$status" = 0 ] || fail "capture at 1 frame a second: status $status"
for second in 10 30 55 67 74 95 100 117 130 149 155 167 205 225; do
  capture "$SHOW" --capture "$work/from_$second/" --fps 1 --from "$second" --to "$second.5"
  frame=$(printf 'frame_%06d.png' "$second")
  [ "$status" = 0 ] && [ "$(ls "$work/from_$second")" = "$frame" ] ||
    fail "--from $second: status $status, wrote $(ls "$work/from_$second")"
  grep -q '^capture: wrote 1 frame of ' "$work/err" || fail "--from $second: the last line does not say '1 frame'"
  cmp -s "$work/each_second/$frame" "$work/from_$second/$frame" ||
    fail "--from $second: the frame differs from the one drawn in a capture from 0"
done
rm -r "$work/each_second"

capture "$SHOW" --capture "$work/ntsc/" --fps 30000/1001 --from 1 --to 1.2
[ "$(ls "$work/ntsc" | sed -n '1p;$p' | paste -sd ' ')" = "frame_000030.png frame_000035.png" ] ||
  fail "30000/1001 capture wrote: $(ls "$work/ntsc")"

# --- MP4 with the soundtrack ---
capture "$SHOW" --capture "$work/show.mp4" --fps 10 --to 3
[ "$status" = 0 ] || fail "MP4 capture: status $status"
[ -n "$(find "$work" -maxdepth 1 -name '*.partial')" ] && fail "MP4 capture: the temporary file was left behind"
[ "$(probe "$work/show.mp4" stream=codec_type,codec_name | paste -sd ' ')" = "h264 video aac audio" ] ||
  fail "MP4 capture: streams $(probe "$work/show.mp4" stream=codec_type,codec_name | paste -sd ' ')"
video=$(ffprobe -v error -count_frames -select_streams v -show_entries \
  stream=width,height,r_frame_rate,nb_read_frames -of default=noprint_wrappers=1:nokey=1 "$work/show.mp4" | paste -sd ' ')
[ "$video" = "640 480 10/1 30" ] || fail "MP4 capture: video is '$video', not '640 480 10/1 30'"
audio=$(ffprobe -v error -select_streams a -show_entries stream=start_time,duration \
  -of default=noprint_wrappers=1:nokey=1 "$work/show.mp4" | paste -sd ' ')
awk -v a="$audio" 'BEGIN { split(a, v, " "); exit !(v[1] == 0 && v[2] > 2.9 && v[2] < 3.1) }' ||
  fail "MP4 capture: audio start and length '$audio', not 0 and 3 s"

# --from: the music is taken from the same show time, and the file starts at 0.
capture "$SHOW" --capture "$work/late.mp4" --fps 10 --from 20 --to 21
[ "$status" = 0 ] || fail "--from MP4 capture: status $status"
audio=$(ffprobe -v error -select_streams a -show_entries stream=start_time,duration \
  -of default=noprint_wrappers=1:nokey=1 "$work/late.mp4" | paste -sd ' ')
awk -v a="$audio" 'BEGIN { split(a, v, " "); exit !(v[1] == 0 && v[2] > 0.9 && v[2] < 1.1) }' ||
  fail "--from MP4 capture: audio start and length '$audio', not 0 and 1 s"
# The music at 20 s of show time: as loud as the file itself there (6 dB louder than at 0 s).
level() { ffmpeg -nostdin -v info "$@" -af volumedetect -f null - 2>&1 | sed -n 's/.*mean_volume: \(-*[0-9.]*\) dB/\1/p'; }
here=$(level -i "$work/late.mp4" -map 0:a)
there=$(level -ss 20 -t 1 -i "$SHOW/Brem4-192.mp3")
awk -v a="$here" -v b="$there" 'BEGIN { d = a - b; exit !(a != "" && d < 1.5 && d > -1.5) }' ||
  fail "--from MP4 capture: audio level $here dB, the music at 20 s is $there dB"

# --- No music in the folder: a silent video and one warning ---
mkdir "$work/empty"
capture "$work/empty" --data . --capture "$work/silent.mp4" --fps 10 --to 0.5
[ "$status" = 0 ] || fail "capture without music: status $status"
[ "$(probe "$work/silent.mp4" stream=codec_type | paste -sd ' ')" = video ] ||
  fail "capture without music: streams $(probe "$work/silent.mp4" stream=codec_type | paste -sd ' ')"
grep -q '^capture: no Brem4-192.mp3' "$work/err" || fail "capture without music: no warning"

# --- Sizes and containers: the picture centred in 4:3, the container from the extension ---
capture "$SHOW" --capture "$work/wide/" --fps 10 --from 1 --to 1.1 --size 1920x1080
[ "$status" = 0 ] || fail "1920x1080 PNG capture: status $status"
[ "$(probe "$work/wide/frame_000010.png" stream=width,height | paste -sd x)" = 1920x1080 ] ||
  fail "1920x1080 PNG capture: frame size"
for container in "mkv|h264 video aac audio" "mov|h264 video aac audio" "webm|vp9 video opus audio"; do
  extension=${container%%|*}
  capture "$SHOW" --capture "$work/show.$extension" --fps 10 --to 0.5 --size 320x240
  [ "$status" = 0 ] || fail ".$extension capture: status $status"
  streams=$(probe "$work/show.$extension" stream=codec_name,codec_type | paste -sd ' ')
  [ "$streams" = "${container#*|}" ] || fail ".$extension capture: streams '$streams'"
  [ "$(probe "$work/show.$extension" stream=width,height | head -n 2 | paste -sd x)" = 320x240 ] ||
    fail ".$extension capture: size $(probe "$work/show.$extension" stream=width,height | paste -sd x)"
done
# An existing file is replaced only when asked.
before=$(md5sum <"$work/show.mkv")
capture "$SHOW" --capture "$work/show.mkv" --fps 10 --to 0.2
[ "$status" = 2 ] || fail "capture over an existing file: status $status"
grep -q -- "--overwrite" "$work/err" || fail "capture over an existing file: no word of --overwrite"
[ "$(md5sum <"$work/show.mkv")" = "$before" ] || fail "an existing file was replaced"
capture "$SHOW" --capture "$work/show.mkv" --fps 10 --to 0.2 --overwrite
[ "$status" = 0 ] || fail "--overwrite: status $status"
capture "$SHOW" --capture "$work/all/" --fps 10 --from 2 --to 2.1
[ "$status" = 2 ] || fail "PNG frames over existing ones: status $status"
capture "$SHOW" --capture "$work/all/" --fps 10 --from 2 --to 2.1 --overwrite
[ "$status" = 0 ] || fail "PNG frames with --overwrite: status $status"

# --- Failures: status 2, one line on stderr, nothing that looks finished ---
mkdir "$work/nothing" "$work/bin"
# An ffmpeg that takes some frames, writes a piece of a file and gives up.
cat >"$work/bin/ffmpeg" <<'EOF'
#!/bin/sh
PATH=/usr/bin:/bin
for last; do :; done
head -c 3000000 >/dev/null
echo junk >"$last"
exit 1
EOF
chmod +x "$work/bin/ffmpeg"
while IFS='|' read -r path_env target args; do
  # shellcheck disable=SC2086
  spawn "$SHOW" "$work/err" env PATH="$path_env" "$DEMO" --capture "$target" $args
  reap "$spawned_pid"
  status=$reaped_status
  [ "$status" = 2 ] || fail "'--capture $target $args' (PATH $path_env): status $status, not 2"
  if [ "$path_env" != "$work/bin" ]; then
    [ "$(tr '\r' '\n' <"$work/err" | grep -c .)" = 1 ] ||
      fail "'--capture $target $args': not one line on stderr"
  fi
  [ -z "$(ls -A "$work/nothing")" ] || fail "'--capture $target $args' left $(ls -A "$work/nothing")"
done <<EOF
/nonexistent|$work/nothing/a.mp4|--to 1
$PATH|$work/nothing/missing/a.mp4|--to 1
$PATH|/proc/nowhere/|--to 1
$PATH|$work/nothing|--to 1
$PATH|$work/nothing/a.mp4|--from 2 --to 1
$PATH|$work/nothing/a.mp4|--from soon
$PATH|$work/nothing/a.mp4|--from 300
$PATH|$work/nothing/a.avi|--to 1
$PATH|$work/nothing/a|--to 1
$PATH|$work/nothing/a.mp4|--size 641x480 --to 1
$PATH|$work/nothing/a.mp4|--size 1x1
$PATH|$work/nothing/a.mp4|--size 100000x100000
$PATH|$work/nothing/a.mp4|--max-fps 30
$work/bin|$work/nothing/a.mp4|--fps 10 --to 2
EOF
echo "capture: all checks passed"
