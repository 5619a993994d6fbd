#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Installs what is missing and builds the viewer as a static web page with
# Debian's emscripten: build/web/index.html, index.js and index.wasm. The page
# fetches nothing from anywhere else, so it works offline and any static web
# host serves it (./run.sh --web serves it here).
#
#   tools/build-web.sh [--with-baseline]
#
# Prints the page's path; --with-baseline also builds the benchmarks' baseline
# the same way, and prints its page's path on a second line.
#
# The C++ is the desktop program's; what the web needs besides is in web/.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/deps.sh
. tools/deps.sh
flag_viewer_need "${FLAG_VIEWER_WEB_PACKAGES[@]}"

targets=(flag-viewer-site)
case "${1:-}" in
'') ;;
--with-baseline) targets+=(flag-viewer-baseline-site) ;;
*) echo "usage: $0 [--with-baseline]" >&2; exit 2 ;;
esac

# Both relative to the checkout; the release builds its own elsewhere.
build=${FLAG_VIEWER_WEB_BUILD:-build/web-build}
site=${FLAG_VIEWER_WEB_SITE:-build/web}

# The web preset (CMakePresets.json): emscripten's own toolchain file, found
# where emscripten is, as emcmake would give it. CMake's FindGLUT and
# emscripten's FindOpenGL do not give the project its GLUT::GLUT and
# OpenGL::GL targets; the ones in web/cmake do. The hardening flags are for
# ELF executables, which a wasm module is not.
FLAG_VIEWER_EMSCRIPTEN_ROOT=$(em-config EMSCRIPTEN_ROOT)
export FLAG_VIEWER_EMSCRIPTEN_ROOT
cmake --preset web -B "$build" -DFLAG_VIEWER_WEB_SITE_DIR="$PWD/$site" >/dev/null
cmake --build "$build" --target "${targets[@]}" --parallel "$(nproc)" >/dev/null
echo "$site/index.html"
if [ ${#targets[@]} -gt 1 ]; then
    echo "$build/web/baseline-site/index.html"
fi
