#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# A second apt run waits for the first: with each of apt's locks held by
# another process, tools/deps.sh's flag_viewer_need waits and says what it
# waits for (the lock is held until it has said so), then installs once the
# lock is let go; with a lock never given up, it gives up
# at its time limit ($FLAG_VIEWER_APT_WAIT), says so, and fails:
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

# shellcheck source=tests/lib.sh
. tests/lib.sh
[ "$(id -u)" -eq 0 ] || fail "run as root in a Debian system of its own: tools/on-debian.sh 12 $0"
# Python's lockf takes a lock as apt's own fcntl does.
flag_viewer_need python3
package=hello limit=3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

installed() {
    local status
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null) || true
    grep -q '^.i' <<<"$status"
}

# hold LOCK SECONDS: another process holds LOCK for that long; sets holder.
hold() {
    python3 -c 'import fcntl, sys, time
with open(sys.argv[1], "a") as lock:
    fcntl.lockf(lock, fcntl.LOCK_EX)
    print("held", flush=True)
    time.sleep(float(sys.argv[2]))' "$1" "$2" >"$tmp/holder" &
    holder=$!
    until grep -q held "$tmp/holder"; do
        kill -0 "$holder" 2>/dev/null || fail "could not take $1"
        sleep 0.1
    done
}

# The lock, and what takes it: apt-get update the package lists', apt-get
# install the downloaded archives' and dpkg's own.
# Each lock is held until the install has said that it waits for it, however
# long the steps before take on a loaded machine, then let go.
for lock in /var/lib/apt/lists/lock /var/cache/apt/archives/lock /var/lib/dpkg/lock-frontend; do
    ! installed || flag_viewer_apt_get purge -y -qq "$package" >/dev/null
    hold "$lock" 600
    : >"$tmp/log"
    flag_viewer_need "$package" 2>"$tmp/log" &
    need=$!
    deadline=$((SECONDS + 300))
    until grep -qF "waiting for another apt run to end ($lock" "$tmp/log"; do
        if ! kill -0 "$need" 2>/dev/null; then
            cat "$tmp/log" >&2
            fail "with $lock held, the install ended without saying that it waited for it"
        fi
        [ "$SECONDS" -lt "$deadline" ] || fail "with $lock held, the install said nothing of it in 300 s"
        sleep 0.1
    done
    ! installed || fail "with $lock held, $package was installed"
    kill "$holder"
    wait "$holder" 2>/dev/null || true
    wait "$need" || { cat "$tmp/log" >&2; fail "with $lock let go, $package was not installed"; }
    installed || fail "$package is not installed"
    echo "ok: with $lock held, it waited ($(grep -m 1 -F "$lock" "$tmp/log")), then installed $package once it was let go" >&2
done
flag_viewer_apt_get purge -y -qq "$package" >/dev/null

# dpkg's lock held for far longer than the limit: the wait ends at the limit.
lock=/var/lib/dpkg/lock-frontend
hold "$lock" 600
start=$SECONDS
status=0
# shellcheck disable=SC2016 # expanded by the shell it starts
FLAG_VIEWER_APT_WAIT=$limit timeout 60 bash -c '. tools/deps.sh && flag_viewer_apt_get install -y -qq "$0"' "$package" \
    >/dev/null 2>"$tmp/log" || status=$?
took=$((SECONDS - start))
kill "$holder"
wait "$holder" 2>/dev/null || true
[ "$status" -ne 124 ] || fail "with $lock held, it waited past its limit of $limit s, for 60 s"
[ "$status" -ne 0 ] || fail "with $lock held, the install succeeded"
! installed || fail "with $lock held, $package was installed"
grep -qF "gave up waiting for apt's locks after $limit s" "$tmp/log" ||
    { cat "$tmp/log" >&2; fail "with $lock held past the limit, it never said it gave up"; }
echo "ok: with $lock held past the limit of $limit s, it gave up after $took s and said so" >&2
