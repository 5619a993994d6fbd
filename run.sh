#!/usr/bin/env bash
# Installs what is missing, builds, and opens the viewer on your display.
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display here (neither DISPLAY nor WAYLAND_DISPLAY is set); run ./test.sh to check the viewer on a virtual display instead." >&2
    exit 1
fi

viewer=$(./build.sh)
exec "$viewer" "$@"
