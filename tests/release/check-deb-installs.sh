#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Each Debian package installed as a user installs it, on a system that has
# none of its dependencies yet (a fresh minimal Debian: tools/on-debian.sh),
# and the viewer it installs driven by the end-to-end window and controls
# tests:
#
#   tests/release/check-deb-installs.sh DEB...
#
# A package of another architecture (arm64, armhf) needs that architecture
# added to the system's dpkg (tools/on-debian.sh --architectures); its viewer
# is run by qemu-user. The packages are checked one after the other, each
# removed again with what it brought, so that the next is seen bringing its
# own.
#
# Run as root, on a system it may change.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/deps.sh
. tools/deps.sh
[ $# -ge 1 ] || { echo "usage: $0 DEB..." >&2; exit 2; }

# shellcheck source=tests/lib.sh
. tests/lib.sh
native=$(dpkg --print-architecture)
apt_quietly() {
    flag_viewer_apt_get "$@" -y -qq --no-install-recommends >/dev/null || fail "apt-get $* failed"
}

# readelf, for each binary's dynamic loader, and dpkg-architecture (dpkg-dev,
# which brings readelf's binutils) and qemu-user for another architecture's.
tools=(binutils)
for deb in "$@"; do
    arch=$(dpkg-deb -f "$deb" Architecture)
    # The emulated processor's check builds its probe with the architecture's
    # cross compiler (tests/arm/check-emulated.sh).
    [ "$arch" = "$native" ] || tools+=(dpkg-dev qemu-user-static xvfb x11-utils "crossbuild-essential-$arch")
done
flag_viewer_need "${tools[@]}"

# The tests, built from this checkout for this system once the first
# package is in, run against each installed program.
build=build/installed-deb
build_tests() {
    [ ! -x "$build/tests/controls_e2e_test" ] || return 0
    flag_viewer_need "${FLAG_VIEWER_BUILD_PACKAGES[@]}" xvfb xauth libgtest-dev libx11-dev libxtst-dev libpng-dev
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFLAG_VIEWER_BUILD_TESTS=ON >/dev/null
    cmake --build "$build" --parallel "$(nproc)" --target window_e2e_test controls_e2e_test >/dev/null
}

for deb in "$@"; do
    deb=$(realpath "$deb")
    arch=$(dpkg-deb -f "$deb" Architecture)
    echo "check-deb-installs.sh: $(basename "$deb")" >&2
    ! grep -q '^.i' <<<"$(dpkg-query -W -f='${db:Status-Abbrev}\n' flag-viewer 2>/dev/null)" ||
        fail "flag-viewer is installed already, so its dependencies could not be seen being installed"
    ! grep -q '^.i' <<<"$(dpkg-query -W -f='${db:Status-Abbrev}\n' "libglut3.12:$arch" "freeglut3:$arch" 2>/dev/null)" ||
        fail "freeglut ($arch) is installed already, so apt could not be seen bringing it with the package"
    run=()
    if [ "$arch" != "$native" ]; then
        grep -qx "$arch" <<<"$(dpkg --print-foreign-architectures)" ||
            fail "this system's dpkg has no $arch architecture (tools/on-debian.sh --architectures $arch)"
        # qemu-user names its emulators by the processor (aarch64, arm).
        # (dpkg-architecture warns that this system's compiler is of another.)
        cpu=$(dpkg-architecture --host-arch "$arch" --query DEB_HOST_GNU_CPU 2>/dev/null) ||
            fail "dpkg-architecture knows no architecture $arch"
        run=("qemu-$cpu-static" -cpu "$(flag_viewer_arm_qemu_cpu "$arch")")
        command -v "${run[0]}" >/dev/null || fail "no ${run[0]} (Debian: qemu-user-static)"
    fi

    # apt-get, as the README says: it reads the package's Depends and brings
    # them from the archive, of the package's architecture.
    flag_viewer_apt_get update -qq
    apt_quietly install "$deb"
    [ "$(dpkg-query -W -f='${Status}' "flag-viewer:$arch")" = "install ok installed" ] ||
        fail "flag-viewer:$arch is not installed"
    [ -x /usr/bin/flag-viewer ] || fail "no /usr/bin/flag-viewer"
    # Every library the binary needs was brought in: its own dynamic loader
    # lists them, as ldd does.
    loader=$(readelf -l /usr/bin/flag-viewer | sed -n 's/.*Requesting program interpreter: \(.*\)]$/\1/p')
    [ -e "${loader:-/nonexistent}" ] || fail "the binary's dynamic loader '$loader' is not installed"
    libraries=$("${run[@]}" "$loader" --list /usr/bin/flag-viewer) || fail "$loader cannot load /usr/bin/flag-viewer"
    unfound=$(grep 'not found' <<<"$libraries" || true)
    [ -z "$unfound" ] || fail "libraries the package did not bring: $unfound"
    echo "ok: apt installed $(dpkg-query -W -f='${Package}:${Architecture} ${Version}' "flag-viewer:$arch") with its dependencies"

    build_tests
    viewer=/usr/bin/flag-viewer scale=1
    if [ ${#run[@]} -gt 0 ]; then
        viewer=/tmp/flag-viewer-$arch
        printf '#!/bin/sh\nexec %s /usr/bin/flag-viewer "$@"\n' "${run[*]}" >"$viewer"
        chmod 0755 "$viewer"
        scale=6
        FLAG_VIEWER_TEST_TIME_SCALE=$scale bash tests/arm/check-emulated.sh "$viewer" /usr/bin/flag-viewer "$arch" ||
            fail "the tests would not run the installed $arch viewer as it is"
    fi
    for test in window_e2e_test controls_e2e_test; do
        FLAG_VIEWER_BIN=$viewer FLAG_VIEWER_TEST_TIME_SCALE=$scale bash tests/support/gtest-filtered.sh "$build/tests/$test" '*' ||
            fail "$test fails, or skips the tests named above, on the installed $arch viewer"
    done
    echo "ok: the installed $arch viewer passes the window and controls tests${run:+, run by ${run[*]}}"

    # Gone again, with everything it brought.
    apt_quietly purge "flag-viewer:$arch"
    apt_quietly autoremove --purge
done
