#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# The release as people elsewhere meet it, each step in a fresh, minimal
# Debian of its own (tools/on-debian.sh):
#
#   tests/release/check-on-debian.sh [RELEASE_DIR]
#
# - Debian 12, the release the project's releases are built on: a release
#   built there from a fresh clone of the commit, with the packages of an
#   installed Debian 12 (its updates and security suites), must be the same
#   release as the one in RELEASE_DIR (build/release, built here by
#   ./build.sh release). So anyone with mmdebstrap on any Linux can check a
#   release.
# - Debian 13 and testing: the release's .deb installs there with apt, which
#   brings in its dependencies, and the viewer it installs passes the window
#   and controls tests (tests/release/check-deb-installs.sh).
# - Debian 12 with the arm64 and armhf architectures added: each Arm package
#   installs there with apt, which brings that architecture's dependencies,
#   and the viewer it installs, run by qemu-user, passes the same tests.
#
# The commit is the checkout's HEAD: changes not committed are not in it.
set -euo pipefail
cd "$(dirname "$0")/../.."
release=$(realpath "${1:-build/release}")

# shellcheck source=tests/lib.sh
. tests/lib.sh
[ -f "$release/SHA256SUMS" ] || fail "no release in $release: ./build.sh release makes one"
debs=("$release"/flag-viewer_*_amd64.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "no single amd64 .deb in $release: ${debs[*]}"
fi
deb=$(basename "${debs[0]}")
# shellcheck source=tools/deps.sh
. tools/deps.sh
arm_debs=()
for arch in "${FLAG_VIEWER_ARM_ARCHITECTURES[@]}"; do
    found=("$release"/flag-viewer_*_"$arch".deb)
    if [ ${#found[@]} -ne 1 ] || [ ! -f "${found[0]}" ]; then
        fail "no single $arch .deb in $release: ${found[*]}"
    fi
    arm_debs+=("${found[0]}")
done

# shellcheck source=tools/trees.sh
. tools/trees.sh
# shellcheck source=tests/release/compare.sh
. tests/release/compare.sh
# A tree of this run's, which the next run removes if this one is killed.
flag_viewer_tree_make tmp on-debian
# shellcheck disable=SC2154 # set by flag_viewer_tree_make
flag_viewer_tree_removed_on_exit "$tmp"

echo "check-on-debian.sh: the release, built in a fresh Debian 12" >&2
tools/on-debian.sh --copy-out build/release "$tmp/release-12" 12 ./build.sh release >"$tmp/12.log" 2>&1 || {
    tail -n 60 "$tmp/12.log" >&2
    fail "the release did not build in Debian 12"
}
release_differences "$release" "$tmp/release-12" >&2 ||
    fail "the release built in a fresh Debian 12 is not the release built here"
echo "ok: a fresh Debian 12 builds the same release:" >&2
sed 's/^/  /' "$release/SHA256SUMS" >&2

for other in 13 testing; do
    echo "check-on-debian.sh: the release's $deb, installed in a fresh Debian $other" >&2
    tools/on-debian.sh --copy-in "${debs[0]}" "/tmp/release/$deb" "$other" \
        tests/release/check-deb-installs.sh "/tmp/release/$deb" >"$tmp/$other.log" 2>&1 || {
        tail -n 80 "$tmp/$other.log" >&2
        fail "the release's .deb does not install and run in Debian $other"
    }
    grep -E '^(ok|\[  PASSED  \])' "$tmp/$other.log" | sed 's/^/  /' >&2
done
arm_copies=() arm_paths=()
for path in "${arm_debs[@]}"; do
    arm_copies+=(--copy-in "$path" "/tmp/release/$(basename "$path")")
    arm_paths+=("/tmp/release/$(basename "$path")")
done
echo "check-on-debian.sh: the release's Arm packages, installed in a fresh Debian 12 with ${FLAG_VIEWER_ARM_ARCHITECTURES[*]}" >&2
tools/on-debian.sh --architectures "$(IFS=, && echo "${FLAG_VIEWER_ARM_ARCHITECTURES[*]}")" "${arm_copies[@]}" 12 \
    tests/release/check-deb-installs.sh "${arm_paths[@]}" >"$tmp/arm.log" 2>&1 || {
    tail -n 80 "$tmp/arm.log" >&2
    fail "the release's Arm packages do not install and run in Debian 12"
}
grep -E '^(ok|\[  PASSED  \])' "$tmp/arm.log" | sed 's/^/  /' >&2
echo "ok: the release checked in Debian 12, 13 and testing, and its Arm packages in Debian 12" >&2
