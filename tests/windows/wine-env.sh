# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# shellcheck shell=bash
# The environment of every Wine process the Windows tests start: sourced, never
# run. wine_env DIR MODE: the prefix DIR/run/MODE, or DIR/template.
wine_env() {
    local dir=$1 mode=$2
    if [ "$mode" = template ]; then
        export WINEPREFIX=$dir/template
    else
        export WINEPREFIX=$dir/run/$mode
    fi
    export WINEARCH=win64 WINEDEBUG=-all
    # Wine links the prefix's Desktop and Documents to HOME and writes menu
    # entries under it: all of that stays in the build tree.
    export HOME=$dir/home
    unset XDG_CONFIG_HOME XDG_DATA_HOME
    # Debian 13's wineserver (Wine 10) aborts whenever TMPDIR is set
    # ("free(): invalid pointer"); each then makes its folder in /tmp
    # (see wine_server_dir_remove).
    unset TMPDIR
    # No desktop menu entries for the installer's shortcuts (winemenubuilder),
    # and no offer to download .NET and HTML engines when a prefix is made.
    export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
}

# wine_server_dir_remove PREFIX: removes the folder that the prefix's
# wineserver, ended, leaves in /tmp: /tmp/wine-XXXXXX, its own, holding
# server-DEVICE-INODE, named by the prefix's device and inode in hex.
wine_server_dir_remove() {
    local device inode server
    read -r device inode < <(stat -c '%d %i' "$1")
    for server in /tmp/wine-*/"$(printf 'server-%x-%x' "$device" "$inode")"; do
        if [ ! -d "$server" ] || [ ! -O "$server" ]; then
            continue
        fi
        rm -rf "$server"
        rmdir "$(dirname "$server")" 2>/dev/null || true
    done
}
