#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# One check of a release's Debian package (./build.sh release), without
# installing it on this machine: check-deb.sh CHECK DEB_DIR VERSION APP_ID COMPILER [TEST]
# (TEST: the GoogleTest executable the e2e, hidpi and wayland checks run on the
# package's binary). The package is DEB_DIR's of the architecture
# $FLAG_VIEWER_DEB_ARCH, this machine's when unset.
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
test_tmp_make
check=$1 debdir=$2 version=$3 id=$4 cxx=$5 e2e=${6:-}
title="Showing National Flag"

test_unpack_deb "$debdir"
root=$test_tmp/root

# The program, started as the desktop's menu starts it: the entry's Exec line,
# field codes dropped, found on PATH.
start_from_menu() {
    local exec_line
    exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/{s/^Exec=//p}' "$root/usr/share/applications/$id.desktop")
    [ -n "$exec_line" ] || fail "no Exec line in the package's desktop entry"
    # shellcheck disable=SC2086 # the line is split into words as the menu does
    set -- ${exec_line//%[fFuUick]/}
    PATH=$root/usr/bin:$PATH "$@" >"$test_tmp/viewer.log" 2>&1 &
    test_pids+=($!)
    viewer=$!
}

window_info() {
    xwininfo -name "$title" >"$test_tmp/xwininfo" 2>/dev/null
}

info() {
    sed -n "s/^ *$1: *//p" "$test_tmp/xwininfo"
}

# Runs a GoogleTest executable on the package's binary with a filter, and
# fails unless it ran every test the filter names (gtest-filtered.sh): a
# filter that matches nothing runs nothing and passes. A test that skipped
# itself skips the check (77), naming it. run_filtered EXE FILTER
run_filtered() {
    local status=0
    FLAG_VIEWER_BIN=$root/usr/bin/flag-viewer bash "$(dirname "$0")/../support/gtest-filtered.sh" "$@" ||
        status=$?
    [ "$status" -ne 77 ] || exit 77
    [ "$status" -eq 0 ] || fail "$* fails on the packaged viewer"
}

case $check in
apt)
    command -v apt-get >/dev/null || { echo "skipped: no apt-get here"; exit 77; }
    # --simulate resolves the package and its dependencies as an install
    # would, and changes nothing. apt reads dpkg's state from a copy without
    # flag-viewer: one installed here would be "already the newest version",
    # and its dependencies would go unread.
    awk 'BEGIN { RS = ""; ORS = "\n\n" } $0 !~ /(^|\n)Package: flag-viewer(\n|$)/' \
        /var/lib/dpkg/status >"$test_tmp/status"
    out=$(apt-get install --simulate --no-install-recommends -o Dir::State::status="$test_tmp/status" "$deb" 2>&1) \
        || fail "apt-get refuses $deb: $out"
    echo "$out"
    grep -Eq "^Inst flag-viewer(:$deb_arch)? " <<<"$out" || fail "apt-get would not install flag-viewer"
    ;;
control)
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = flag-viewer ] || fail "Package: $(field Package)"
    [ "$(field Architecture)" = "$deb_arch" ] || fail "Architecture: $(field Architecture), not $deb_arch"
    # The upstream version, then the packaging revision.
    [[ $(field Version) == "$version"-* ]] || fail "Version: $(field Version), not $version-..."
    [[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: '$(field Maintainer)', not 'Name <address>'"
    description=$(field Description)
    [ "$(wc -l <<<"$description")" -ge 2 ] || fail "Description has no long part: $description"
    depends=$(field Depends)
    echo "Depends: $depends"
    # From dpkg-shlibdeps: the libraries the binary links, freeglut and GL
    # (libGL or GLVND's libOpenGL/libGLX) among them.
    for want in 'libglut[0-9.]*' 'libgl1|libopengl0|libglx0' 'libc6'; do
        grep -Eq "(^|, )($want)( |,|$)" <<<"$depends" || fail "Depends names no $want: $depends"
    done
    # Desktops show the metainfo's newest release as the version.
    grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" \
        || fail "the metainfo lists no release $version"
    ;;
contents)
    dpkg-deb -c "$deb" >"$test_tmp/contents"
    # The PNG icons of each size in $FLAG_VIEWER_DEB_ICON_SIZES, which a
    # release's packages all carry.
    pngs=()
    for size in ${FLAG_VIEWER_DEB_ICON_SIZES:-}; do
        pngs+=("usr/share/icons/hicolor/${size}x$size/apps/$id.png")
    done
    for f in usr/bin/flag-viewer usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
        usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/man/man1/flag-viewer.1.gz "${pngs[@]}"; do
        grep -q " \./$f\$" "$test_tmp/contents" || fail "not in the package: $f"
    done
    # Everything under /usr, owned by root, the program executable by all,
    # nothing writable by others, and every directory 0755 whatever the umask
    # of whoever built the package.
    awk '$6 != "./" && $6 !~ /^\.\/usr\// { print "outside /usr: " $6; bad = 1 }
         $2 != "root/root" { print "not root-owned: " $6; bad = 1 }
         substr($1, 9, 1) == "w" { print "writable by all: " $6; bad = 1 }
         substr($1, 1, 1) == "d" && $1 != "drwxr-xr-x" { print "directory not 0755: " $6; bad = 1 }
         END { exit bad }' "$test_tmp/contents" || fail "package contents"
    grep -Eq '^-rwxr-xr-x .* \./usr/bin/flag-viewer$' "$test_tmp/contents" || fail "usr/bin/flag-viewer is not 0755"
    # The licence, in Debian's machine-readable form, as the project states it.
    copyright=$root/usr/share/doc/flag-viewer/copyright
    [ -f "$copyright" ] || fail "not in the package: usr/share/doc/flag-viewer/copyright"
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
        fail "the copyright file is not in Debian's machine-readable format"
    grep -qx 'License: MIT' "$copyright" || fail "the copyright file gives no MIT licence"
    ;;
lintian)
    command -v lintian >/dev/null || fail "no lintian (Debian: lintian)"
    # The upload: the source package, and every architecture's packages and
    # their -dbgsym packages. Pedantic, as a Debian developer runs it; any
    # error or warning fails, and every override in debian/ says why.
    changes=("$debdir"/flag-viewer_*_multi.changes)
    [ -f "${changes[0]}" ] || fail "no flag-viewer_*_multi.changes in $debdir"
    status=0
    # lintian leaves a database file of its own in the temporary folder.
    TMPDIR=$test_tmp lintian --pedantic --display-info --fail-on error,warning --tag-display-limit 0 \
        "${changes[0]}" 2>"$test_tmp/lintian.err" || status=$?
    grep -v 'running with root privileges is not recommended' "$test_tmp/lintian.err" >&2 || true
    [ "$status" -eq 0 ] || fail "lintian: errors or warnings in ${changes[0]##*/} (status $status)"
    ;;
hardening)
    test_hardening "$root/usr/bin/flag-viewer" "$cxx"
    ;;
window)
    test_start_xvfb
    start_from_menu
    test_poll 20 window_info || { cat "$test_tmp/viewer.log" >&2; fail "no window titled '$title'"; }
    [ "$(info Width)x$(info Height)" = 300x266 ] || fail "window is $(info Width)x$(info Height), not 300x266"
    pos="$(info 'Absolute upper-left X'),$(info 'Absolute upper-left Y')"
    [ "$pos" = 100,100 ] || fail "window is at $pos, not 100,100"
    kill -0 "$viewer" || fail "the viewer ended"
    ;;
e2e)
    [ -x "$e2e" ] || fail "no end-to-end test executable given"
    run_filtered "$e2e" '*'
    ;;
hidpi)
    # Every high-density case the test build runs on its own binary.
    [ -x "$e2e" ] || fail "no high-density test executable given"
    run_filtered "$e2e" '-DpiChanged.*'
    ;;
wayland)
    # One case: mutter's Xwayland at Xft.dpi 192.
    [ -x "$e2e" ] || fail "no Wayland test executable given"
    run_filtered "$e2e" 'Compositors/HighDensity.*/Mutter'
    ;;
*)
    fail "unknown check $check"
    ;;
esac
echo "ok: $check"
