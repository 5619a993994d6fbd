#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# A run of tools/on-debian.sh stopped by a signal leaves nothing mounted and
# nothing running, however far it had got. Killed outright (SIGKILL of its
# whole process group, as an out-of-memory kill, a CI time limit or kill -9
# does), it leaves its tree, which the next run removes, and so does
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
# Runs as the user who runs it, with a TMPDIR of its own.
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

# stop_at MOMENT SIGNAL [OLD]: starts a run, and at the moment sends it the
# signal: KILL to its whole process group, as an out-of-memory kill or a CI
# time limit does; INT to the group, as Ctrl-C does (the run started with
# SIGINT's default action, as from a terminal); TERM to the run alone, as
# kill does. Checks that nothing of the run is left but, after a KILL, its
# tree (not OLD, an earlier run's), which it prints.
stop_at() {
    local moment=$1 signal=$2 old=${3:-} log=$tmp/$1-$2.log pgid tree= waited=0 found status=0
    setsid env --default-signal=INT sh -c 'echo $$ >"$0"; exec "$@"' "$tmp/$moment-$signal.pgid" tools/on-debian.sh 12 \
        sh -c 'echo "in the system"; exec sleep "$0"' "$marker" >"$log" 2>&1 </dev/null &
    local starter=$!
    until [ -s "$tmp/$moment-$signal.pgid" ] && pgid=$(cat "$tmp/$moment-$signal.pgid") && [ -n "$pgid" ]; do
        sleep 0.1
    done
    while :; do
        for found in "$tmp"/flag-viewer-debian-bookworm.*; do
            [ -z "$tree" ] && [ -d "$found" ] && [ "$found" != "$old" ] && tree=$found
        done
        case "$moment" in
        making) [ -n "$tree" ] && ! grep -q '^on-debian.sh: running in' "$log" && mounted "$tree/root/proc" && break ;;
        running) [ -n "$tree" ] && grep -q '^in the system$' "$log" && break ;;
        esac
        kill -0 "$pgid" 2>/dev/null || { cat "$log" >&2; fail "$moment: the run ended before it could be stopped"; }
        [ "$waited" -lt 3000 ] || { cat "$log" >&2; fail "$moment: the moment never came in 300 s"; }
        sleep 0.1
        waited=$((waited + 1))
    done
    case "$signal" in
    TERM) kill -TERM "$pgid" ;;
    *) kill "-$signal" -- "-$pgid" ;;
    esac
    wait "$starter" 2>/dev/null || status=$?
    # The kernel tears the namespaces down as their last process goes.
    local left
    for _ in $(seq 50); do
        left=$(leftovers "$tree")
        [ -n "$left" ] || break
        sleep 0.1
    done
    [ -z "$left" ] || fail "stopped by SIG$signal while $moment, the run left:"$'\n'"$left"
    if [ "$signal" != KILL ]; then
        [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || { cat "$log" >&2; fail "SIG$signal: the run ended with $status"; }
        [ ! -e "$tree" ] || fail "stopped by SIG$signal while $moment, the run left its tree $tree"
    fi
    echo "ok: stopped by SIG$signal while $moment, the run left nothing mounted and nothing running" >&2
    echo "$tree"
}

first=$(stop_at making KILL)
stop_at running TERM "$first" >/dev/null
[ ! -e "$first" ] || fail "the next run did not remove the tree the killed one left, $first"
echo "ok: the next run removed the tree the killed one left" >&2
stop_at running INT >/dev/null
last=$(stop_at running KILL)
tools/on-debian.sh --clean
[ ! -e "$last" ] || fail "tools/on-debian.sh --clean did not remove $last"
echo "ok: tools/on-debian.sh --clean removed the tree the killed one left" >&2
