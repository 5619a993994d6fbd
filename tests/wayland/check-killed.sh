#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# A Wayland test stopped while its session runs leaves nothing behind:
#
#   check-killed.sh TEST_PROGRAM SHELL COMPOSITOR
#
# runs the idle case of wayland_session_test in compositor SHELL (Mutter,
# KWin or Sway: a name of compositors.inc), whose program is COMPOSITOR,
# twice, stopped once its viewer runs: by SIGKILL of the test process alone
# (what an out-of-memory kill does), and by SIGINT to its process group
# (Ctrl-C in its terminal). After each, within 20 s, no
# process of the compositor's group or of the test's runs, the session's
# folder has gone, and no lock file in /tmp names one of their processes;
# nor is a stale lock file of this user's left, one planted before each run
# (naming a process that has ended), which the session's guard must clear
# as it clears its compositor's. Exits 77, naming it, where the compositor
# is not installed.
set -euo pipefail
program=$1 shell=$2 compositor=$3
# fail, test_poll and a folder of the check's own, $test_tmp.
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
test_tmp_make
# x_locks_of: the lock files in /tmp that name given processes; x_lock_write.
# shellcheck source=tests/support/x-locks.sh
. "$(dirname "$0")/../support/x-locks.sh"

command -v "$compositor" >/dev/null || { echo "skipped: no $compositor on the PATH"; exit 77; }
command -v pgrep >/dev/null || fail "no pgrep (Debian: procps)"

out=$test_tmp/out
# A process that has ended, for the stale lock files.
sh -c 'exit 0' &
ended=$!
wait "$ended"
planted=
# Whether the lock file planted is still there: this user's, naming the ended
# process. Once it is cleared, another run, of this user's or another's, may
# plant one of its own at the same path.
planted_left() {
    [ -n "$planted" ] && [ -O "$planted" ] && [ "$(x_lock_pid "$planted")" = "$ended" ]
}
remove_planted() {
    ! planted_left || rm -f "$planted"
    test_cleanup
}
trap remove_planted EXIT

session_line() {
    grep -m 1 '^fvtest: .* session in .*, process group [0-9]*$' "$out"
}

viewer_runs() {
    pgrep -g "$test_pid" -x flag-viewer >/dev/null || pgrep -g "$group" -x flag-viewer >/dev/null
}

nothing_left() {
    ! pgrep -g "$group" >/dev/null && ! pgrep -g "$test_pid" >/dev/null && [ ! -e "$dir" ] &&
        [ -z "$(x_locks_of "${members[@]}")" ] && ! planted_left
}

for way in KILL INT; do
    : >"$out"
    planted=$(x_lock_write "$ended") || fail "no free display from 6000 on for a stale lock file"
    # In a process group of its own, as a command run from a terminal is, and
    # with Ctrl-C's signal as such a command has it: bash starts a command
    # run in the background of a script with SIGINT ignored.
    env --default-signal=INT setsid "$program" --gtest_filter="Compositors/Session.SleepsWhileNothingHappens/$shell" >"$out" 2>&1 &
    test_pid=$!
    test_poll 60 session_line || { cat "$out" >&2; fail "$shell: the test started no session"; }
    line=$(session_line)
    group=${line##* }
    dir=${line#* session in }
    dir=${dir%, process group *}
    test_poll 60 viewer_runs || { kill -KILL "$test_pid"; cat "$out" >&2; fail "$shell: no viewer ran in the session"; }
    mapfile -t members < <(pgrep -g "$group"; pgrep -g "$test_pid")
    case $way in
    KILL) kill -KILL "$test_pid" ;;
    INT) kill -INT -- "-$test_pid" ;;
    esac
    wait "$test_pid" 2>/dev/null || true
    if ! test_poll 20 nothing_left; then
        echo "$shell, stopped by SIG$way: left after 20 s:" >&2
        ps -o pid,pgid,stat,args -g "$group,$test_pid" >&2 || true
        [ -e "$dir" ] && echo "the session's folder $dir" >&2
        x_locks_of "${members[@]}" >&2
        ! planted_left || echo "the stale lock file $planted" >&2
        echo "what the test said:" >&2
        cat "$out" >&2
        fail "$shell: a test stopped by SIG$way left its session behind"
    fi
    echo "$shell: stopped by SIG$way, the test left nothing, and its guard cleared a stale lock file"
done
