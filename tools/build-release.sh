#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Installs what is missing and builds every artifact of a release, named by
# the project's version, into build/release:
#
#   flag-viewer_<version>-1_amd64.deb     the Debian package
#   flag-viewer_<version>-1_arm64.deb     the same for 64-bit Arm (Raspberry Pi 3 and later, Arm laptops)
#   flag-viewer_<version>-1_armhf.deb     the same for 32-bit ARMv7 with hardware floating point (Raspberry Pi 2 and later)
#   flag-viewer-<version>-win64.exe       the Windows installer
#   flag-viewer-<version>-win64.zip       the portable Windows zip
#   flag-viewer-<version>-web.tar.gz      the web site, one folder for any static host
#   flag-viewer-<version>.tar.gz          the source, git archive of the commit
#   SHA256SUMS                            their checksums, for sha256sum -c
#
# Two builds of one commit give the same bytes, wherever the checkout is and
# whenever, in whatever time zone, locale and umask they are made. Every time
# stamp is SOURCE_DATE_EPOCH, the commit's own time unless it is set.
#
# The Arm packages are cross-built in a Debian 12 system of their own
# (tools/build-arm.sh run by tools/on-debian.sh), which has those
# architectures; it is made for the build and removed after it, or kept in
# $FLAG_VIEWER_ARM_ROOT for the next build when that is set. It is given the
# checkout at its own path, and the builder's umask and time zone.
#
# Prints the folder, then each file with its size in bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/deps.sh
. tools/deps.sh
flag_viewer_need "${FLAG_VIEWER_BUILD_PACKAGES[@]}" "${FLAG_VIEWER_RELEASE_PACKAGES[@]}"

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
    echo "build-release.sh: the checkout has changes that are not committed; the artifacts are built with them, the source tarball is the commit without them" >&2
fi
# CPack writes the .deb's own members (debian-binary, control.tar.gz,
# data.tar.gz) with the modes the umask gives new files.
umask 022

out=build/release
trees=build/release-trees
werror=OFF
[ "${CI:-}" = true ] && werror=ON
say() {
    echo "build-release.sh: $*" >&2
}
rm -rf "$out"
mkdir -p "$out" "$trees"

# Each platform's tree is made anew, so that nothing of an earlier commit
# (an exe linked then, with that commit's time) is left in it; Windows'
# freeglut, which is the same for every commit, is kept.
say "the Debian package"
linux=$trees/linux
rm -rf "$linux"
cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=Release -DFLAG_VIEWER_BUILD_TESTS=OFF \
    -DFLAG_VIEWER_WERROR="$werror" >/dev/null
cmake --build "$linux" --parallel "$(nproc)" >/dev/null
cpack -G DEB --config "$linux/CPackConfig.cmake" -B "$linux/package" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
debs=("$linux"/package/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    say "cpack made no single .deb: ${debs[*]}"
    exit 1
fi
cp "${debs[0]}" "$out/"

say "the arm64 and armhf Debian packages, cross-built in a Debian 12 system of their own"
arm_root=()
[ -z "${FLAG_VIEWER_ARM_ROOT:-}" ] || arm_root=(--keep "$FLAG_VIEWER_ARM_ROOT")
arm_log=$trees/arm.log
tools/on-debian.sh "${arm_root[@]}" --here \
    --architectures "$(IFS=, && echo "${FLAG_VIEWER_ARM_ARCHITECTURES[*]}")" 12 tools/build-arm.sh "$trees" \
    >"$arm_log" 2>&1 || {
    tail -n 40 "$arm_log" >&2
    say "the Arm packages did not build; all of it is in $arm_log"
    exit 1
}
arm_debs=()
for arch in "${FLAG_VIEWER_ARM_ARCHITECTURES[@]}"; do
    arch_debs=("$trees/linux-$arch"/package/*_"$arch".deb)
    if [ ${#arch_debs[@]} -ne 1 ] || [ ! -f "${arch_debs[0]}" ]; then
        say "the $arch build made no single .deb: ${arch_debs[*]}"
        exit 1
    fi
    cp "${arch_debs[0]}" "$out/"
    arm_debs+=("$(basename "${arch_debs[0]}")")
done

say "the Windows installer and zip"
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

say "the source"
source=flag-viewer-$version
# Files 0644 or 0755 as git has them, and their line ends as committed,
# whatever the builder's git configuration says (tar.umask's default would
# leave them group-writable).
git -c tar.umask=0022 -c core.autocrlf=false archive --format=tar --prefix="$source/" HEAD |
    gzip -9n >"$out/$source.tar.gz"

artifacts=("$(basename "${debs[0]}")" "${arm_debs[@]}" "$installer" "$zip" "$site.tar.gz" "$source.tar.gz")
(cd "$out" && sha256sum -- "${artifacts[@]}" >SHA256SUMS)

echo "$out"
for file in "${artifacts[@]}" SHA256SUMS; do
    printf '  %10d  %s\n' "$(stat -c %s "$out/$file")" "$file"
done
