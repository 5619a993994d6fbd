#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Installs what is missing and builds the viewer for one of its platforms.
#
#   ./build.sh            the desktop program, in build/desktop (as run.sh does)
#   ./build.sh windows    flag-viewer.exe, its installer and a portable zip, in build/windows
#   ./build.sh web        a static site (index.html, .js, .wasm), in build/web
#   ./build.sh release    every artifact, reproducibly, with SHA256SUMS, in build/release
#
# Each platform's own steps live in tools/build-<platform>.sh, the release's
# in tools/build-release.sh.
set -euo pipefail
cd "$(dirname "$0")"

platform=${1:-desktop}
case "$platform" in
desktop)
    . tools/deps.sh
    flag_viewer_need "${FLAG_VIEWER_BUILD_PACKAGES[@]}"
    cmake -S . -B build/desktop -DCMAKE_BUILD_TYPE=Release -DFLAG_VIEWER_BUILD_TESTS=OFF >/dev/null
    cmake --build build/desktop --parallel "$(nproc)" >/dev/null
    echo "build/desktop/flag-viewer"
    ;;
windows | web | release)
    shift
    exec "tools/build-$platform.sh" "$@"
    ;;
*)
    echo "usage: $0 [windows|web|release]" >&2
    exit 2
    ;;
esac
