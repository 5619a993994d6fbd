#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# x-locks.sh's x_locks_clean removes the stale X lock files of this user's,
# those naming a process that has ended, and no other: not one naming a
# process that runs, not one still being written, not another user's, even
# when run as root:
#
#   tests/support/check-x-locks.sh
#
# Its lock files are for displays from 6000 on, far above those of the
# servers of the tests that run beside it. Another user's is made with a
# sub-id of this user's (their Debian systems' user namespace), or, for
# root, handed to a user id that no account has: the compositors' sessions
# that run beside it clear the stale lock files of nobody, sway's user.
set -euo pipefail
here=$(dirname "$0")
# shellcheck source=tests/support/x-locks.sh
. "$here/x-locks.sh"
# shellcheck source=tools/trees.sh
. "$here/../../tools/trees.sh"

# shellcheck source=tests/lib.sh
. "$here/../lib.sh"

# As root of the systems' user namespace (root itself, for root).
as_namespace_root() {
    "${flag_viewer_namespace[@]}" "$@"
}

planted=()
remove_planted() {
    local lock
    for lock in "${planted[@]}"; do
        if [ -O "$lock" ]; then
            rm -f "$lock"
        elif [ -e "$lock" ]; then
            as_namespace_root rm -f "$lock"
        fi
    done
}
trap remove_planted EXIT

# plant PID: a lock file of this user's naming PID; sets lock to its path.
plant() {
    lock=$(x_lock_write "$1") || fail "no free display from 6000 on for a lock file"
    planted+=("$lock")
}

sh -c 'exit 0' &
ended=$!
wait "$ended"

plant "$ended"
stale=$lock
plant $$
running=$lock
plant "$ended"
writing=$lock
: >"$writing"
plant "$ended"
foreign=$lock
chmod a+r "$foreign"
if [ "$(id -u)" -eq 0 ]; then
    uid=60000
    while getent passwd "$uid" >/dev/null; do
        uid=$((uid + 1))
    done
    chown "$uid" "$foreign"
else
    flag_viewer_namespace_check check-x-locks.sh || exit 1
    # shellcheck disable=SC2016 # expanded by the namespace's shell
    as_namespace_root sh -c 'chown 1:1 "$0"' "$foreign"
fi
[ ! -O "$foreign" ] || fail "could not make a lock file of another user's"

# shellcheck disable=SC2119 # no user given: this user's
x_locks_clean
[ ! -e "$stale" ] || fail "x_locks_clean left $stale, which names a process that has ended"
echo "ok: x_locks_clean removed this user's lock file naming a process that has ended" >&2
for kept in "$running:a lock file naming a process that runs" "$writing:a lock file still being written" \
    "$foreign:another user's lock file naming a process that has ended"; do
    [ -e "${kept%%:*}" ] || fail "x_locks_clean removed ${kept%%:*}, ${kept#*:}"
    echo "ok: x_locks_clean left ${kept#*:}" >&2
done
