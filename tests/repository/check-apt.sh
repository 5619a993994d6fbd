#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# The viewer installed from its apt repository as a user installs it, in a
# fresh Debian system (tools/on-debian.sh; tests/repository/check-on-debian.sh
# runs it there), from a web server at URL that serves:
#
#   URL/current/          the release now published: its apt/ and apt-debug/
#   URL/other/apt/        the same repository signed by another key
#   URL/unsigned/apt/     the same repository unsigned
#   URL/tampered/apt/     the same repository, its InRelease changed after
#                         it was signed
#
#   tests/repository/check-apt.sh install URL CLIENT VERSION [ARCH...]
#   tests/repository/check-apt.sh upgrade URL VERSION
#
# install: the release's keyring and flag-viewer.sources (in the folder
# CLIENT) put where the README says, with the sources' URIs on URL; each of
# the other three refused by apt update; then apt installs
# flag-viewer:ARCH for each ARCH (another architecture's, which the system's
# dpkg must have), and the system's own flag-viewer, at VERSION, and its
# window opens on an Xvfb. Given ARCHs, the debugging symbols' repository is
# enabled too, and flag-viewer-dbgsym installed with the viewer.
#
# upgrade: apt update and apt upgrade bring VERSION, now published at
# URL/current, and its window opens.
#
# Run as root, on a system it may change.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tests/lib.sh
. tests/lib.sh
test_tmp_make
# shellcheck source=tools/deps.sh
. tools/deps.sh
usage() {
    echo "usage: $0 install URL CLIENT VERSION [ARCH...] | upgrade URL VERSION" >&2
    exit 2
}
[ $# -ge 3 ] || usage
step=$1 url=$2
title="Showing National Flag"
keyring=/etc/apt/keyrings/flag-viewer.gpg
sources=/etc/apt/sources.list.d/flag-viewer.sources

# xwininfo for the window; readelf for another architecture's binary and
# for the build id its debugging symbols are filed under.
flag_viewer_need xvfb x11-utils binutils

# apt_update LOG [OPTION...]: apt-get update, what it says in LOG; fails on
# any error, and on any warning or notice about the viewer's repositories
# (an architecture they lack, a key, a suite).
apt_update() {
    local log=$1 said
    shift
    flag_viewer_apt_get update "$@" >"$log" 2>&1 || return 1
    said=$(grep -E '^(W|E):|^N:.*127\.0\.0\.1' "$log" || true)
    [ -z "$said" ] || { cat "$log" >&2; echo "apt-get update said: $said" >&2; return 1; }
}

installed() {
    dpkg-query -W -f='${db:Status-Abbrev}${Version}\n' "$1" 2>/dev/null | sed -n 's/^ii *//p'
}

window_shown() {
    xwininfo -name "$title" >/dev/null 2>&1
}
# The installed viewer's window, on an Xvfb of its own.
window_opens() {
    local viewer
    [ -n "${DISPLAY:-}" ] || test_start_xvfb
    /usr/bin/flag-viewer >"$test_tmp/viewer.log" 2>&1 &
    viewer=$!
    test_pids+=("$viewer")
    test_poll 20 window_shown ||
        { cat "$test_tmp/viewer.log" >&2; fail "the installed viewer shows no window titled '$title'"; }
    kill "$viewer"
    wait "$viewer" 2>/dev/null || true
}

# The debugging symbols of the installed viewer, filed under its build id
# as gdb looks them up.
symbols_installed() {
    local id
    id=$(readelf -n /usr/bin/flag-viewer | sed -n 's/^ *Build ID: *//p')
    [ -n "$id" ] || fail "/usr/bin/flag-viewer has no build id"
    [ -f "/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] ||
        fail "flag-viewer-dbgsym has no symbols for the installed viewer (build id $id)"
}

case $step in
install)
    [ $# -ge 4 ] || usage
    client=$3 version=$4
    shift 4
    arches=("$@")

    # Each repository apt must refuse, and what it says of it, alone in
    # sources and lists of its own, so that nothing of the system's own is
    # touched. Debian 12's apt checks with gpgv, 13's with sqv.
    cases=(
        "other|NO_PUBKEY|Missing key"
        "unsigned|is not signed"
        "tampered|BADSIG|[Bb]ad signature|been manipulated"
    )
    # (apt fetches as _apt, which must reach the lists' folders.)
    chmod 0755 "$test_tmp"
    for entry in "${cases[@]}"; do
        name=${entry%%|*} said=${entry#*|}
        dir=$test_tmp/refused-$name
        mkdir -p "$dir/sources" "$dir/lists/partial"
        printf 'Types: deb\nURIs: %s/%s/apt\nSuites: stable\nComponents: main\nSigned-By: %s\n' \
            "$url" "$name" "$client/flag-viewer.gpg" >"$dir/sources/flag-viewer.sources"
        if apt_update "$dir/update.log" -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$dir/sources" \
            -o Dir::State::Lists="$dir/lists"; then
            fail "apt-get update took the repository at $url/$name/apt"
        fi
        grep -qE "$said" "$dir/update.log" || { cat "$dir/update.log" >&2; fail "apt refused $name/apt, but not as such a repository"; }
        echo "ok: apt refuses the repository $name: $(grep -m 1 -E "$said" "$dir/update.log")"
    done

    # As the README says: the key to /etc/apt/keyrings, the sources to
    # /etc/apt/sources.list.d, then apt update and install.
    install -D -m 0644 "$client/flag-viewer.gpg" "$keyring"
    sed "s|^URIs: https://flag-viewer.example/|URIs: $url/current/|" "$client/flag-viewer.sources" >"$sources"
    [ ${#arches[@]} -eq 0 ] || sed -i 's/^Enabled: no$/Enabled: yes/' "$sources"
    apt_update "$test_tmp/update.log" || fail "apt-get update fails with the viewer's repository"

    for arch in "${arches[@]}"; do
        flag_viewer_apt_get install -y -qq --no-install-recommends "flag-viewer:$arch" >/dev/null ||
            fail "apt-get cannot install flag-viewer:$arch from the repository"
        [ "$(installed "flag-viewer:$arch")" = "$version" ] || fail "flag-viewer:$arch $version is not installed"
        read -r machine class < <(flag_viewer_arm_elf "$arch")
        elf=$(readelf -h /usr/bin/flag-viewer)
        [[ $elf == *"Machine:"*"$machine"* && $elf == *"Class:"*"$class"* ]] ||
            fail "the flag-viewer:$arch that apt installed is no $machine $class program"
        echo "ok: apt installs flag-viewer:$arch $version, built for $machine, from the repository"
        flag_viewer_apt_get purge -y -qq "flag-viewer:$arch" >/dev/null
        flag_viewer_apt_get autoremove -y -qq --purge >/dev/null
    done

    packages=(flag-viewer)
    [ ${#arches[@]} -eq 0 ] || packages+=(flag-viewer-dbgsym)
    flag_viewer_apt_get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null ||
        fail "apt-get cannot install ${packages[*]} from the repository"
    for package in "${packages[@]}"; do
        [ "$(installed "$package")" = "$version" ] || fail "$package $version is not installed"
    done
    [ ${#arches[@]} -eq 0 ] || symbols_installed
    window_opens
    echo "ok: apt installs ${packages[*]} $version from the repository, and its window opens"
    ;;
upgrade)
    version=$3
    apt_update "$test_tmp/update.log" || fail "apt-get update fails with the new release"
    # apt upgrade, as a user types it (its CLI warns that it is not for scripts).
    env DEBIAN_FRONTEND=noninteractive apt upgrade -y -q >"$test_tmp/upgrade.log" 2>&1 ||
        { cat "$test_tmp/upgrade.log" >&2; fail "apt upgrade failed"; }
    for package in flag-viewer flag-viewer-dbgsym; do
        [ -z "$(installed "$package")" ] || [ "$(installed "$package")" = "$version" ] ||
            { cat "$test_tmp/upgrade.log" >&2; fail "apt upgrade left $package at $(installed "$package"), not $version"; }
    done
    [ -z "$(installed flag-viewer-dbgsym)" ] || symbols_installed
    window_opens
    echo "ok: apt upgrade brings flag-viewer $version from the repository, and its window opens"
    ;;
*)
    usage
    ;;
esac
