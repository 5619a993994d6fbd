#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Makes the README's pictures from the real viewer on a private X server.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
flag_viewer_need "${FLAG_VIEWER_BUILD_PACKAGES[@]}" xvfb libgtest-dev libx11-dev libxtst-dev libpng-dev

build=build/test
cmake -S . -B "$build" -DFLAG_VIEWER_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target flag_viewer_screenshot >/dev/null
"$build/tests/flag_viewer_screenshot" docs/images/face-on.png docs/images/turned.png
echo "wrote docs/images/face-on.png and docs/images/turned.png"
