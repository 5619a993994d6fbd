#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# tools/new-version.sh in a scratch clone of the checkout's commit, read
# back by what reads each place it writes: dpkg-parsechangelog, CMake,
# appstreamcli and man. Then the same version again, which it refuses,
# changing nothing.
#
#   tests/repository/check-new-version.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tests/repository/lib.sh
. tests/repository/lib.sh
flag_viewer_need appstream man-db cmake "${FLAG_VIEWER_BUILD_PACKAGES[@]}"

clone=$repo_tmp/clone
git clone --quiet --no-checkout "$PWD" "$clone"
git -C "$clone" checkout --quiet --detach "$(git rev-parse HEAD)"
old=$(dpkg-parsechangelog -l "$clone/debian/changelog" -S Version)
old=${old%-*}
# The next version, its last number one higher.
new=${old%.*}.$((${old##*.} + 1))
change='Sharper rays & a <new> look.'

(cd "$clone" && env -u DEBEMAIL -u DEBFULLNAME -u EMAIL -u NAME tools/new-version.sh "$new" "$change") \
    >"$repo_tmp/new-version.log" 2>&1 || { cat "$repo_tmp/new-version.log" >&2; fail "new-version.sh $new failed"; }

entry() {
    dpkg-parsechangelog -l "$clone/debian/changelog" -S "$1"
}
[ "$(entry Version)" = "$new-1" ] || fail "debian/changelog's entry is $(entry Version), not $new-1"
[ "$(entry Distribution)" = unstable ] || fail "the entry is for $(entry Distribution), not unstable"
maintainer=$(sed -n 's/^Maintainer: //p' "$clone/debian/control")
[ "$(entry Maintainer)" = "$maintainer" ] || fail "the entry is by '$(entry Maintainer)', not debian/control's '$maintainer'"
[[ $(entry Changes) == *"* $change"* ]] || fail "the entry does not say '$change': $(entry Changes)"
date=$(date -u -d "$(entry Date)" +%F)

build=$clone/build/configured
cmake -S "$clone" -B "$build" -DFLAG_VIEWER_BUILD_TESTS=OFF >"$repo_tmp/cmake.log" 2>&1 ||
    { cat "$repo_tmp/cmake.log" >&2; fail "the new version's CMake configuration fails"; }
cmake_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$cmake_version" = "$new" ] || fail "CMake's project version is $cmake_version, not $new"

metainfo=$(find "$build/data" -name '*.metainfo.xml')
appstreamcli validate --no-net "$metainfo" >"$repo_tmp/appstream.log" 2>&1 ||
    { cat "$repo_tmp/appstream.log" >&2; fail "appstreamcli does not take the new metainfo"; }
# Its releases, newest first, each with its date; the change as its text.
releases=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' "$metainfo")
[ "$(head -n 1 <<<"$releases")" = "$new $date" ] || fail "the metainfo's releases start with $(head -n 1 <<<"$releases"), not $new $date"
before=$(git -C "$clone" show HEAD:data/example.flag_viewer.FlagViewer.metainfo.xml.in)
before=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' <<<"$before")
[ "$(sed -n 2p <<<"$releases")" = "$(head -n 1 <<<"$before")" ] || fail "the metainfo's earlier release is gone"
grep -qF '<p>Sharper rays &amp; a &lt;new&gt; look.</p>' "$metainfo" || fail "the metainfo's new release does not say '$change'"

# The man page's footer, as man shows it.
footer=$(MANWIDTH=80 man -l "$clone/man/flag-viewer.1" 2>/dev/null | sed '/^$/d' | tail -n 1)
[[ $footer =~ ^flag-viewer\ $new\ +$date\ +FLAG-VIEWER\(1\)$ ]] || fail "the man page's footer is '$footer'"

# The examples name the new version's artifacts, and none of the old.
grep -qF "flag-viewer_$new-1_amd64.deb" "$clone/README.md" || fail "README.md does not name flag-viewer_$new-1_amd64.deb"
left=$(grep -nE "flag-viewer[-_]${old//./\\.}[-_.]" "$clone/README.md" "$clone/docs/platforms.md" || true)
[ -z "$left" ] || fail "the examples still name $old: $left"
echo "ok: new-version.sh $new: the changelog, CMake, the metainfo, the man page and the examples"

git -C "$clone" -c user.name=flag-viewer -c user.email=flag-viewer@test.invalid commit --quiet --all -m "$new"
if (cd "$clone" && tools/new-version.sh "$new") >"$repo_tmp/again.log" 2>&1; then
    fail "new-version.sh $new ran again on $new"
fi
grep -q "is not higher" "$repo_tmp/again.log" || { cat "$repo_tmp/again.log" >&2; fail "it did not say why it refused"; }
[ -z "$(git -C "$clone" status --porcelain --untracked-files=no)" ] || fail "refusing, it changed the checkout"
echo "ok: new-version.sh $new refused once at $new, changing nothing"
