#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# The committed icon is what the drawing program makes from the viewer's
# geometry now: icon-current.sh DRAW_ICON COMMITTED_SVG
# shellcheck source=tests/package/lib.sh
. "$(dirname "$0")/lib.sh"
draw=$1 committed=$2

"$draw" "$pkg_tmp/icon.svg"
diff -u "$committed" "$pkg_tmp/icon.svg" \
    || fail "$committed is out of date with the flag's geometry; remake it with: cmake --build BUILD --target flag-viewer-update-icon"
echo "ok: the icon is current"
