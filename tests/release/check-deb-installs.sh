#!/usr/bin/env bash
# The Debian package installed as a user installs it, on a system that has
# none of its dependencies yet (a fresh minimal Debian: tools/on-debian.sh),
# and the viewer it installs driven by the end-to-end window and controls
# tests:
#
#   tests/release/check-deb-installs.sh DEB
#
# Run as root, on a system it may change.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/deps.sh
. tools/deps.sh
deb=$(realpath "$1")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
! dpkg-query -W -f='${Status}' flag-viewer 2>/dev/null | grep -q 'install ok installed' ||
    fail "flag-viewer is installed already, so its dependencies could not be seen being installed"
! dpkg-query -W -f='${Status}' libglut3.12 freeglut3 2>/dev/null | grep -q 'install ok installed' ||
    fail "freeglut is installed already, so apt could not be seen bringing it with the package"

# apt-get, as the README says: it reads the package's Depends and brings
# them from the archive.
apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "$deb" >/tmp/apt-install.log 2>&1 || {
    cat /tmp/apt-install.log >&2
    fail "apt-get install $deb failed"
}
[ "$(dpkg-query -W -f='${Status}' flag-viewer)" = "install ok installed" ] || fail "flag-viewer is not installed"
[ -x /usr/bin/flag-viewer ] || fail "no /usr/bin/flag-viewer"
# Every library the binary needs was brought in.
missing=$(ldd /usr/bin/flag-viewer | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries the package did not bring: $missing"
echo "ok: apt installed $(dpkg-query -W -f='${Package} ${Version}' flag-viewer) with its dependencies"

# The tests, built from this checkout, run against the installed program.
flag_viewer_need "${FLAG_VIEWER_BUILD_PACKAGES[@]}" xvfb xauth libgtest-dev libx11-dev libxtst-dev libpng-dev
build=build/installed-deb
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFLAG_VIEWER_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target window_e2e_test controls_e2e_test >/dev/null
for test in window_e2e_test controls_e2e_test; do
    FLAG_VIEWER_BIN=/usr/bin/flag-viewer "$build/tests/$test" || fail "$test fails on the installed viewer"
done
echo "ok: the installed viewer passes the window and controls tests"
