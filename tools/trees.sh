# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# shellcheck shell=bash
# Temporary trees that a run owns (a Debian system, a release's clones), and
# the namespaces its Debian systems run in. Sourced by the scripts that make
# them: flag_viewer_tree_make, flag_viewer_tree_removed_on_exit,
# flag_viewer_tree_remove, flag_viewer_trees_clean, flag_viewer_namespace_check
# and flag_viewer_namespace.
#
# A tree is a folder ${TMPDIR:-/var/tmp}/flag-viewer-NAME.XXXXXX holding a
# file named lock, which its run holds (a shared flock) from the moment the
# folder is made until the run and everything it started have ended. A run
# that is killed leaves its tree behind with nobody holding that lock; the
# next run finds it so and removes it (flag_viewer_trees_clean, or
# tools/on-debian.sh --clean), and never a tree whose lock is held, another
# user's (even when run as root), a link to a folder, or anything else that
# is not such a tree.
#
# A Debian system in a tree belongs, made as a normal user, to the user and
# their sub-ids (/etc/subuid), as it is inside the user namespace it runs in;
# it is removed from inside such a namespace too. Its mounts are made in a
# mount namespace of its own, so that they end with its last process,
# however that ends.

# The user namespace a normal user's Debian systems live in: the user as its
# root, and the first block of their sub-ids (/etc/subuid, /etc/subgid) as
# the system's other users and groups, from 1 on. Root needs none.
flag_viewer_userns=()
[ "$(id -u)" -eq 0 ] || flag_viewer_userns=(--map-auto --map-root-user)

# "${flag_viewer_namespace[@]}" COMMAND...: runs COMMAND as the root of the
# systems' user namespace (root itself, for root) in a mount and a PID
# namespace of its own. Every process it starts is killed when it ends, and
# its mounts go with them; it ends, and they with it, when it is killed. A
# command, not a function, so that a job started with it is unshare itself.
flag_viewer_namespace=(env "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:$PATH"
    unshare "${flag_viewer_userns[@]}" --mount --propagation private --pid --fork --kill-child)

# Whether this machine lets this user make such namespaces; if it does not,
# says what is missing and how to mend it, and fails. $1: who asks.
flag_viewer_namespace_check() {
    local who=$1 error why='' user file free
    error=$("${flag_viewer_namespace[@]}" true 2>&1) && return 0
    user=$(id -un)
    if [ "$(id -u)" -eq 0 ]; then
        why="root cannot make a mount namespace with / as a mount point of its own here: $error. In a chroot, enter it through a bind mount of itself (mount --bind DIR DIR && chroot DIR); in a container, allow unshare(2)"
    elif ! command -v newuidmap >/dev/null || ! command -v newgidmap >/dev/null; then
        why="newuidmap and newgidmap are missing (Debian: uidmap)"
    elif [ "$(cat /proc/sys/kernel/unprivileged_userns_clone 2>/dev/null)" = 0 ]; then
        why="the kernel lets no normal user make a user namespace (kernel.unprivileged_userns_clone is 0); allow it with: sudo sysctl kernel.unprivileged_userns_clone=1"
    elif [ "$(cat /proc/sys/user/max_user_namespaces 2>/dev/null)" = 0 ]; then
        why="user namespaces are switched off (user.max_user_namespaces is 0); allow them with: sudo sysctl user.max_user_namespaces=15000"
    elif [ "$(cat /proc/sys/kernel/apparmor_restrict_unprivileged_userns 2>/dev/null)" = 1 ]; then
        why="AppArmor keeps normal users' programs out of user namespaces (kernel.apparmor_restrict_unprivileged_userns is 1); allow them with: sudo sysctl kernel.apparmor_restrict_unprivileged_userns=0"
    else
        for file in /etc/subuid /etc/subgid; do
            # NAME:FIRST:COUNT or UID:FIRST:COUNT; a Debian system has ids up to 65534 (nobody).
            awk -F: -v name="$user" -v uid="$(id -u)" '($1 == name || $1 == uid) && $3 >= 65536 { found = 1 }
                END { exit !found }' "$file" 2>/dev/null && continue
            free=$(flag_viewer_free_subids)
            why="$user has no range of 65536 sub-ids in $file for a Debian system's users; give them one that no other user holds with: sudo usermod --add-subuids $free --add-subgids $free $user"
            break
        done
        [ -n "$why" ] || why="this user cannot make a user namespace here: $error"
    fi
    echo "$who: $why" >&2
    return 1
}

# flag_viewer_free_subids [FILE...]: the first 65536 sub-ids from 100000 on
# that no user holds in those files (/etc/subuid and /etc/subgid), as
# FIRST-LAST: a range to give a user for both.
flag_viewer_free_subids() {
    local files=() file
    [ $# -gt 0 ] || set -- /etc/subuid /etc/subgid
    for file in "$@"; do
        [ ! -r "$file" ] || files+=("$file")
    done
    awk -F: 'BEGIN { n = 0 }
        $2 ~ /^[0-9]+$/ && $3 ~ /^[0-9]+$/ { first[n] = $2; count[n] = $3; n++ }
        END {
            free = 100000
            do {
                moved = 0
                for (i = 0; i < n; i++)
                    if (first[i] < free + 65536 && free < first[i] + count[i]) { free = first[i] + count[i]; moved = 1 }
            } while (moved)
            printf "%d-%d\n", free, free + 65535
        }' "${files[@]}" /dev/null
}

# flag_viewer_tree_make VAR NAME: makes a tree for this run, holds its lock on
# a descriptor of its own until this shell and all it starts have ended, and
# sets VAR to its path. flag_viewer_tree_locks[PATH] is that descriptor.
declare -A flag_viewer_tree_locks=()
flag_viewer_tree_make() {
    local -n flag_viewer_tree_path=$1
    local dir fd
    dir=$(mktemp -d "${TMPDIR:-/var/tmp}/flag-viewer-$2.XXXXXX")
    # Locked before it takes its name, so that no other run sees it unlocked.
    exec {fd}>"$dir/lock.new"
    flock --shared "$fd"
    mv "$dir/lock.new" "$dir/lock"
    flag_viewer_tree_locks[$dir]=$fd
    # shellcheck disable=SC2034 # set for the caller
    flag_viewer_tree_path=$dir
}

# flag_viewer_tree_unused DIR: waits, up to $FLAG_VIEWER_TREE_WAIT seconds
# (a minute), until nothing this shell started holds the lock of its tree DIR
# any more: until everything that could still use it has ended. Then holds
# the lock alone, so that no other run's flag_viewer_trees_clean takes the
# tree while this one removes it. If something still holds it, says what,
# fails, and leaves the tree to the next run: it is no longer removed on exit.
flag_viewer_tree_unused() {
    local dir=$1 fd=${flag_viewer_tree_locks[$1]:-} limit=${FLAG_VIEWER_TREE_WAIT:-60} holders
    # The processes this shell started share its descriptor, and with it its
    # lock, which an exclusive lock asked for on that same descriptor would
    # only convert: it is closed, so that the lock lasts while any of them
    # has it open, and the wait is on a descriptor of its own.
    [ -z "$fd" ] || exec {fd}>&-
    exec {fd}<"$dir/lock"
    flag_viewer_tree_locks[$dir]=$fd
    flock --exclusive --wait "$limit" "$fd" && return 0
    exec {fd}>&-
    unset 'flag_viewer_tree_locks[$dir]'
    local others=() tree
    for tree in "${flag_viewer_trees_on_exit[@]}"; do
        [ "$tree" = "$dir" ] || others+=("$tree")
    done
    flag_viewer_trees_on_exit=("${others[@]}")
    holders=$(flag_viewer_lock_holders "$dir/lock")
    echo "flag-viewer: something this run started still uses $dir after $limit s; it is left for the next run to remove. Still running:${holders:- (processes this user cannot see)}" >&2
    return 1
}

# The processes that have file $1 open, as " PID (COMMAND LINE)" each, of
# those this user may look into.
flag_viewer_lock_holders() {
    local pid line
    # (find -L reads each descriptor as the file it is open on.)
    { find -L /proc/[0-9]*/fd -maxdepth 1 -samefile "$1" 2>/dev/null || true; } | cut -d/ -f3 | sort -un |
        while read -r pid; do
            line=$( { tr '\0' ' ' </proc/"$pid"/cmdline; } 2>/dev/null) || continue
            printf ' %s (%s)' "$pid" "${line% }"
        done
}

# flag_viewer_tree_removed_on_exit DIR: the tree is removed when this shell
# exits, whatever ends it, with every other tree so named; a tree it cannot
# remove fails the exit.
flag_viewer_trees_on_exit=()
flag_viewer_tree_removed_on_exit() {
    flag_viewer_trees_on_exit+=("$1")
    trap flag_viewer_exit_removing EXIT
}
# flag_viewer_exit_removing [STATUS]: waits for each such tree to be unused,
# removes it, and exits with STATUS (the last command's when not given), or 1
# where a tree was left.
flag_viewer_exit_removing() {
    local status=${1:-$?} dir
    for dir in "${flag_viewer_trees_on_exit[@]}"; do
        { flag_viewer_tree_unused "$dir" && flag_viewer_tree_remove "$dir"; } || status=1
    done
    exit "$status"
}

# flag_viewer_mounts_under DIR [TABLE...]: every mount point at or under DIR
# in the mount tables TABLE (/proc/PID/mountinfo; this process's own when
# none is given), one a line, after "TABLE: " when tables are given. A table
# whose process has gone is passed over. The tables write a space, a tab, a
# line's end and a backslash in a path as \040, \011, \012 and \134.
flag_viewer_mounts_under() {
    local dir=$1 named=1
    shift
    [ $# -gt 0 ] || { set -- /proc/self/mountinfo; named=; }
    { grep -sH '' "$@" || true; } | dir=$dir named=$named awk '
        function unescape(s,    out, i) {
            out = ""
            while ((i = index(s, "\\")) > 0) {
                out = out substr(s, 1, i - 1) sprintf("%c", substr(s, i + 1, 1) * 64 + substr(s, i + 2, 1) * 8 + substr(s, i + 3, 1))
                s = substr(s, i + 4)
            }
            return out s
        }
        {
            colon = index($0, ":")
            split(substr($0, colon + 1), field, " ")
            point = unescape(field[5])
            if (point == ENVIRON["dir"] || index(point, ENVIRON["dir"] "/") == 1)
                print (ENVIRON["named"] == "" ? "" : substr($0, 1, colon - 1) ": ") point
        }'
}

# flag_viewer_tree_remove DIR: removes a tree, the sub-ids' files in it too.
# Fails, and leaves it, while anything is mounted in it.
flag_viewer_tree_remove() {
    local dir=$1 mounted
    [ -e "$dir" ] || return 0
    mounted=$(flag_viewer_mounts_under "$dir")
    if [ -n "$mounted" ]; then
        echo "flag-viewer: $dir is left as it is: something is still mounted in it: ${mounted//$'\n'/ }" >&2
        return 1
    fi
    # The sub-ids' files are removed from inside the user namespace. The lock
    # goes last, so that a removal cut short leaves a tree that the next run
    # still knows as one to remove.
    local rm=(rm -rf --one-file-system)
    if [ "$(id -u)" -ne 0 ] && unshare "${flag_viewer_userns[@]}" true 2>/dev/null; then
        rm=(unshare "${flag_viewer_userns[@]}" "${rm[@]}")
    fi
    find "$dir" -mindepth 1 -maxdepth 1 ! -name lock -exec "${rm[@]}" {} + && rm -f "$dir/lock" && rmdir "$dir" &&
        return 0
    echo "flag-viewer: could not remove $dir" >&2
    return 1
}

# Removes the trees of this user's runs that were killed: those whose lock
# nobody holds. Says what it removes. A tree is a folder of this user's, and
# not a link to one, holding a lock file of this user's that is no link
# either: never another user's, even for root, and nothing a link leads to.
flag_viewer_trees_clean() {
    local dir fd status=0
    for dir in "${TMPDIR:-/var/tmp}"/flag-viewer-*.??????; do
        if [ ! -d "$dir" ] || [ -L "$dir" ] || [ ! -O "$dir" ] || [ ! -f "$dir/lock" ] || [ -L "$dir/lock" ] ||
            [ ! -O "$dir/lock" ]; then
            continue
        fi
        # Held for the removal, so that two runs do not both remove it.
        exec {fd}<"$dir/lock" || continue
        if flock --nonblock --exclusive "$fd"; then
            echo "flag-viewer: removing $dir, left by a run that ended before it could" >&2
            flag_viewer_tree_remove "$dir" || status=1
        fi
        exec {fd}<&-
    done
    return "$status"
}
