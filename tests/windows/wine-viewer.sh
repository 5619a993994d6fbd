#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Starts flag-viewer.exe under Wine, in a session that wine-session.sh started,
# the way the tests start the Linux binary:
#
#   wine-viewer.sh DIR MODE EXE [ARG...]
#
# The tests' FLAG_VIEWER_BIN names a small script that runs this one. The
# process the tests see is the exe's own: this ends in exec, and Wine runs a
# Windows program in the process that starts it.
#
# freeglut for Windows reads DISPLAY as a Windows display device's name and,
# finding none by the X display's name, says so on every start. Those two lines
# (ended CR LF, as Windows programs end them) are dropped; every other line of
# standard error is passed on.
set -euo pipefail
# shellcheck source=tests/windows/wine-env.sh
. "$(dirname "$0")/wine-env.sh"
wine_env "$1" "$2"
exe=$3
shift 3
cr=$'\r'
exec wine "$exe" "$@" 2> >(grep --line-buffered -v -x \
    -e "freeglut (.*): fgPlatformInitialize: CreateDC failed, Screen size info may be incorrect$cr\\?" \
    -e "This is quite likely caused by a bad '-display' parameter$cr\\?" >&2)
