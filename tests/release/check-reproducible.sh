#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Two release builds (./build.sh release) of the checkout's commit, each in a
# fresh clone of its own, must give the same bytes:
#
#   tests/release/check-reproducible.sh [KEEP]
#
# The two differ in what one builder's machine may differ in from another's:
#
#   the clone's path     $tmp/a                  $tmp/second/build-b (longer, deeper)
#   the clock            the real one            a day, an hour, a minute and a second ahead (faketime)
#   the time zone        UTC                     Pacific/Auckland
#   the locale           C.UTF-8                 en_US.UTF-8 (made with localedef if the machine lacks it)
#   the umask            022                     077
#
# and the second starts when the first has ended. The Debian packages are
# built by sbuild, in a clean chroot that takes none of these from the
# builder, at a build path sbuild picks at random each time, as anyone's
# sbuild of the source package builds them. Both releases must be the same
# bytes, but for the build records (tests/release/compare.sh), name every
# artifact, and check with sha256sum -c. On a difference diffoscope shows
# what differs in each file, and its report and the two release folders are
# kept in KEEP (build/reproducible).
#
# The commit is the checkout's HEAD: changes not committed are not in it.
set -euo pipefail
cd "$(dirname "$0")/../.."
keep=$(realpath -m "${1:-build/reproducible}")

# shellcheck source=tests/lib.sh
. tests/lib.sh

commit=$(git rev-parse --verify HEAD)
# shellcheck source=tools/deps.sh
. tools/deps.sh
# shellcheck source=tools/trees.sh
. tools/trees.sh
# shellcheck source=tests/release/compare.sh
. tests/release/compare.sh
# A tree of this run's, which the next run removes if this one is killed.
flag_viewer_tree_make tmp reproducible
# shellcheck disable=SC2154 # set by flag_viewer_tree_make
flag_viewer_tree_removed_on_exit "$tmp"
rm -rf "$keep"

# glibc reads a locale from LOCPATH before its own folder, so one this
# machine lacks is compiled there from the sources of Debian's locales.
locale_env=()
locales=$(locale -a 2>/dev/null || true)
if ! grep -qix 'en_US.utf-\?8' <<<"$locales"; then
    mkdir -p "$tmp/locale"
    localedef -i en_US -f UTF-8 "$tmp/locale/en_US.UTF-8" 2>/dev/null || [ -d "$tmp/locale/en_US.UTF-8" ] ||
        fail "localedef could not make en_US.UTF-8 (Debian: locales)"
    locale_env=(LOCPATH="$tmp/locale")
fi
[ "$(env "${locale_env[@]}" LC_ALL=en_US.UTF-8 locale charmap 2>/dev/null)" = UTF-8 ] ||
    fail "the locale en_US.UTF-8 cannot be set"
[ -f /usr/share/zoneinfo/Pacific/Auckland ] || fail "no time zone Pacific/Auckland (Debian: tzdata)"

# build NAME CLONE UMASK COMMAND...: clones the commit into CLONE and runs
# ./build.sh release there with the umask, through COMMAND (env ...).
build() {
    local name=$1 clone=$2 mask=$3
    shift 3
    echo "check-reproducible.sh: release $name in $clone, $*, umask $mask" >&2
    # The clone too is made under the umask, as a builder's own checkout is:
    # its files' modes are the builder's.
    (umask "$mask" && git clone --quiet --no-checkout "$PWD" "$clone" &&
        git -C "$clone" checkout --quiet --detach "$commit" &&
        cd "$clone" && "$@" ./build.sh release) >"$tmp/$name.out" 2>"$tmp/$name.log" || {
        tail -n 40 "$tmp/$name.log" >&2
        fail "release $name did not build"
    }
    cat "$tmp/$name.out"
}
a=$tmp/a b=$tmp/second/build-b
mkdir -p "$tmp/second"
build a "$a" 022 env TZ=UTC LC_ALL=C.UTF-8
# FAKE_UTIME: a file's time set to "now" is the clock's now, a day ahead,
# as on a machine whose clock is ahead; without it Debian 12's libfaketime
# refuses such a utime (EINVAL), which dpkg-source makes as it unpacks
# freeglut's source for the Windows build.
build b "$b" 077 faketime -f +90061 env FAKE_UTIME=1 TZ=Pacific/Auckland LC_ALL=en_US.UTF-8 "${locale_env[@]}"

sums_a=$a/build/release/SHA256SUMS sums_b=$b/build/release/SHA256SUMS
for sums in "$sums_a" "$sums_b"; do
    (cd "$(dirname "$sums")" && sha256sum --check --strict --quiet SHA256SUMS) || fail "sha256sum -c fails in $(dirname "$sums")"
done
# Every artifact named, each once.
shopt -s extglob
mapfile -t names < <(awk '{ print $2 }' "$sums_a")
patterns=('flag-viewer-+([0-9.]).tar.gz' 'flag-viewer_+([0-9.]).orig.tar.gz' 'flag-viewer_*.debian.tar.xz'
    'flag-viewer_*.dsc' 'flag-viewer_*_multi.changes' 'flag-viewer-*-win64.exe' 'flag-viewer-*-win64.zip'
    'flag-viewer-*-web.tar.gz' flag-viewer.sources)
for arch in "${FLAG_VIEWER_DEB_ARCHITECTURES[@]}"; do
    patterns+=("flag-viewer_*_$arch.deb" "flag-viewer-dbgsym_*_$arch.deb" "flag-viewer_*_$arch.buildinfo")
done
for pattern in "${patterns[@]}"; do
    count=0
    for name in "${names[@]}"; do
        # shellcheck disable=SC2053 # the pattern is a pattern
        [[ $name == $pattern ]] && count=$((count + 1))
    done
    [ "$count" -eq 1 ] || fail "SHA256SUMS names $count files like $pattern: ${names[*]}"
done

if release_differences "$a/build/release" "$b/build/release" >"$tmp/differences" 2>&1; then
    echo "ok: two builds, the same bytes, but for the build records' dates and paths:"
    cat "$sums_a"
    exit 0
fi

mkdir -p "$keep"
cp -r "$a/build/release" "$keep/a"
cp -r "$b/build/release" "$keep/b"
echo "The two builds differ:" >&2
cat "$tmp/differences" >&2
# Each file that differs, as diffoscope sees it; the whole report is kept.
while read -r _ file; do
    [[ ! $file =~ \.(buildinfo|changes)$ ]] || continue
    cmp -s "$keep/a/$file" "$keep/b/$file" && continue
    diffoscope --no-progress --max-diff-block-lines 40 --text "$keep/$file.diffoscope.txt" \
        "$keep/a/$file" "$keep/b/$file" >/dev/null 2>"$keep/$file.diffoscope.log" || true
    [ -s "$keep/$file.diffoscope.txt" ] || fail "diffoscope compared nothing: $(cat "$keep/$file.diffoscope.log")"
    head -n 150 "$keep/$file.diffoscope.txt" >&2
done <"$sums_a"
fail "the release is not reproducible; diffoscope's reports and both releases are in $keep"
