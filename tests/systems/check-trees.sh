#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# The temporary trees of tools/trees.sh, in a folder whose path holds a
# space and glob characters:
#
#   tests/systems/check-trees.sh
#
# - flag_viewer_trees_clean removes a tree of this user's whose lock nobody
#   holds, and nothing else: not a tree whose lock a run's process still
#   holds, not a link named like a tree nor the lock file in the folder it
#   leads to, not a tree whose lock file is a link, not another user's tree,
#   even when run as root;
# - flag_viewer_tree_remove leaves a tree in which a folder is mounted, and
#   what is mounted there;
# - flag_viewer_tree_unused waits until the processes that inherited the
#   tree's lock have ended; when they outlast its limit it names them, and
#   the tree stays, until they end, for the next run to remove;
# - the sub-ids that flag_viewer_namespace_check tells a user to take are
#   held by no other user.
#
# Another user's tree is made with a sub-id of this user's (their Debian
# systems' user namespace), or, for root, by handing it to nobody.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/trees.sh
. tools/trees.sh

# shellcheck source=tests/lib.sh
. tests/lib.sh
flag_viewer_namespace_check check-trees.sh || exit 1
flag_viewer_tree_make tmp trees-test
# shellcheck disable=SC2154 # set by flag_viewer_tree_make
flag_viewer_tree_removed_on_exit "$tmp"
# The trees under test, and what lies outside them.
trees="$tmp/t mp[1] *"
outside=$tmp/outside
mkdir "$trees" "$outside"

# As root of the systems' user namespace (root itself, for root).
as_namespace_root() {
    "${flag_viewer_namespace[@]}" "$@"
}

# The processes this check started that hold a tree's lock, ended with it.
holders=()
end_holders() {
    local pid state deadline=$((SECONDS + 30))
    for pid in "${holders[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    # A holder that a run left behind is not this shell's child, so wait
    # returns at once: it has let go of its lock once it is gone, or a
    # zombie.
    for pid in "${holders[@]}"; do
        while state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null) && [ "${state%% *}" != Z ]; do
            [ "$SECONDS" -lt "$deadline" ] || fail "process $pid did not end in 30 s"
            sleep 0.1
        done
    done
    holders=()
}
on_exit() {
    local status=$?
    end_holders
    flag_viewer_exit_removing "$status"
}
trap on_exit EXIT

# hold NAME: a process that makes tree NAME, and whose child goes on holding
# its lock after it has ended, as a killed run's system does; sets tree to
# the tree's path.
hold() {
    local said=$tmp/$1.path
    # shellcheck disable=SC2016 # expanded by the shell it starts
    TMPDIR=$trees bash -c '. tools/trees.sh && flag_viewer_tree_make tree "$1" && echo "$tree" >"$0.new" &&
        mv "$0.new" "$0" && exec sleep 600' "$said" "$1" &
    holders+=($!)
    until [ -s "$said" ]; do
        kill -0 "${holders[-1]}" 2>/dev/null || fail "no tree $1 was made"
        sleep 0.1
    done
    tree=$(cat "$said")
}

# A tree as a run makes it, with something in it: make_tree NAME sets tree.
make_tree() {
    tree=$(mktemp -d "$trees/flag-viewer-$1.XXXXXX")
    mkdir "$tree/root"
    echo "a file of the tree's" >"$tree/root/file"
    : >"$tree/lock"
}

# --- What the janitor removes, and what it must leave ----------------------
make_tree dead
dead=$tree
hold live
live=$tree
# A link named like a tree, to a folder with a lock file (such as dpkg's).
mkdir "$outside/dpkg"
echo "not the tree's" >"$outside/dpkg/lock"
link="$trees/flag-viewer-link.AbC123"
ln -s "$outside/dpkg" "$link"
# A tree whose lock file is a link to a file of another's.
make_tree lock-link
lock_link=$tree
echo "not the tree's either" >"$outside/file"
rm "$lock_link/lock"
ln -s "$outside/file" "$lock_link/lock"
# Another user's tree, whose lock nobody holds.
make_tree foreign
foreign=$tree
chmod -R a+rX "$foreign"
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody: "$foreign"
else
    # shellcheck disable=SC2016 # expanded by the namespace's shell
    as_namespace_root sh -c 'chown -R 1:1 "$0"' "$foreign"
fi
[ ! -O "$foreign" ] || fail "could not make a tree of another user's"

out=$(TMPDIR=$trees flag_viewer_trees_clean 2>&1) || fail "flag_viewer_trees_clean failed: $out"
[ ! -e "$dead" ] || fail "a tree whose lock nobody holds is left: $dead"
grep -qF "removing $dead" <<<"$out" || fail "the janitor did not say it removed $dead: $out"
# case NAME PATH WHAT...: the janitor left PATH, which is NAME, and the
# files WHAT.
left() {
    local name=$1 path=$2 file
    shift 2
    [ -e "$path" ] || [ -L "$path" ] || fail "the janitor removed $name, $path"
    for file in "$@"; do
        [ -e "$file" ] || fail "the janitor removed $file, in $name"
    done
    ! grep -qF "removing $path" <<<"$out" || fail "the janitor said it removed $name: $out"
    echo "ok: the janitor left $name" >&2
}
left "a tree whose lock a run's process holds" "$live" "$live/lock"
left "a link named like a tree" "$link" "$outside/dpkg/lock"
left "a tree whose lock file is a link" "$lock_link" "$outside/file"
left "another user's tree" "$foreign" "$foreign/lock" "$foreign/root/file"
echo "ok: the janitor removed a tree whose lock nobody holds" >&2
# Once its last process has gone, the live tree is a dead one.
end_holders
out=$(TMPDIR=$trees flag_viewer_trees_clean 2>&1) || fail "flag_viewer_trees_clean failed: $out"
[ ! -e "$live" ] || fail "the janitor left $live, whose processes have ended: $out"
echo "ok: the janitor removed that tree once its processes had ended" >&2
as_namespace_root rm -rf "$foreign"

# --- A tree with a folder mounted in it -------------------------------------
make_tree mounted
mounted=$tree
mkdir "$outside/bound" "$mounted/root/bound"
echo "the bound folder's" >"$outside/bound/file"
# shellcheck disable=SC2016 # expanded by the namespace's shell
out=$(as_namespace_root bash -c '. tools/trees.sh && mount --bind "$1" "$0/root/bound" &&
    ! flag_viewer_tree_remove "$0"' "$mounted" "$outside/bound" 2>&1) ||
    fail "flag_viewer_tree_remove did not refuse a tree with a folder mounted in it: $out"
[ -f "$outside/bound/file" ] || fail "flag_viewer_tree_remove emptied the folder mounted in the tree: $out"
[ -f "$mounted/lock" ] || fail "flag_viewer_tree_remove removed some of the tree, with a folder mounted in it: $out"
grep -qF "$mounted/root/bound" <<<"$out" || fail "flag_viewer_tree_remove did not name the mount: $out"
echo "ok: flag_viewer_tree_remove left a tree with a folder mounted in it, and the folder" >&2

# --- A run waits for what it started ------------------------------------------
# The run's child ends once $go is made; the run says when it has waited.
log=$tmp/unused.log go=$tmp/go
# shellcheck disable=SC2016 # expanded by the shell it starts
TMPDIR=$trees bash -c '. tools/trees.sh && flag_viewer_tree_make tree waits && echo "$tree" >"$1/waits.path"
    (until [ -e "$0" ]; do sleep 0.1; done; echo "the child ended" >>"$1/unused.log") &
    flag_viewer_tree_unused "$tree" && echo "the run waited" >>"$1/unused.log"' "$go" "$tmp" &
run=$!
# Until its wait for the lock has begun, or it has done with it.
waiting() {
    local children pid
    ! grep -qs 'the run waited' "$log" || return 0
    children=$(cat "/proc/$run/task/$run/children" 2>/dev/null) || return 1
    for pid in $children; do
        [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != flock ] || return 0
    done
    return 1
}
deadline=$((SECONDS + 30))
until waiting; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the run neither waited nor ended in 30 s"
    sleep 0.1
done
touch "$go"
wait "$run" || fail "flag_viewer_tree_unused failed with its child ended: $(cat "$log" 2>/dev/null)"
[ "$(cat "$log")" = "the child ended"$'\n'"the run waited" ] ||
    fail "flag_viewer_tree_unused did not wait for the run's child: $(cat "$log")"
echo "ok: flag_viewer_tree_unused waited for the child that held the lock" >&2

# The child outlasts the wait: it is named, and its tree outlasts the run.
# shellcheck disable=SC2016 # expanded by the shell it starts
out=$(TMPDIR=$trees FLAG_VIEWER_TREE_WAIT=1 bash -c '. tools/trees.sh
    flag_viewer_tree_make tree outlasted
    flag_viewer_tree_removed_on_exit "$tree"
    echo "$tree" >"$0/outlasted.path"
    sleep 600 >/dev/null 2>&1 &
    echo $! >"$0/outlasted.pid"' "$tmp" 2>&1) && fail "a run whose child outlasted its wait exited 0: $out"
tree=$(cat "$tmp/outlasted.path")
holder=$(cat "$tmp/outlasted.pid")
holders+=("$holder")
[ -d "$tree" ] || fail "a run whose child outlasted its wait removed its tree: $out"
if ! grep -qF "still uses $tree" <<<"$out" || ! grep -qF " $holder (sleep 600)" <<<"$out"; then
    fail "a run whose child outlasted its wait did not name it: $out"
fi
echo "ok: a run whose child outlasted its wait named it and left its tree" >&2
out=$(TMPDIR=$trees flag_viewer_trees_clean 2>&1)
[ -d "$tree" ] || fail "the janitor removed a tree while a process of its run still held it: $out"
end_holders
out=$(TMPDIR=$trees flag_viewer_trees_clean 2>&1)
[ ! -e "$tree" ] || fail "the janitor left a tree whose processes had ended: $out"
echo "ok: the next run removed that tree once its process had ended" >&2

# --- A range of sub-ids that no other user holds ------------------------------
# Other users' sub-ids from 100000 to 265535, but for two gaps too small.
printf 'other:100000:65536\nsmall:170000:1\n' >"$tmp/subuid"
printf 'third:200000:65536\n' >"$tmp/subgid"
free=$(flag_viewer_free_subids "$tmp/subuid" "$tmp/subgid")
[ "$free" = 265536-331071 ] || fail "with other users' sub-ids from 100000 to 265535, the range named is $free"
free=$(flag_viewer_free_subids "$tmp/none")
[ "$free" = 100000-165535 ] || fail "with no sub-ids given, the range named is $free"
echo "ok: the sub-ids named for a user are those no other user holds" >&2
