#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# One check of an installed tree, with the validator a distribution uses for
# that kind of file: check-installed.sh CHECK PREFIX APP_ID COMPILER ICON_SIZE...
# PREFIX is the staged /usr.
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
test_tmp_make
check=$1 prefix=$2 id=$3 cxx=$4
shift 4
sizes=("$@")

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
icons=$prefix/share/icons/hicolor
man=$prefix/share/man/man1/flag-viewer.1.gz

# A key of the desktop entry's main group.
desktop_key() {
    sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$1"'=//p}' "$desktop"
}

case $check in
files)
    [ -x "$prefix/bin/flag-viewer" ] || fail "no executable bin/flag-viewer"
    for f in "$desktop" "$metainfo" "$icons/scalable/apps/$id.svg" "$man"; do
        [ -f "$f" ] || fail "not installed: ${f#"$prefix"/}"
    done
    for n in "${sizes[@]}"; do
        png=$icons/${n}x$n/apps/$id.png
        [ -f "$png" ] || fail "not installed: ${png#"$prefix"/} (is rsvg-convert from librsvg2-bin there at configure time?)"
        kind=$(file -b "$png")
        [[ $kind == "PNG image data, $n x $n,"* ]] || fail "$png: $kind, not a ${n}x$n PNG"
    done
    ;;
desktop)
    command -v desktop-file-validate >/dev/null || fail "no desktop-file-validate (Debian: desktop-file-utils)"
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    # The menu starts whatever Exec names from PATH, and looks the icon up by
    # name in the theme: both must be what this tree installs.
    exec_cmd=$(desktop_key Exec)
    [ "${exec_cmd%% *}" = flag-viewer ] || fail "Exec=$exec_cmd does not start flag-viewer"
    icon=$(desktop_key Icon)
    [ -f "$icons/scalable/apps/$icon.svg" ] || fail "Icon=$icon is not an icon of this tree"
    [ -n "$(desktop_key Comment)" ] || fail "no Comment"
    ;;
metainfo)
    command -v appstreamcli >/dev/null || fail "no appstreamcli (Debian: appstream)"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate: $metainfo"
    # The tree as a whole: the metainfo with the desktop entry and icon it names.
    appstreamcli validate-tree --no-net "$(dirname "$prefix")" || fail "appstreamcli validate-tree"
    grep -q '<screenshot' "$metainfo" || fail "no screenshot in $metainfo"
    ;;
manpage)
    command -v man >/dev/null || fail "no man (Debian: man-db)"
    # groff reports on standard error; any report counts.
    MANWIDTH=80 man --warnings -l "$man" >"$test_tmp/page" 2>"$test_tmp/warnings" || fail "man could not render $man"
    [ ! -s "$test_tmp/warnings" ] || fail "man --warnings: $(cat "$test_tmp/warnings")"
    for section in NAME SYNOPSIS DESCRIPTION CONTROLS OPTIONS 'EXIT STATUS'; do
        grep -q "^$section\$" "$test_tmp/page" || fail "the manual page has no $section section"
    done
    ;;
hardening)
    test_hardening "$prefix/bin/flag-viewer" "$cxx"
    ;;
*)
    fail "unknown check $check"
    ;;
esac
echo "ok: $check"
