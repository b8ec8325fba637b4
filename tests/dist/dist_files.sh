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
#   man_statuses  the manual's EXIT STATUS lists the same statuses as the README's
#                 "Exit statuses:" paragraph, number by number
#   package_tools script/setup --package installs what debian/control's Build-Depends name
#                 and the packaging tools, and nothing else (no browser, node or test tools)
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
man_statuses)
  # The manual's: the tags of its EXIT STATUS entries ("0", "128+N").
  mapfile -t manual < <(MANWIDTH=80 man -l "$MAN_PAGE" 2>/dev/null |
    awk '/^[A-Z]/ { section = $0; next } section == "EXIT STATUS" && /^       [0-9]/ { print $1 }' |
    tr -d ' ' | sort -u)
  # The README's: the number that opens each of the paragraph's ";"-separated parts
  # ("128 + N a capture stopped ..." gives 128+N).
  mapfile -t readme < <(awk '/^Exit statuses:/ { on = 1 } on && /^$/ { exit } on' "$SRC/README.md" |
    tr '\n' ' ' | sed 's/^Exit statuses://' | tr ';' '\n' |
    sed -n 's/^ *\([0-9][0-9]*\( *+ *[A-Z]\)\{0,1\}\) .*/\1/p' | tr -d ' ' | sort -u)
  [ "${#manual[@]}" -gt 2 ] || fail "the manual's EXIT STATUS lists only: ${manual[*]}"
  [ "${#readme[@]}" -gt 2 ] || fail "the README's \"Exit statuses:\" lists only: ${readme[*]}"
  only_manual=$(comm -23 <(printf '%s\n' "${manual[@]}") <(printf '%s\n' "${readme[@]}"))
  [ -z "$only_manual" ] || fail "statuses in the manual that the README does not list: $(echo $only_manual)"
  only_readme=$(comm -13 <(printf '%s\n' "${manual[@]}") <(printf '%s\n' "${readme[@]}"))
  [ -z "$only_readme" ] || fail "statuses in the README that the manual does not list: $(echo $only_readme)"
  echo "ok: the manual and the README list the same exit statuses: ${manual[*]}"
  ;;
package_tools)
  mapfile -t listed < <("$SRC/script/setup" --package --list | sort -u)
  # Debian's own reading of the Build-Depends (Dpkg::Deps): the first of alternatives.
  # debhelper-compat is a virtual package that debhelper provides.
  mapfile -t needed < <({ perl -MDpkg::Control::Info -MDpkg::Deps -e '
      my $source = Dpkg::Control::Info->new(filename => $ARGV[0])->get_source;
      for my $field (qw(Build-Depends Build-Depends-Arch Build-Depends-Indep)) {
        next unless defined $source->{$field};
        for my $dep (deps_parse($source->{$field}, build_dep => 1)->get_deps) {
          my @alternatives = $dep->isa("Dpkg::Deps::OR") ? $dep->get_deps : ($dep);
          print $alternatives[0]->{package}, "\n";
        }
      }' "$SRC/debian/control" || fail "debian/control unreadable"; } | sed 's/^debhelper-compat$/debhelper/')
  [ "${#needed[@]}" -gt 3 ] || fail "debian/control names only: ${needed[*]}"
  expected=$(printf '%s\n' "${needed[@]}" build-essential dpkg-dev debhelper lintian | sort -u)
  missing=$(comm -23 <(echo "$expected") <(printf '%s\n' "${listed[@]}"))
  [ -z "$missing" ] || fail "script/setup --package leaves out: $(echo $missing)"
  extra=$(comm -13 <(echo "$expected") <(printf '%s\n' "${listed[@]}"))
  [ -z "$extra" ] || fail "script/setup --package also installs: $(echo $extra)"
  echo "ok: script/setup --package installs the ${#needed[@]} Build-Depends and the packaging tools, nothing else"
  ;;
*)
  fail "unknown check $CHECK"
  ;;
esac
