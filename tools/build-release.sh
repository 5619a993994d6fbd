#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Installs what is missing and builds every artifact of a release, named by
# the project's version, into build/release:
#
#   flag-viewer-<version>.tar.gz              the source, git archive of the commit
#   flag-viewer_<version>.orig.tar.gz         the same bytes, under the name Debian's source package takes
#   flag-viewer_<version>-<rev>.debian.tar.xz the packaging (debian/)
#   flag-viewer_<version>-<rev>.dsc           the Debian source package
#   flag-viewer_<version>-<rev>_<arch>.deb    the Debian package, for amd64, arm64 and armhf
#   flag-viewer-dbgsym_<version>-<rev>_<arch>.deb  its debugging symbols
#   flag-viewer_<version>-<rev>_<arch>.buildinfo   the record of each build
#   flag-viewer_<version>-<rev>_multi.changes the upload: the source and every build
#   flag-viewer-<version>-win64.exe           the Windows installer
#   flag-viewer-<version>-win64.zip           the portable Windows zip
#   flag-viewer-<version>-web.tar.gz          the web site, one folder for any static host
#   and, from tools/publish-release.sh: the apt repositories apt/ and
#   apt-debug/ (the -dbgsym packages), flag-viewer.sources for apt, and
#   SHA256SUMS; signed with the owners' key when FLAG_VIEWER_SIGNING_KEY names
#   it (the upload, the repositories' InRelease and Release.gpg, and
#   SHA256SUMS.asc), with its public half as flag-viewer.gpg.
#
# The Debian packages are built as Debian builds them: the source package,
# made from the source tarball, is built by sbuild in a clean Debian 12
# chroot that mmdebstrap makes, natively for amd64 and cross-built
# (sbuild --host) for arm64 and armhf. Nothing of the builder's machine but
# Debian 12's packages reaches those builds, so anyone's sbuild of the .dsc
# makes the same .debs. $FLAG_VIEWER_SBUILD_CHROOTS names a folder where the
# chroot's tarball is made once and kept for the next build; otherwise it is
# made for this build and removed after it.
#
# Two builds of one commit give the same bytes, wherever the checkout is and
# whenever, in whatever time zone, locale and umask they are made, but for
# the build records (.buildinfo, and the .changes that lists them), which
# say when and where each build ran. The source's time stamps are the
# commit's (SOURCE_DATE_EPOCH, unless it is set); the Debian packages', as
# in Debian, the changelog entry's.
#
# Prints the folder, then each file with its size in bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/deps.sh
. tools/deps.sh
# shellcheck source=tools/trees.sh
. tools/trees.sh
# shellcheck source=tools/sbuild.sh
. tools/sbuild.sh
flag_viewer_need "${FLAG_VIEWER_RELEASE_PACKAGES[@]}"

git rev-parse --verify --quiet HEAD >/dev/null || {
    echo "build-release.sh: a release is made from a git checkout (its commit's time and source); clone the repository" >&2
    exit 1
}
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
[[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || {
    echo "build-release.sh: SOURCE_DATE_EPOCH must be seconds since 1970, not '$SOURCE_DATE_EPOCH'" >&2
    exit 2
}
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "build-release.sh: the checkout has changes that are not committed; the Windows and web artifacts are built with them, the source and the Debian packages are the commit without them" >&2
fi
umask 022

out=build/release
trees=build/release-trees
say() {
    echo "build-release.sh: $*" >&2
}
rm -rf "$out"
mkdir -p "$out" "$trees"

# The version, from the one place that names it for every artifact.
deb_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
version=${deb_version%-*}
cmake_version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
[ "$version" = "$cmake_version" ] || {
    say "debian/changelog is at $deb_version, CMakeLists.txt at $cmake_version: tools/new-version.sh sets both"
    exit 1
}

say "the source and the Debian source package"
source=flag-viewer-$version
# Files 0644 or 0755 as git has them, and their line ends as committed,
# whatever the builder's git configuration says (tar.umask's default would
# leave them group-writable).
git -c tar.umask=0022 -c core.autocrlf=false archive --format=tar --prefix="$source/" HEAD |
    gzip -9n >"$out/$source.tar.gz"
cp "$out/$source.tar.gz" "$out/flag-viewer_$version.orig.tar.gz"
unpacked=$trees/source
rm -rf "$unpacked" "$trees/sbuild"
mkdir -p "$unpacked"
tar -xzf "$out/$source.tar.gz" -C "$unpacked"
ln -s "$(realpath "$out")/flag-viewer_$version.orig.tar.gz" "$unpacked/"
(cd "$unpacked/$source" && dpkg-source --build . && dpkg-genchanges --build=source -O"../source.changes") \
    >"$trees/source.log" 2>&1 || {
    cat "$trees/source.log" >&2
    say "dpkg-source could not make the source package"
    exit 1
}
dsc=flag-viewer_$deb_version.dsc
cp "$unpacked/$dsc" "$unpacked/flag-viewer_$deb_version.debian.tar.xz" "$out/"

say "the Debian packages for ${FLAG_VIEWER_DEB_ARCHITECTURES[*]}, built by sbuild in a clean Debian 12"
chroots=${FLAG_VIEWER_SBUILD_CHROOTS:-}
if [ -z "$chroots" ]; then
    flag_viewer_tree_make chroots sbuild
    flag_viewer_tree_removed_on_exit "$chroots"
fi
flag_viewer_sbuild_chroot "$chroots" bookworm
flag_viewer_sbuild_all "$chroots" bookworm "$out/$dsc" "$trees/sbuild" || exit 1
changes=("$unpacked/source.changes")
for arch in "${FLAG_VIEWER_DEB_ARCHITECTURES[@]}"; do
    cp "$trees/sbuild/$arch"/*_"$arch".deb "$trees/sbuild/$arch"/*_"$arch".buildinfo "$out/"
    changes+=("$trees/sbuild/$arch/flag-viewer_${deb_version}_$arch.changes")
done
# One upload for the source and every architecture, as a buildd's uploads
# add up in the archive.
# (mergechanges names its temporary files unquoted: a folder of the
# release's own, by a path relative to the checkout, takes no blank from it.)
TMPDIR=$trees mergechanges -f "${changes[@]}"
mv "${changes[0]%/*}/flag-viewer_${deb_version}_multi.changes" "$out/"

say "the Windows installer and zip"
# The tree is made anew, so that nothing of an earlier commit (an exe linked
# then, with that commit's time) is left in it; freeglut, which is the same
# for every commit, is kept.
windows=$trees/windows
if [ -d "$windows" ]; then
    find "$windows" -mindepth 1 -maxdepth 1 ! -name freeglut -exec rm -rf {} +
fi
FLAG_VIEWER_WINDOWS_BUILD=$windows tools/build-windows.sh >/dev/null
installer=flag-viewer-$version-win64.exe zip=flag-viewer-$version-win64.zip
cp "$windows/$installer" "$windows/$zip" "$out/"
# CPack's zip lists a folder's entries as the file system gives them, with
# the modes of its staging tree.
strip-nondeterminism --type zip --timestamp "$SOURCE_DATE_EPOCH" "$out/$zip"

say "the web site"
site=flag-viewer-$version-web
rm -rf "$trees/web-build" "${trees:?}/$site"
FLAG_VIEWER_WEB_BUILD=$trees/web-build FLAG_VIEWER_WEB_SITE=$trees/$site tools/build-web.sh >/dev/null
tar --create --file=- --directory="$trees" --format=gnu --sort=name --mtime="@$SOURCE_DATE_EPOCH" \
    --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX "$site" | gzip -9n >"$out/$site.tar.gz"

say "the apt repository, the checksums and the signatures"
tools/publish-release.sh "$out"

echo "$out"
find "$out" -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort | while read -r file; do
    printf '  %10d  %s\n' "$(stat -c %s "$out/$file")" "$file"
done
