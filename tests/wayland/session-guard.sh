#!/bin/sh
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Ends a compositor session of the Wayland tests once the test that started
# it has ended, however it ended (killed outright, or by Ctrl-C):
#
#   session-guard.sh PROGRAM DIR UID <PIPE
#
# The test writes the process group of each compositor it starts on the
# pipe, one a line, and holds the pipe open while the session runs; it
# ends its sessions itself (Compositor::endProcess in compositor.cpp), then
# closes the pipe. When the pipe closes, whatever of those groups still
# runs is ended the same way: the compositor PROGRAM first and alone, so
# that it ends its Xwayland and removes that server's lock files and
# sockets from /tmp, then the rest. Then the stale lock files and sockets
# of this user's and of the compositor's user UID (sway, when the tests run
# as root, runs as nobody) are removed, and the session's folder DIR.
#
# Started in a session of its own, so that neither Ctrl-C nor the end of
# the test's process group ends it too; it writes nothing, as nobody may be
# left to read it.
set -u
program=$1 dir=$2 owner=$3
# shellcheck source=tests/support/x-locks.sh
. "$(dirname "$0")/../support/x-locks.sh"
exec >/dev/null 2>&1

groups=
while read -r group; do
    groups="$groups $group"
done

# Polls for up to $1 tenths of a second until process group $2 has gone.
wait_for_group() {
    tenths=$1
    while pgrep -g "$2" >/dev/null && [ "$tenths" -gt 0 ]; do
        sleep 0.1
        tenths=$((tenths - 1))
    done
}

for group in $groups; do
    pgrep -g "$group" >/dev/null || continue
    compositor=$(pgrep -o -g "$group" -x "$program")
    if [ -n "$compositor" ]; then
        kill -TERM "$compositor"
        wait_for_group 50 "$group"
    fi
    kill -TERM "-$group"
    wait_for_group 20 "$group"
    kill -KILL "-$group"
    wait_for_group 20 "$group"
done
# A compositor that ended before it could be asked (its outer X server gone
# with the test, say) left its lock files.
x_locks_clean
[ "$owner" = "$(id -u)" ] || x_locks_clean "$owner"
rm -rf "$dir"
