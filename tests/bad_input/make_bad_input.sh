#!/usr/bin/env bash
# Writes a corpus of malformed pictures and soundtracks made from one good JPEG and one good
# MP3: cuts at many offsets, flipped bytes, zero and huge sizes, wrong formats.
# Usage: make_bad_input.sh GOOD.jpg GOOD.mp3 OUT_DIR   (writes OUT_DIR/jpeg and OUT_DIR/mp3)
# Each name says what the program must make of the file:
#   bad-*  must be refused (the 2x2 checker for a picture, silence for the music);
#   ok-*   must still load or play;
#   odd-*  either, as long as nothing breaks.
set -euo pipefail
export LC_ALL=C
src_jpg=$1
src_mp3=$2
out=$3
rm -rf "$out"
mkdir -p "$out/jpeg" "$out/mp3"
jsize=$(stat -c %s "$src_jpg")
msize=$(stat -c %s "$src_mp3")

cut_to() { head -c "$2" "$1" >"$3"; }
# put FILE OFFSET HEX...: overwrites bytes in place.
put() {
  local file=$1 offset=$2
  shift 2
  local bytes=""
  for b in "$@"; do bytes+="\\x$b"; done
  printf "$bytes" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
# flip FILE OFFSET: inverts every bit of one byte.
flip() {
  local v
  v=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  put "$1" "$2" "$(printf '%02x' $((v ^ 0xFF)))"
}
# Bytes that look random: the middle of the compressed soundtrack.
noise() { head -c $((100000 + $1)) "$src_mp3" | tail -c "$1"; }
first_offset() { grep -m 1 -obUaP "$2" "$1" | cut -d: -f1; }

# ---- pictures
j=$out/jpeg
for n in 0 1 2 3 4 11 20 50 100 160 300 600 1000 2000 $((jsize / 8)) $((jsize / 4)) \
  $((jsize / 2)) $((jsize * 3 / 4)) $((jsize - 2)) $((jsize - 1)); do
  cut_to "$src_jpg" "$n" "$j/bad-cut-$n.jpg"
done

sof=$(first_offset "$src_jpg" '\xff[\xc0-\xc2]')
[ -n "$sof" ] || { echo "make_bad_input: no frame header in $src_jpg" >&2; exit 1; }
header() { cp "$src_jpg" "$j/$1.jpg"; put "$j/$1.jpg" "$2" "${@:3}"; }
header bad-height-0 $((sof + 5)) 00 00
header bad-width-0 $((sof + 7)) 00 00
header bad-size-65535x65535 $((sof + 5)) ff ff ff ff
header bad-size-65500x65500 $((sof + 5)) ff dc ff dc
header bad-size-1x65535 $((sof + 5)) ff ff 00 01
header bad-no-components $((sof + 9)) 00
header bad-precision-12 $((sof + 4)) 0c
header odd-progressive-marker $((sof + 1)) c2
header bad-frame-length-0 $((sof + 2)) 00 00

for off in 2 3 20 $((sof + 10)) $((jsize / 3)) $((jsize / 2)) $((jsize - 2)); do
  cp "$src_jpg" "$j/odd-flip-$off.jpg"
  flip "$j/odd-flip-$off.jpg" "$off"
done
cp "$src_jpg" "$j/odd-zeroed-middle.jpg"
dd if=/dev/zero of="$j/odd-zeroed-middle.jpg" bs=1 seek=$((jsize / 2)) count=64 conv=notrunc status=none
cp "$src_jpg" "$j/odd-noise-middle.jpg"
noise 256 | dd of="$j/odd-noise-middle.jpg" bs=1 seek=$((jsize / 2)) conv=notrunc status=none
{ cat "$src_jpg"; noise 100000; } >"$j/ok-trailing-noise.jpg"

head -c 4096 "$src_mp3" >"$j/bad-mp3-named-jpg.jpg"
{ printf '\x89PNG\r\n\x1a\n'; noise 2000; } >"$j/bad-png-signature.jpg"
printf 'this is not a picture\n' >"$j/bad-text.jpg"
noise 4096 >"$j/bad-noise.jpg"
head -c 65536 /dev/zero >"$j/bad-zeros.jpg"
printf '\xff\xd8' >"$j/bad-soi-only.jpg"
printf '\xff\xd8\xff\xd9' >"$j/bad-soi-eoi.jpg"
{ head -c 20 "$src_jpg"; head -c 4000000 /dev/zero; } >"$j/bad-header-then-4MB-zeros.jpg"
mkdir "$j/bad-directory.jpg"

# ---- soundtracks
m=$out/mp3
for n in 1 3 10 417 4096; do
  cut_to "$src_mp3" "$n" "$m/odd-cut-$n.mp3"
done
cut_to "$src_mp3" 0 "$m/bad-empty.mp3"
cut_to "$src_mp3" $((msize / 2)) "$m/ok-cut-half.mp3"
for off in 0 1 2; do
  cp "$src_mp3" "$m/odd-flip-$off.mp3"
  flip "$m/odd-flip-$off.mp3" "$off"
done
# A tag whose only frame claims more bytes than the tag has, before good music.
tag() { printf 'ID3\x04\x00\x00\x00\x00\x00\x23TPE1TSSE\x00\x00\x00\x0f'; head -c 23 /dev/zero; }
# The same tag followed by padding that is no frame before the music.
{ tag; head -c 300 /dev/zero; cat "$src_mp3"; } >"$m/ok-tag-frame-too-long-padding-music.mp3"
{ tag; cat "$src_mp3"; } >"$m/ok-tag-frame-too-long-then-music.mp3"
{ tag; } >"$m/bad-tag-frame-too-long-alone.mp3"
{ printf 'ID3\x03\x00\x00\x00\x00\x00\x64'; head -c 100 /dev/zero; } >"$m/bad-tag-alone.mp3"
{ printf 'ID3\x03\x00\x00\x7f\x7f\x7f\x7f'; head -c 100 /dev/zero; } >"$m/bad-tag-larger-than-file.mp3"
{ cat "$src_mp3"; printf 'TAG'; noise 125; } >"$m/ok-noise-v1-tag.mp3"
head -c 1048576 /dev/zero >"$m/bad-zeros.mp3"
noise 65536 >"$m/odd-noise.mp3"
cp "$src_jpg" "$m/bad-jpeg-named-mp3.mp3"
{ printf 'RIFF\xff\xff\xff\x7fWAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00data\xff\xff\xff\x7f'; head -c 64 /dev/zero; } >"$m/odd-wav-huge-data-size.mp3"
mkdir "$m/bad-directory.mp3"

echo "make_bad_input: $(ls "$j" | wc -l) pictures, $(ls "$m" | wc -l) soundtracks in $out"
