#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Installs what is missing, builds, and opens the viewer on your display.
#
#   ./run.sh [GLUT options]   the desktop program
#   ./run.sh --web            the web page, served on 127.0.0.1 at a free port
set -euo pipefail
cd "$(dirname "$0")"

if [ "${1:-}" = --web ]; then
    page=$(./build.sh web)
    . tools/deps.sh
    flag_viewer_need python3
    # Python's own static server, on the loopback only; it prints the address
    # it chose ("Serving HTTP on 127.0.0.1 port ... (http://127.0.0.1:.../)").
    exec python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$(dirname "$page")"
fi

# Built first, so that a machine without a display still gets the program.
viewer=$(./build.sh)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display here (neither DISPLAY nor WAYLAND_DISPLAY is set); built $viewer; run ./test.sh to check the viewer on a virtual display instead, or ./run.sh --web for the web page." >&2
    exit 1
fi
exec "$viewer" "$@"
