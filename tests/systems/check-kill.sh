#!/usr/bin/env bash
# A run of tools/on-debian.sh killed outright (SIGKILL of its whole process
# group, as an out-of-memory kill, a CI time limit or kill -9 does) leaves
# nothing mounted and nothing running, however far it had got; the next run
# removes the tree it left, and so does tools/on-debian.sh --clean:
#
#   tests/systems/check-kill.sh
#
# The moments, each in a run of its own:
#
#   making    while mmdebstrap fills the system (its own mounts in it)
#   running   while the command runs in the system, with all its mounts
#
# The first run's tree is removed by the second run as it starts; the
# second's by --clean. Runs as the user who runs it, with a TMPDIR of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/trees.sh
. tools/trees.sh

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
flag_viewer_tree_make tmp kill-test
flag_viewer_tree_removed_on_exit "$tmp"
export TMPDIR=$tmp

# The command the killed runs run: a sleep for a time of its own, which marks
# its process.
marker=3600.$$
# Whatever of a killed run is left: processes with its tree as their root or
# folder, its command's sleep, and mounts in its tree that any process here
# shows.
leftovers() {
    local tree=$1 pid
    for pid in /proc/[0-9]*; do
        case "$(readlink "$pid/root" 2>/dev/null)$(readlink "$pid/cwd" 2>/dev/null)" in
        *"$tree"*) echo "process ${pid#/proc/} in the tree: $(tr '\0' ' ' <"$pid/cmdline" 2>/dev/null)" ;;
        esac
        [ "$(tr '\0' ' ' <"$pid/cmdline" 2>/dev/null)" != "sleep $marker " ] || echo "process ${pid#/proc/} still runs: sleep $marker"
        { grep -sF " $tree" "$pid/mountinfo" || true; } | sed "s/^/mount seen by ${pid#/proc/}: /" | head -n 3
    done
}

# Whether some process here sees a mount at $1.
mounted() {
    grep -qsF " $1 " /proc/[0-9]*/mountinfo
}

# kill_at MOMENT [OLD]: starts a run, SIGKILLs its process group at the
# moment, and checks that nothing of it is left but its tree (not OLD, an
# earlier run's), which it prints.
kill_at() {
    local moment=$1 old=${2:-} log=$tmp/$1.log pgid tree= waited=0 found
    setsid sh -c 'echo $$ >"$0"; exec "$@"' "$tmp/$moment.pgid" tools/on-debian.sh 12 \
        sh -c 'echo "in the system"; exec sleep "$0"' "$marker" >"$log" 2>&1 </dev/null &
    local starter=$!
    until [ -s "$tmp/$moment.pgid" ] && pgid=$(cat "$tmp/$moment.pgid") && [ -n "$pgid" ]; do sleep 0.1; done
    while :; do
        for found in "$tmp"/flag-viewer-debian-bookworm.*; do
            [ -z "$tree" ] && [ -d "$found" ] && [ "$found" != "$old" ] && tree=$found
        done
        case "$moment" in
        making) [ -n "$tree" ] && ! grep -q '^on-debian.sh: running in' "$log" && mounted "$tree/root/proc" && break ;;
        running) [ -n "$tree" ] && grep -q '^in the system$' "$log" && break ;;
        esac
        kill -0 "$pgid" 2>/dev/null || { cat "$log" >&2; fail "$moment: the run ended before it could be killed"; }
        [ "$waited" -lt 3000 ] || { cat "$log" >&2; fail "$moment: the moment never came in 300 s"; }
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -KILL -- "-$pgid"
    wait "$starter" 2>/dev/null || true
    # The kernel tears the namespaces down as their last process goes.
    local left
    for _ in $(seq 50); do
        left=$(leftovers "$tree")
        [ -n "$left" ] || break
        sleep 0.1
    done
    [ -z "$left" ] || fail "killed while $moment, the run left:"$'\n'"$left"
    echo "ok: killed while $moment, the run left nothing mounted and nothing running" >&2
    echo "$tree"
}

first=$(kill_at "${FIRST_MOMENT:-making}")
second=$(kill_at running "$first")
[ "$first" != "$second" ] || fail "both runs used one tree, $first"
[ ! -e "$first" ] || fail "the next run did not remove the tree the killed one left, $first"
echo "ok: the next run removed the tree the killed one left" >&2
tools/on-debian.sh --clean
[ ! -e "$second" ] || fail "tools/on-debian.sh --clean did not remove $second"
echo "ok: tools/on-debian.sh --clean removed the tree the killed one left" >&2
