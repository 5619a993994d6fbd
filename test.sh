#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The tests start X
# servers of their own and never touch the user's display.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh

flag_viewer_need "${FLAG_VIEWER_BUILD_PACKAGES[@]}" \
    xvfb xauth libgtest-dev libx11-dev libxtst-dev libpng-dev \
    "${FLAG_VIEWER_PACKAGE_TEST_PACKAGES[@]}"

build=${FLAG_VIEWER_TEST_BUILD:-build/test}
werror=OFF
[ "${CI:-}" = true ] && werror=ON

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFLAG_VIEWER_BUILD_TESTS=ON \
    -DFLAG_VIEWER_WERROR="$werror"
cmake --build "$build" --parallel "$(nproc)"

# The second compiler CI builds with, warnings as errors: a build only.
CXX=clang++ cmake -S . -B "$build-clang" -DCMAKE_BUILD_TYPE=Release -DFLAG_VIEWER_BUILD_TESTS=ON \
    -DFLAG_VIEWER_WERROR=ON
cmake --build "$build-clang" --parallel "$(nproc)"

ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 120
