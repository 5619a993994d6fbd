#!/usr/bin/env bash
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
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/deps.sh
. tools/deps.sh
[ $# -eq 1 ] || { echo "usage: $0 TREES" >&2; exit 2; }
trees=$1
flag_viewer_need_arm_architectures build-arm.sh
flag_viewer_need "${FLAG_VIEWER_ARM_BUILD_PACKAGES[@]}"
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
