#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# The Wine session that the Windows tests run in, started before them and
# ended after them (CTest fixtures):
#
#   wine-session.sh start DIR    fresh prefixes in DIR/run, with their servers
#   wine-session.sh stop DIR
#
# The prefixes are alike but for one setting. In "managed-1" and "managed-2",
# Wine's default, Wine leaves the window's frame to a window manager; there is
# none, and the tests resize and close the window as one would. In "framed",
# Wine draws the frame itself, as Windows does, and the top-level X window is
# that frame.
# "framed-144" and "framed-192" are framed too, on screens of 150 % and 200 %:
# their LogPixels, which Wine gives Windows programs as the monitor's DPI.
# A prefix is made once per build tree (DIR/template, some 700 MB and several
# seconds) and copied for each run.
#
# Each prefix's wineserver, its services and its desktop process (explorer)
# are started here, detached and with their standard streams closed. Started
# by a test's first Wine process instead, they would inherit that test's
# output pipes, which CTest reads until the last writer has gone, and the
# desktop process would use that test's X server and end with it. They run on
# an Xvfb of the session's own.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=tests/lib.sh
. "$here/../lib.sh"
# shellcheck source=tests/windows/wine-env.sh
. "$here/wine-env.sh"

action=$1
dir=$2
run=$dir/run
modes=(managed-1 managed-2 framed framed-144 framed-192)

# The session's Xvfb, through the tests' launcher, detached: it outlives
# this script, and stop ends it.
start_xvfb() {
    local said number pid
    exec {said}< <(exec setsid bash "$here/../support/xvfb.sh" --detached </dev/null 2>/dev/null)
    read -r number pid <&"$said" || fail "Xvfb did not start"
    exec {said}<&-
    echo "$pid" >"$run/xvfb.pid"
    DISPLAY=:$number
    export DISPLAY
}

start_wineserver() {
    # It forks into the background once its socket is ready.
    wineserver -p </dev/null >/dev/null 2>&1
}

# Ends the prefix's server and every process of the prefix (a plain kill of
# the server would leave the services running), and removes the server's
# folder in /tmp.
stop_wineserver() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wine_server_dir_remove "$WINEPREFIX"
}

# A prefix, made by wineboot; kept whole or not at all.
make_template() {
    rm -rf "$dir/template" "$dir/template.new"
    wine_env "$dir" template
    export WINEPREFIX=$dir/template.new
    mkdir -p "$WINEPREFIX"
    start_wineserver
    wineboot --init </dev/null >/dev/null 2>&1 || fail "wineboot could not make a prefix"
    stop_wineserver
    mv "$dir/template.new" "$dir/template"
}

# Brings a fresh copy of the template up in its own server. Once in some
# thirty sessions on a loaded machine, wineboot has ended with an error here;
# its own words are kept, said, and the server and wineboot started once more.
# A prefix that fails twice fails the session.
boot_prefix() {
    local mode=$1 log=$run/$1.wineboot.log attempt
    for attempt in 1 2; do
        start_wineserver
        if WINEDEBUG=err+all wineboot </dev/null >"$log" 2>&1; then
            return 0
        fi
        echo "wine-session.sh: wineboot failed in $mode (attempt $attempt): $(tr -d '\r' <"$log")" >&2
        stop_wineserver
    done
    fail "wineboot failed twice in $mode"
}

# A registry value of the prefix, set with Wine's reg.exe: set_value MODE KEY
# ARGS... On a machine of two busy cores reg.exe has failed once, saying
# nothing that was kept; its words are said now, and it is run once more.
set_value() {
    local mode=$1 log=$run/$1.reg.log attempt
    shift
    for attempt in 1 2; do
        if wine reg add "$@" /f </dev/null >"$log" 2>&1; then
            return 0
        fi
        echo "wine-session.sh: reg add $* failed in $mode (attempt $attempt): $(tr -d '\r' <"$log")" >&2
        sleep 1
    done
    fail "could not set $* in $mode"
}

# How many windows desktop processes have on the session's X server.
desktop_windows() {
    xwininfo -root -tree 2>/dev/null | grep -c '("explorer.exe" "explorer.exe")' || true
}

more_desktop_windows_than() {
    [ "$(desktop_windows)" -gt "$1" ]
}

stop() {
    local mode
    for mode in "${modes[@]}"; do
        [ -d "$run/$mode" ] || continue
        wine_env "$dir" "$mode"
        stop_wineserver
    done
    if [ -f "$run/xvfb.pid" ]; then
        kill "$(cat "$run/xvfb.pid")" 2>/dev/null || true
    fi
    rm -rf "$run"
}

start() {
    local mode desktops
    command -v wine >/dev/null || fail "no wine (Debian: wine, wine64)"
    command -v Xvfb >/dev/null || fail "no Xvfb (Debian: xvfb)"
    command -v xwininfo >/dev/null || fail "no xwininfo (Debian: x11-utils)"
    stop
    mkdir -p "$run" "$dir/home"
    start_xvfb
    [ -f "$dir/template/system.reg" ] || make_template
    for mode in "${modes[@]}"; do
        cp -a "$dir/template" "$run/$mode"
        wine_env "$dir" "$mode"
        boot_prefix "$mode"
        if [[ $mode == framed* ]]; then
            set_value "$mode" 'HKCU\Software\Wine\X11 Driver' /v Managed /d N
        fi
        if [[ $mode == framed-* ]]; then
            set_value "$mode" 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "${mode##*-}"
        fi
        desktops=$(desktop_windows)
        setsid wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &
        test_poll 30 more_desktop_windows_than "$desktops" || fail "no desktop process in $mode"
    done
}

case "$action" in
start) start ;;
stop) stop ;;
*) fail "usage: wine-session.sh start|stop DIR" ;;
esac
