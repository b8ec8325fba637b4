#!/usr/bin/env bash
# The core stands alone: no file under core/ includes a window-system or sound header, or
# anything of the desktop, the capture, the program or the browser shell. Everything it asks
# of a platform goes through platform/.
# Usage: core_boundary.sh SOURCE_DIR
set -uo pipefail
src="$1"
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|X11/|emscripten|AL/|alsa/|turbojpeg|jpeglib|png\.h|desktop/|capture/|program/|web/)' \
  "$src/core" --include='*.cpp' --include='*.h' | sed "s#^$src/##")
if [ -n "$found" ]; then
  echo "layout: the core includes what only a shell may:" >&2
  echo "$found" >&2
  exit 1
fi
# Every quoted include of the core names a file of the core or of platform/.
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src/core" --include='*.cpp' --include='*.h' |
  grep -vE '#[[:space:]]*include[[:space:]]*"(core|platform)/' | sed "s#^$src/##")
if [ -n "$found" ]; then
  echo "layout: the core includes files from outside core/ and platform/:" >&2
  echo "$found" >&2
  exit 1
fi
echo "layout: the core includes only core/, platform/ and system GL headers"
