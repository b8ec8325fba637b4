#!/usr/bin/env bash
# `cmake --install` end to end. The installed program finds its content through the path
# compiled in from the prefix, so this configures a build of its own with a temporary
# prefix (the program and the content tools only), installs it there and checks:
#  - the installed files are exactly the program, the content, the manual page, the
#    desktop entry, the icons and the metainfo; a DESTDIR install writes under DESTDIR only;
#  - the installed program, started by name from an empty folder as a user would, with
#    `--capture out.mp4 --to 2` and no --data, writes out.mp4 in that folder with every
#    picture found, frames equal to the build tree's show (so not the checker) and sound.
# Usage: installed_program.sh SOURCE_FOLDER DEMO SHOW_FOLDER BUILD_TYPE
set -u
SRC=$1
DEMO=$2             # the build tree's program, for the reference capture
SHOW=$3             # the build tree's show folder
BUILD_TYPE=$4       # the build tree's, so that both programs draw the same pixels
LIMIT=120           # seconds any capture may run
work=$(mktemp -d /tmp/qorvel-install-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
prefix=$work/prefix
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/err" ] && { echo "--- program output:" >&2; tr '\r' '\n' <"$work/err" | grep . | tail -n 8 >&2; }
  exit 1
}

start=$SECONDS
cmake -S "$SRC" -B "$work/build" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DQORVEL_TESTS=OFF \
  -DQORVEL_BENCH=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >"$work/build.log" 2>&1 &&
  cmake --build "$work/build" -j2 >>"$work/build.log" 2>&1 || { tail -n 20 "$work/build.log" >&2; fail "build"; }
echo "built in $((SECONDS - start)) s"
cmake --install "$work/build" --prefix "$prefix" >/dev/null || fail "cmake --install --prefix"

# --- What is installed, and where ---
expected=$(
  echo games/qorvel-demo
  echo share/games/qorvel-demo/Brem4-192.mp3
  sed -n 's/^ *"\(data\/.*\.jpg\)",$/share\/games\/qorvel-demo\/\1/p' "$SRC/core/sequencer/show_files.h"
  echo share/man/man6/qorvel-demo.6
  echo share/applications/org.qorvel.demo.desktop
  for size in 48 64 128 256; do echo "share/icons/hicolor/${size}x$size/apps/qorvel-demo.png"; done
  echo share/metainfo/org.qorvel.demo.metainfo.xml
)
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||')
diff <(sort <<<"$expected") <(sort <<<"$actual") >"$work/layout.diff" ||
  { cat "$work/layout.diff" >&2; fail "installed files differ from the layout (< expected, > installed)"; }
[ "$(grep -c '\.jpg$' <<<"$actual")" = 29 ] || fail "not 29 pictures installed"
[ -x "$prefix/games/qorvel-demo" ] || fail "the program is not executable"
DESTDIR=$work/stage cmake --install "$work/build" >/dev/null || fail "DESTDIR install"
outside=$(cd "$work/stage" && find . -type f | grep -v "^\.$prefix/")
[ -z "$outside" ] || fail "a DESTDIR install wrote outside DESTDIR/prefix: $outside"
[ "$(cd "$work/stage$prefix" && find . -type f | wc -l)" = "$(wc -l <<<"$actual")" ] ||
  fail "a DESTDIR install wrote other files than an install to the prefix"
echo "installed: $(wc -l <<<"$actual") files, exactly the layout; DESTDIR stays inside"

# --- The installed program from an empty folder, by name ---
mkdir "$work/user" "$work/reference"
start=$SECONDS
(cd "$work/user" && PATH=$prefix/games:$PATH exec timeout -s KILL "$LIMIT" qorvel-demo \
  --capture out.mp4 --to 2) 2>"$work/err" >/dev/null || fail "the installed program's capture: status $?"
echo "captured in $((SECONDS - start)) s"
[ -f "$work/user/out.mp4" ] || fail "no out.mp4 in the folder the program was started in"
missed=$(grep '^textures: cannot\|^capture: no ' "$work/err")
[ -z "$missed" ] || fail "the installed program missed $(grep -c . <<<"$missed") files, first: $(head -n 1 <<<"$missed")"
(cd "$SHOW" && exec timeout -s KILL "$LIMIT" "$DEMO" --capture "$work/reference/ref.mp4" --to 2) \
  2>"$work/err" >/dev/null || fail "the reference capture: status $?"

# Frames: the same show as the build tree's, PSNR over all 120 frames. The first two seconds
# fade in from black, so the checker's frames still lie at about 42 dB from the show's: only
# near-identical frames pass. Sound: the soundtrack's level, far above silence (-91 dB).
psnr=$(ffmpeg -nostdin -v info -i "$work/user/out.mp4" -i "$work/reference/ref.mp4" \
  -lavfi '[0:v][1:v]psnr' -f null - 2>&1 | sed -n 's/.*PSNR .* average:\([0-9.inf]*\).*/\1/p')
frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
  -of csv=p=0 "$work/user/out.mp4")
volume=$(ffmpeg -nostdin -v info -i "$work/user/out.mp4" -map 0:a -af volumedetect -f null - 2>&1 |
  sed -n 's/.*mean_volume: \(-*[0-9.]*\) dB/\1/p')
[ "$frames" = 120 ] || fail "out.mp4 has $frames frames, not 120"
awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 55) }' ||
  fail "out.mp4 differs from the build tree's show: PSNR $psnr dB"
awk -v v="$volume" 'BEGIN { exit !(v != "" && v + 0 > -40) }' || fail "out.mp4 sounds silent: mean volume '$volume' dB"
echo "ok: the installed program found its content: 120 frames at PSNR $psnr dB to the build tree's show, sound at $volume dB"
