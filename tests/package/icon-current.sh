#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# The committed icon is what the drawing program makes from the viewer's
# geometry now: icon-current.sh DRAW_ICON COMMITTED_SVG
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
test_tmp_make
draw=$1 committed=$2

"$draw" "$test_tmp/icon.svg"
diff -u "$committed" "$test_tmp/icon.svg" \
    || fail "$committed is out of date with the flag's geometry; remake it with: cmake --build BUILD --target flag-viewer-update-icon"
echo "ok: the icon is current"
