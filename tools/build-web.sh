#!/usr/bin/env bash
# Installs what is missing and builds the viewer as a static web page with
# Debian's emscripten: build/web/index.html, index.js and index.wasm. The page
# fetches nothing from anywhere else, so it works offline and any static web
# host serves it (./run.sh --web serves it here).
#
# The C++ is the desktop program's; what the web needs besides is in web/.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/deps.sh
. tools/deps.sh
flag_viewer_need "${FLAG_VIEWER_WEB_PACKAGES[@]}"

build=${FLAG_VIEWER_WEB_BUILD:-build/web-build}
site=build/web
werror=OFF
[ "${CI:-}" = true ] && werror=ON

# CMake's own FindGLUT and emscripten's FindOpenGL do not give the project
# its GLUT::GLUT and OpenGL::GL targets; the ones in web/cmake do. The
# hardening flags are for ELF executables, which a wasm module is not.
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_MODULE_PATH="$PWD/web/cmake" -DFLAG_VIEWER_WEB_SITE_DIR="$PWD/$site" \
    -DFLAG_VIEWER_BUILD_TESTS=OFF -DFLAG_VIEWER_HARDENING=OFF -DFLAG_VIEWER_WERROR="$werror" >/dev/null
cmake --build "$build" --target flag-viewer --parallel "$(nproc)" >/dev/null
echo "$site/index.html"
