#!/usr/bin/env bash
# The files that go out with the program, as the build configured them (build/dist/):
#   version       debian/changelog and --version carry the version CMake sets (dpkg takes
#                 the package's version from the changelog)
#   desktop       the desktop entry passes desktop-file-validate, starts the installed
#                 program and names an icon that make_icons painted at every size
#   metainfo      the AppStream metainfo passes appstreamcli validate, for this version
#   man_renders   man renders the manual page without a warning
#   man_options   every option of --help has its own entry in the manual's OPTIONS, and
#                 every entry there is an option of --help
# Usage: dist_files.sh CHECK DEMO DIST_FOLDER SOURCE_FOLDER VERSION PROGRAM_PATH ICON_FOLDER
set -u
CHECK=$1 DEMO=$2 DIST=$3 SRC=$4 VERSION=$5 PROGRAM_PATH=$6 ICONS=$7
MAN_PAGE=$DIST/qorvel-demo.6
fail() { echo "FAIL: $*" >&2; exit 1; }
desktop=$(ls "$DIST"/*.desktop) || fail "no desktop entry in $DIST"
metainfo=$(ls "$DIST"/*.metainfo.xml) || fail "no metainfo in $DIST"

case $CHECK in
version)
  changelog=$(dpkg-parsechangelog -l "$SRC/debian/changelog" -S Version) || fail "debian/changelog unreadable"
  # Without the epoch and the Debian revision, if any: the version of the program itself.
  upstream=${changelog#*:}
  upstream=${upstream%-*}
  [ "$upstream" = "$VERSION" ] ||
    fail "debian/changelog says $changelog, CMake says $VERSION: add a changelog entry (dch -v $VERSION)"
  [ "$("$DEMO" --version)" = "qorvel-demo $VERSION" ] || fail "--version prints '$("$DEMO" --version)'"
  echo "ok: version $VERSION in CMake, debian/changelog ($changelog) and --version"
  ;;
desktop)
  out=$(desktop-file-validate "$desktop" 2>&1)
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  [ "$exec_line" = "$PROGRAM_PATH" ] || fail "Exec=$exec_line, the program is installed as $PROGRAM_PATH"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  for size in 48 64 128 256; do
    png=$ICONS/hicolor/${size}x$size/apps/$icon.png
    [ "$(ffprobe -v error -show_entries stream=width,height,pix_fmt -of csv=p=0 "$png" 2>/dev/null)" = \
      "$size,$size,rgba" ] || fail "$png is not a ${size}x$size RGBA PNG"
  done
  echo "ok: $(basename "$desktop") is valid, runs $exec_line, icon $icon at 48 to 256 px"
  ;;
metainfo)
  appstreamcli validate --no-net --pedantic "$metainfo" >"$DIST/validate.log" 2>&1 ||
    { cat "$DIST/validate.log" >&2; fail "appstreamcli validate"; }
  grep -q "<release version=\"$VERSION\"" "$metainfo" || fail "the metainfo has no release $VERSION"
  id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")
  grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $(basename "$desktop")"
  echo "ok: $(basename "$metainfo") is valid, component $id, release $VERSION"
  ;;
man_renders)
  warnings=$(MANWIDTH=80 man -l --warnings "$MAN_PAGE" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l --warnings: $warnings"
  [ "$(MANWIDTH=80 man -l "$MAN_PAGE" 2>/dev/null | grep -c .)" -gt 50 ] || fail "the page renders nearly empty"
  echo "ok: the manual page renders without warnings"
  ;;
man_options)
  help=$("$DEMO" --help) || fail "--help failed"
  mapfile -t help_options < <(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u)
  [ "${#help_options[@]}" -gt 5 ] || fail "--help lists only: ${help_options[*]}"
  # The entries of the OPTIONS section: its lines that start at the tag column with "-"
  # ("--size", "-h, --help"), with the long options they name.
  rendered=$(MANWIDTH=80 man -l "$MAN_PAGE" 2>/dev/null)
  mapfile -t entries < <(awk '/^[A-Z]/ { section = $0 } section == "OPTIONS" && /^       -/' <<<"$rendered" |
    grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
  missing=$(comm -23 <(printf '%s\n' "${help_options[@]}") <(printf '%s\n' "${entries[@]}"))
  [ -z "$missing" ] || fail "options of --help without an entry in the manual's OPTIONS: $(echo $missing)"
  stale=$(comm -13 <(printf '%s\n' "${help_options[@]}") <(printf '%s\n' "${entries[@]}"))
  [ -z "$stale" ] || fail "entries in the manual's OPTIONS that --help does not know: $(echo $stale)"
  echo "ok: the manual documents all ${#help_options[@]} options of --help: ${help_options[*]}"
  ;;
*)
  fail "unknown check $CHECK"
  ;;
esac
