#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# The tests' X server: Xvfb ($FLAG_VIEWER_XVFB, else the one on the PATH)
# with one screen, no TCP and no reset, once it is ready:
#
#   xvfb.sh [--screen WIDTHxHEIGHT] [--display :N] [--no-abstract]
#           [--auth FILE] [--log FILE] [--detached]
#
# Without --display, Xvfb picks a free display number itself (-displayfd),
# so that tests running side by side never share a server. Once it has said
# its number, one line "NUMBER PID" (PID: Xvfb's own process) is written on
# standard output, which is then closed, and this script stays, as the
# server's parent, until the server ends. SIGTERM to it ends the server as a
# session ends, so that it removes its lock file and socket, and it exits
# once the server has. What the server writes goes to the log FILE (else to
# this script's standard error); when it has not started within 20 s, the
# log is said and the script exits 1, or 3 when the server ended at once
# (another server holds that display's lock file, say).
#
# The server ends with whoever started this script, however that ends:
# both this script and the server are sent SIGTERM when their parent ends.
# --detached leaves that out, for a server that outlives the script that
# starts it (the Windows tests' session, which a later script ends).
#
# --no-abstract: no abstract socket, for a display whose abstract name the
# caller holds itself (xserver.cpp, $FLAG_VIEWER_TEST_SHARED_NETWORK).
# --auth: the server's authority file, Xvfb's -auth.
set -euo pipefail

detached=false
for arg; do
    [ "$arg" != --detached ] || detached=true
done
# The death signal asked for through setpriv, which then runs this script
# again; a parent that ended before it was asked for would never send it.
if ! $detached && [ -z "${xvfb_sh_parent:-}" ]; then
    export xvfb_sh_parent=$PPID
    exec setpriv --pdeathsig TERM -- "$BASH" "$0" "$@"
fi
if ! $detached; then
    [ "$PPID" = "$xvfb_sh_parent" ] || exit 1
    unset xvfb_sh_parent
fi

usage() {
    echo "usage: xvfb.sh [--screen WIDTHxHEIGHT] [--display :N] [--no-abstract] [--auth FILE] [--log FILE] [--detached]" >&2
    exit 2
}
screen=1280x1024 display=() abstract=() auth=() log=
while [ $# -gt 0 ]; do
    case $1 in
    --screen) [ $# -ge 2 ] || usage; screen=$2; shift 2 ;;
    --display) [ $# -ge 2 ] || usage; display=("$2"); shift 2 ;;
    --no-abstract) abstract=(-nolisten local); shift ;;
    --auth) [ $# -ge 2 ] || usage; auth=(-auth "$2"); shift 2 ;;
    --log) [ $# -ge 2 ] || usage; log=$2; shift 2 ;;
    --detached) shift ;;
    *) usage ;;
    esac
done
[[ $screen =~ ^[0-9]+x[0-9]+$ ]] || usage

xvfb=${FLAG_VIEWER_XVFB:-Xvfb}
command -v "$xvfb" >/dev/null || { echo "xvfb.sh: no $xvfb (Debian: xvfb)" >&2; exit 1; }
if [ -n "$log" ]; then
    : >"$log"
    exec 4>"$log"
else
    exec 4>&2
fi

server=
trap '[ -z "$server" ] || kill -TERM "$server" 2>/dev/null || true' TERM INT HUP

# The server's fd 3 is the pipe read here: its number, once it is ready.
death=()
$detached || death=(setpriv --pdeathsig TERM --)
exec {said}< <(exec "${death[@]}" "$xvfb" "${display[@]}" -displayfd 3 -screen 0 "${screen}x24" \
    -nolisten tcp "${abstract[@]}" -noreset "${auth[@]}" 3>&1 >/dev/null 2>&4 </dev/null)
server=$!
exec 4>&-
number='' status=0
read -r -t 20 -u "$said" number || status=$?
exec {said}<&-
if [ -z "$number" ]; then
    # read's status is above 128 when the time ran out, 1 at the pipe's end:
    # the server has ended.
    if [ "$status" -gt 128 ]; then
        status=1
        kill -KILL "$server" 2>/dev/null || true
    else
        status=3
    fi
    wait "$server" 2>/dev/null || true
    [ -z "$log" ] || cat "$log" >&2
    echo "xvfb.sh: Xvfb did not start" >&2
    exit "$status"
fi
echo "$number $server"
exec >/dev/null
# wait returns early when a signal's trap has run; the server is waited for
# until it has gone.
status=0
while kill -0 "$server" 2>/dev/null; do
    wait "$server" 2>/dev/null && status=0 || status=$?
done
exit "$status"
