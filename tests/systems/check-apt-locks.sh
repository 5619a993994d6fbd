#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# A second apt run waits for the first: with each of apt's locks held by
# another process for a while, tools/deps.sh's flag_viewer_need waits, says
# what it waits for, then installs:
#
#   tests/systems/check-apt-locks.sh
#
# It takes apt's locks and installs a package, so it runs as root in a
# Debian system of its own (tools/on-debian.sh), which it leaves as it found
# it.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/deps.sh
. tools/deps.sh

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "run as root in a Debian system of its own: tools/on-debian.sh 12 $0"
# Python's lockf takes a lock as apt's own fcntl does.
flag_viewer_need python3
package=hello hold=5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The lock, and what takes it: apt-get update the package lists', apt-get
# install the downloaded archives' and dpkg's own.
for lock in /var/lib/apt/lists/lock /var/cache/apt/archives/lock /var/lib/dpkg/lock-frontend; do
    ! dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^.i' ||
        flag_viewer_apt_get purge -y -qq "$package" >/dev/null
    python3 -c 'import fcntl, sys, time
with open(sys.argv[1], "a") as lock:
    fcntl.lockf(lock, fcntl.LOCK_EX)
    print("held", flush=True)
    time.sleep(float(sys.argv[2]))' "$lock" "$hold" >"$tmp/holder" &
    holder=$!
    until grep -q held "$tmp/holder"; do
        kill -0 "$holder" 2>/dev/null || fail "could not take $lock"
        sleep 0.1
    done
    start=$(date +%s)
    flag_viewer_need "$package" 2>"$tmp/log" || { cat "$tmp/log" >&2; fail "with $lock held, $package was not installed"; }
    took=$(($(date +%s) - start))
    wait "$holder"
    dpkg-query -W -f='${db:Status-Abbrev}' "$package" | grep -q '^.i' || fail "$package is not installed"
    [ "$took" -ge $((hold - 1)) ] || fail "with $lock held for $hold s, the install took $took s: it did not wait"
    grep -qF "$lock" "$tmp/log" || { cat "$tmp/log" >&2; fail "it never said it waited for $lock"; }
    echo "ok: with $lock held for $hold s, it waited ($(grep -F "$lock" "$tmp/log" | head -n 1)), then installed $package in $took s" >&2
done
flag_viewer_apt_get purge -y -qq "$package" >/dev/null
