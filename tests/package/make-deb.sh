#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Makes the Debian package from a build, into a folder of its own:
# make-deb.sh BUILD OUT
# shellcheck source=tests/package/lib.sh
. "$(dirname "$0")/lib.sh"
build=$1 out=$2

command -v dpkg-shlibdeps >/dev/null || fail "no dpkg-shlibdeps (Debian: dpkg-dev), which works out the package's dependencies"
rm -rf "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out"
debs=("$out"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "cpack made no single .deb in $out"
fi
