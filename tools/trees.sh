# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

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
# user's, or anything that is not such a tree.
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
    local who=$1 error why= user file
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
            why="$user has no range of 65536 sub-ids in $file for a Debian system's users; give them one with: sudo usermod --add-subuids 100000-165535 --add-subgids 100000-165535 $user"
            break
        done
        [ -n "$why" ] || why="this user cannot make a user namespace here: $error"
    fi
    echo "$who: $why" >&2
    return 1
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

# flag_viewer_tree_unused DIR: waits, up to a minute, until nothing this
# shell started holds the lock of its tree DIR any more: until everything
# that could still use it has ended.
flag_viewer_tree_unused() {
    flock --exclusive --wait 60 "${flag_viewer_tree_locks[$1]}" ||
        { echo "flag-viewer: something this run started still uses $1" >&2; return 1; }
}

# flag_viewer_tree_removed_on_exit DIR: the tree is removed when this shell
# exits, whatever ends it, with every other tree so named; a tree it cannot
# remove fails the exit.
flag_viewer_trees_on_exit=()
flag_viewer_tree_removed_on_exit() {
    flag_viewer_trees_on_exit+=("$1")
    trap flag_viewer_exit_removing EXIT
}
flag_viewer_exit_removing() {
    local status=$? dir
    for dir in "${flag_viewer_trees_on_exit[@]}"; do
        flag_viewer_tree_remove "$dir" || status=1
    done
    exit "$status"
}

# Every mount point at or under $1 that this process can see.
flag_viewer_mounts_under() {
    awk -v dir="$1" '$2 == dir || index($2, dir "/") == 1 { print $2 }' /proc/self/mounts
}

# flag_viewer_tree_remove DIR: removes a tree, the sub-ids' files in it too.
# Fails, and leaves it, while anything is mounted in it.
flag_viewer_tree_remove() {
    local dir=$1 mounted
    [ -e "$dir" ] || return 0
    mounted=$(flag_viewer_mounts_under "$dir")
    if [ -n "$mounted" ]; then
        echo "flag-viewer: $dir is left as it is: something is still mounted in it: $(echo "$mounted" | tr '\n' ' ')" >&2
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
# nobody holds. Says what it removes.
flag_viewer_trees_clean() {
    local dir fd status=0
    for dir in "${TMPDIR:-/var/tmp}"/flag-viewer-*.??????; do
        [ -d "$dir" ] && [ ! -L "$dir" ] && [ -O "$dir" ] && [ -f "$dir/lock" ] || continue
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
