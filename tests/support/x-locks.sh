# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# shellcheck shell=sh
# The lock files that X servers keep in /tmp, /tmp/.X<n>-lock, each naming
# the process that holds display n, beside its socket /tmp/.X11-unix/X<n>:
# sourced, never run. A server killed before it can clear up leaves both.
# They keep the number taken for every other user, who cannot remove them,
# and mutter and sway try only the first few dozen numbers for their
# Xwayland. Such a lock file of this user's, naming a process that has
# ended, is stale, as X servers themselves take it.

# x_lock_pid FILE: the process a lock file names. The server writes the
# number right-aligned in ten places; one still being written names none.
x_lock_pid() {
    { tr -dc 0-9 <"$1"; } 2>/dev/null || true
}

# x_lock_write PID: writes a lock file naming process PID, as a server
# writes it, for the first display from 6000 on that has neither lock file
# nor socket (far above those the tests' servers take), and says its path.
# For the tests of what clears them.
x_lock_write() {
    x_display=6000
    until [ ! -e "/tmp/.X11-unix/X$x_display" ] &&
        (set -C && printf '%10d\n' "$1" >"/tmp/.X$x_display-lock") 2>/dev/null; do
        x_display=$((x_display + 1))
        [ "$x_display" -lt 7000 ] || return 1
    done
    echo "/tmp/.X$x_display-lock"
}

# x_locks_of PID...: the lock files that name one of these processes, one a
# line, whoever owns them: "PATH (process PID)".
x_locks_of() {
    for x_lock in /tmp/.X*-lock; do
        [ -f "$x_lock" ] || continue
        x_pid=$(x_lock_pid "$x_lock")
        [ -n "$x_pid" ] || continue
        case " $* " in *" $x_pid "*) echo "$x_lock (process $x_pid)" ;; esac
    done
}

# x_locks_stale [UID]: the stale lock files of the user UID (this user when
# none is given), one a line: "PATH (process PID)", sorted.
x_locks_stale() {
    x_owner=${1:-$(id -u)}
    for x_lock in /tmp/.X*-lock; do
        if [ ! -f "$x_lock" ] || [ -L "$x_lock" ] || [ "$(stat -c %u "$x_lock")" != "$x_owner" ]; then
            continue
        fi
        x_pid=$(x_lock_pid "$x_lock")
        [ -n "$x_pid" ] || continue
        [ -n "$x_pid" ] || continue
        # A zombie has ended too. The state follows the process's name, which
        # is in parentheses.
        x_state=$(sed -n 's/^.*) \(.\).*$/\1/p' "/proc/$x_pid/stat" 2>/dev/null || true)
        case $x_state in '' | Z | X) echo "$x_lock (process $x_pid)" ;; esac
    done | sort
}

# x_locks_clean [UID]: removes those stale lock files, and their sockets.
x_locks_clean() {
    x_owner=${1:-$(id -u)}
    x_locks_stale "$x_owner" | while read -r x_lock _; do
        x_display=${x_lock#/tmp/.X}
        x_display=${x_display%-lock}
        x_socket=/tmp/.X11-unix/X$x_display
        if [ -S "$x_socket" ] && [ "$(stat -c %u "$x_socket")" = "$x_owner" ]; then
            rm -f "$x_socket"
        fi
        rm -f "$x_lock"
    done
}
