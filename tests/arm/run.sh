#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# The Arm packages' tests (labels arm64 and armhf), run in the packages' own
# Debian system, whose dpkg has those architectures (tools/on-debian.sh
# --architectures arm64,armhf, as test.sh runs it):
#
#   tests/arm/run.sh DEB_DIR [BUILD]
#
# DEB_DIR holds the release's packages (build/release); BUILD is the tests'
# build, for this system itself (build/test-arm). Every test is run once: a
# test that fails is not tried again.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/deps.sh
. tools/deps.sh
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 DEB_DIR [BUILD]" >&2
    exit 2
fi
debs=$(realpath "$1")
build=${2:-build/test-arm}
flag_viewer_need_arm_architectures run.sh
# Each package's viewer runs unpacked, not installed: the libraries its
# Depends name, of its architecture; and the cross toolchain, whose start-up
# files and objdump the hardening check reads.
flag_viewer_need dpkg-dev
packages=("${FLAG_VIEWER_ARM_TEST_PACKAGES[@]}")
for arch in "${FLAG_VIEWER_ARM_ARCHITECTURES[@]}"; do
    deb=("$debs"/flag-viewer_*_"$arch".deb)
    [ -f "${deb[0]}" ] || { echo "run.sh: no $arch package in $debs" >&2; exit 1; }
    while read -r depends; do
        # "a (>= 1) | b" as flag_viewer_need's "a:arch|b:arch".
        depends=$(sed -E 's/ *\([^)]*\)//g; s/ *\| */|/g' <<<"$depends")
        packages+=("$(sed -E "s/([^|]+)/\1:$arch/g" <<<"$depends")")
    done < <(dpkg-deb -f "${deb[0]}" Depends | tr ',' '\n' | sed 's/^ *//; /^$/d')
    packages+=("crossbuild-essential-$arch")
done
flag_viewer_need "${packages[@]}"

cmake --preset arm-tests -B "$build" -DFLAG_VIEWER_ARM_DEB_DIR="$debs" -DFLAG_VIEWER_ARM_ARCHITECTURES="$(IFS=';' && echo "${FLAG_VIEWER_ARM_ARCHITECTURES[*]}")" \
    >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target window_e2e_test controls_e2e_test >/dev/null

labels=$(IFS='|' && echo "${FLAG_VIEWER_ARM_ARCHITECTURES[*]}")
log=$build/arm-tests.log
ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel "$(nproc)" --timeout 300 \
    -L "^($labels)\$" | tee "$log"
# The tests of each architecture's viewer were discovered and run: a
# discovery that found nothing would leave only the package checks.
for arch in "${FLAG_VIEWER_ARM_ARCHITECTURES[@]}"; do
    for suite in "$arch.Window." "$arch.controls_e2e."; do
        grep -qE "Test +#[0-9]+: ${suite//./\\.}" "$log" || {
            echo "run.sh: no $suite* test ran" >&2
            exit 1
        }
    done
done
