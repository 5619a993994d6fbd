#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# A run of tools/on-debian.sh stopped by a signal leaves nothing mounted,
# nothing running and nothing in /tmp, however far it had got. Killed
# outright (SIGKILL of its whole process group, as a CI time limit does, or
# of its own process alone, as an out-of-memory kill or kill -9 PID does),
# it leaves its tree, which the next run removes, and so does
# tools/on-debian.sh --clean; stopped by Ctrl-C or SIGTERM, it removes its
# tree itself:
#
#   tests/systems/check-kill.sh
#
# The runs, each stopped at one of these moments:
#
#   making    while mmdebstrap fills the system (its own mounts in it)
#   running   while the command runs in the system, with all its mounts
#
# Runs as the user who runs it, with a TMPDIR of its own whose path holds a
# space and glob characters. A run it started is ended, with its group,
# whenever it ends itself.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/trees.sh
. tools/trees.sh

# shellcheck source=tests/lib.sh
. tests/lib.sh
flag_viewer_tree_make tmp kill-test
# shellcheck disable=SC2154 # set by flag_viewer_tree_make
export TMPDIR="$tmp/t mp[1]"
mkdir "$TMPDIR"

# The process group of the run being stopped, until it is seen to have
# ended: killed whenever this check ends, so that a failed check leaves no
# system running in the tree it removes.
run_group=
on_exit() {
    local status=$?
    if [ -n "$run_group" ]; then
        kill -KILL -- "-$run_group" 2>/dev/null || true
        # (Quiet: bash would say it was killed.)
        wait "$run_group" 2>/dev/null || true
    fi
    flag_viewer_exit_removing "$status"
}
flag_viewer_tree_removed_on_exit "$tmp"
trap on_exit EXIT

# The command the stopped runs run: a sleep for a time of its own, which
# marks its process.
marker=3600.$$

# The command line of process $1, or nothing once it has ended.
command_line() {
    local argv
    { mapfile -d '' -t argv <"/proc/$1/cmdline"; } 2>/dev/null || return 0
    echo "${argv[*]}"
}

# Whatever of a run stopped in tree $1 is left: processes with the tree as
# their root or folder, its command's sleep, mounts in the tree that any
# process here shows, and what it left in TMPDIR, beside its tree, or in
# /tmp since its log $2 was made (mmdebstrap's folders, say).
leftovers() {
    local tree=$1 log=$2 pid mounts
    for pid in /proc/[0-9]*; do
        pid=${pid#/proc/}
        case "$(readlink "/proc/$pid/root" 2>/dev/null)$(readlink "/proc/$pid/cwd" 2>/dev/null)" in
        *"$tree"*) echo "process $pid in the tree: $(command_line "$pid")" ;;
        esac
        [ "$(command_line "$pid")" != "sleep $marker" ] || echo "process $pid still runs: sleep $marker"
    done
    mounts=$(flag_viewer_mounts_under "$tree" /proc/[0-9]*/mountinfo)
    if [ -n "$mounts" ]; then
        mapfile -t mounts <<<"$mounts"
        echo "${#mounts[@]} mounts seen, the first: ${mounts[0]}"
    fi
    find "$TMPDIR" -mindepth 1 -maxdepth 1 ! -name 'flag-viewer-*.??????' -printf 'in TMPDIR: %p\n'
    find /tmp -mindepth 1 -maxdepth 1 -user "$(id -u)" -newer "$log" -name 'mmdebstrap.*' -printf 'in /tmp: %p\n'
}

# Whether some process here sees a mount at or under $1.
mounted() {
    [ -n "$(flag_viewer_mounts_under "$1" /proc/[0-9]*/mountinfo)" ]
}

# stop_at MOMENT HOW [OLD]: starts a run, and at the moment stops it: KILL
# sends SIGKILL to its whole process group, as a CI time limit does;
# KILL-alone to its own process alone, as an out-of-memory kill or kill -9
# PID does; INT SIGINT to the group, as Ctrl-C does (the run started with
# SIGINT's default action, as from a terminal); TERM SIGTERM to the run
# alone, as kill does. Checks that nothing of the run is left but, after a
# KILL, its tree (not OLD, an earlier run's), which it sets stopped_tree to.
stop_at() {
    local moment=$1 how=$2 old=${3:-} log=$tmp/$1-$2.log group=$tmp/$1-$2.pgid found deadline status=0
    stopped_tree=
    # shellcheck disable=SC2016 # expanded by the shells it starts
    setsid env --default-signal=INT sh -c 'echo $$ >"$0"; exec "$@"' "$group" tools/on-debian.sh 12 \
        sh -c 'echo "in the system"; exec sleep "$0"' "$marker" >"$log" 2>&1 </dev/null &
    local starter=$!
    deadline=$((SECONDS + 300))
    until [ -s "$group" ] && run_group=$(cat "$group") && [ -n "$run_group" ]; do
        sleep 0.1
    done
    while :; do
        for found in "$TMPDIR"/flag-viewer-debian-bookworm.*; do
            [ -z "$stopped_tree" ] && [ -d "$found" ] && [ "$found" != "$old" ] && stopped_tree=$found
        done
        case "$moment" in
        making)
            [ -n "$stopped_tree" ] && ! grep -q '^on-debian.sh: running in' "$log" && mounted "$stopped_tree/root/proc" &&
                break
            ;;
        running) [ -n "$stopped_tree" ] && grep -q '^in the system$' "$log" && break ;;
        esac
        kill -0 "$run_group" 2>/dev/null || { cat "$log" >&2; fail "$moment: the run ended before it could be stopped"; }
        [ "$SECONDS" -lt "$deadline" ] || { cat "$log" >&2; fail "$moment: the moment never came in 300 s"; }
        sleep 0.1
    done
    local signal=${how%-alone}
    case "$how" in
    TERM | *-alone) kill "-$signal" "$run_group" ;;
    *) kill "-$signal" -- "-$run_group" ;;
    esac
    wait "$starter" 2>/dev/null || status=$?
    # The kernel tears the namespaces down as their last process goes.
    local left
    deadline=$((SECONDS + 10))
    until left=$(leftovers "$stopped_tree" "$log") && [ -z "$left" ]; do
        [ "$SECONDS" -lt "$deadline" ] || break
        sleep 0.1
    done
    [ -z "$left" ] || { cat "$log" >&2; fail "stopped by $how while $moment, the run left:"$'\n'"$left"; }
    run_group=
    if [ "$signal" != KILL ]; then
        [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || { cat "$log" >&2; fail "SIG$signal: the run ended with $status"; }
        [ ! -e "$stopped_tree" ] || fail "stopped by SIG$signal while $moment, the run left its tree $stopped_tree"
    fi
    echo "ok: stopped by $how while $moment, the run left nothing mounted, nothing running, nothing in /tmp" >&2
}

# removed TREE BY: TREE, which a killed run left, has gone.
removed() {
    [ ! -e "$1" ] || fail "$2 did not remove the tree a killed run left, $1"
    echo "ok: $2 removed the tree the killed run left" >&2
}

stop_at making KILL
killed=$stopped_tree
stop_at running TERM "$killed"
removed "$killed" "the next run"
stop_at running KILL-alone
killed=$stopped_tree
stop_at running INT "$killed"
removed "$killed" "the next run"
stop_at making KILL-alone
killed=$stopped_tree
stop_at running KILL "$killed"
removed "$killed" "the next run"
killed=$stopped_tree
tools/on-debian.sh --clean
removed "$killed" "tools/on-debian.sh --clean"
