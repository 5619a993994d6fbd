#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# tools/on-debian.sh on a host whose /etc/hosts and /etc/resolv.conf are
# missing (as in a minimal Debian, which mmdebstrap makes without them), are
# links (as systemd-resolved makes resolv.conf) or files: the system it makes
# still resolves localhost and the host's own names, and a link in that
# system is never written through, whatever the host has to write there:
#
#   tests/systems/check-no-hosts.sh
#
# It changes the host's /etc, so it runs as root in a Debian system of its
# own (tools/on-debian.sh), and puts /etc back as it was.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/trees.sh
. tools/trees.sh

# shellcheck source=tests/lib.sh
. tests/lib.sh
[ "$(id -u)" -eq 0 ] || fail "run as root in a Debian system of its own: tools/on-debian.sh 12 $0"
flag_viewer_tree_make tmp no-hosts-test
# shellcheck disable=SC2154 # set by flag_viewer_tree_make
saved=$tmp/etc
mkdir "$saved"
cp -a /etc/hosts /etc/resolv.conf "$saved/" 2>/dev/null || true
put_back() {
    local status=$?
    rm -f /etc/hosts /etc/resolv.conf /run/flag-viewer-hosts /run/flag-viewer-resolv.conf /etc/flag-viewer-written-through
    cp -a "$saved/." /etc/
    flag_viewer_tree_remove "$tmp" || status=1
    exit "$status"
}
trap put_back EXIT
system=$tmp/system

# check HOSTS RESOLV: the host's /etc/hosts and /etc/resolv.conf made so
# (absent, a link to a file of the host's, or a file, with the host's own
# content), then a run in the system. The first run, which makes the
# system, needs the host's resolver; the others only resolve names.
check() {
    local hosts=$1 resolv=$2 out
    rm -f /etc/hosts /etc/resolv.conf
    case "$hosts" in
    link)
        printf '127.0.0.1\tlocalhost\n192.0.2.7\tflag-viewer-test-host\n' >/run/flag-viewer-hosts
        ln -s /run/flag-viewer-hosts /etc/hosts
        ;;
    esac
    case "$resolv" in
    link)
        cat "$saved/resolv.conf" >/run/flag-viewer-resolv.conf
        ln -s /run/flag-viewer-resolv.conf /etc/resolv.conf
        ;;
    file) cat "$saved/resolv.conf" >/etc/resolv.conf ;;
    esac
    # The system's own resolv.conf a link to a file of the host's, which the
    # run must not write.
    if [ -d "$system/etc" ]; then
        rm -f "$system/etc/resolv.conf"
        ln -s /etc/flag-viewer-written-through "$system/etc/resolv.conf"
    fi
    # shellcheck disable=SC2016 # expanded in the system
    out=$(tools/on-debian.sh --keep "$system" 12 sh -c 'getent hosts localhost; getent hosts flag-viewer-test-host;
        echo "resolv: $(cat /etc/resolv.conf 2>/dev/null | md5sum)"' 2>"$tmp/log") ||
        { cat "$tmp/log" >&2; fail "hosts $hosts, resolv.conf $resolv: the run failed"; }
    [ ! -e /etc/flag-viewer-written-through ] ||
        fail "with the host's resolv.conf $resolv, the system's resolv.conf was written through its link, to the host's /etc"
    grep -Eq '^(127\.0\.0\.1|::1) +localhost' <<<"$out" || fail "hosts $hosts: localhost does not resolve: $out"
    if [ "$hosts" = link ]; then
        grep -Eq '^192\.0\.2\.7 +flag-viewer-test-host' <<<"$out" || fail "hosts $hosts: the host's own name does not resolve: $out"
    fi
    if [ "$resolv" != absent ]; then
        grep -qx "resolv: $(md5sum <"$saved/resolv.conf")" <<<"$out" || fail "resolv.conf $resolv: not the host's: $out"
    fi
    echo "ok: with the host's /etc/hosts $hosts and /etc/resolv.conf $resolv, the system resolves as the host does" >&2
}
check absent link
check link absent
check absent file
