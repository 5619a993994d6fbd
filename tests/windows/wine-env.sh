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
    # Each wineserver makes a folder for its socket in the temporary folder
    # and leaves it there when it ends: the session's own one, removed with it.
    export TMPDIR=$dir/tmp
    mkdir -p "$TMPDIR"
    # No desktop menu entries for the installer's shortcuts (winemenubuilder),
    # and no offer to download .NET and HTML engines when a prefix is made.
    export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
}
