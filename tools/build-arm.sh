#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Cross-builds the viewer's Debian packages for arm64 and armhf with Debian's
# cross toolchains and each architecture's own libraries, installed beside the
# system's (multiarch):
#
#   tools/build-arm.sh TREES
#
# leaves TREES/linux-<arch>/package/flag-viewer_<version>-1_<arch>.deb. It is
# meant for a Debian system of its own with those architectures added, which
# tools/build-release.sh makes with tools/on-debian.sh: a developer's own dpkg
# is never given foreign architectures. The toolchain files are
# cmake/toolchains/linux-<arch>.cmake.
#
# The system has a clock and a locale of its own. For a check that builds
# made apart give the same bytes, $FLAG_VIEWER_ARM_FAKETIME (an offset, as
# faketime -f takes it) and $FLAG_VIEWER_ARM_LOCALE (as en_US.UTF-8) make
# the builds run on another clock and in another locale.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/deps.sh
. tools/deps.sh
[ $# -eq 1 ] || { echo "usage: $0 TREES" >&2; exit 2; }
trees=$1
flag_viewer_need_arm_architectures build-arm.sh
flag_viewer_need "${FLAG_VIEWER_ARM_BUILD_PACKAGES[@]}"
if [ -n "${FLAG_VIEWER_ARM_LOCALE:-}" ] && [ "${LC_ALL:-}" != "$FLAG_VIEWER_ARM_LOCALE" ]; then
    flag_viewer_need locales
    # glibc reads a locale from LOCPATH before its own folder.
    export LOCPATH=$trees/locale
    mkdir -p "$LOCPATH"
    localedef -i "${FLAG_VIEWER_ARM_LOCALE%%.*}" -f "${FLAG_VIEWER_ARM_LOCALE#*.}" "$LOCPATH/$FLAG_VIEWER_ARM_LOCALE" ||
        [ -d "$LOCPATH/$FLAG_VIEWER_ARM_LOCALE" ] || { echo "build-arm.sh: no locale $FLAG_VIEWER_ARM_LOCALE" >&2; exit 1; }
    LC_ALL=$FLAG_VIEWER_ARM_LOCALE exec "$0" "$@"
fi
if [ -n "${FLAG_VIEWER_ARM_FAKETIME:-}" ] && [ -z "${FAKETIME:-}" ]; then
    flag_viewer_need faketime
    # FAKE_UTIME: "now" for a file's time is the faked now, as on a machine
    # whose clock is ahead.
    exec faketime -f "$FLAG_VIEWER_ARM_FAKETIME" env FAKE_UTIME=1 "$0" "$@"
fi
umask 022

werror=OFF
[ "${CI:-}" = true ] && werror=ON
for arch in "${FLAG_VIEWER_ARM_ARCHITECTURES[@]}"; do
    tree=$trees/linux-$arch
    rm -rf "$tree"
    cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/linux-$arch.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DFLAG_VIEWER_BUILD_TESTS=OFF -DFLAG_VIEWER_WERROR="$werror" >/dev/null
    cmake --build "$tree" --parallel "$(nproc)" >/dev/null
    # dpkg-shlibdeps reads the binary with the target's objdump and finds its
    # libraries among the target's, as told by DEB_HOST_ARCH.
    DEB_HOST_ARCH=$arch cpack -G DEB --config "$tree/CPackConfig.cmake" -B "$tree/package" >/dev/null
    ls "$tree"/package/*_"$arch".deb
done
