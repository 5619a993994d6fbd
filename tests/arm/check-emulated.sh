#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# That an emulated viewer is the package's own binary for its architecture,
# run by that architecture's emulator on its baseline processor:
#
#   tests/arm/check-emulated.sh RUNNER BINARY ARCH
#
# RUNNER is what the tests start as the viewer (a script that execs the
# emulator), BINARY the package's flag-viewer, ARCH its Debian architecture.
# BINARY's ELF header must name ARCH's machine (and, for armhf, its build
# attributes no more than Debian's baseline); RUNNER, started on an Xvfb of
# its own, must become the process qemu-<cpu>-static -cpu <baseline> BINARY;
# and that process's window must go when it is killed, so that it is the one
# the tests see.
# shellcheck source=tests/package/lib.sh
. "$(dirname "$0")/../package/lib.sh"
# shellcheck source=tools/deps.sh
. "$(dirname "$0")/../../tools/deps.sh"
[ $# -eq 3 ] || { echo "usage: $0 RUNNER BINARY ARCH" >&2; exit 2; }
runner=$1 binary=$2 arch=$3
title="Showing National Flag"

cpu=$(dpkg-architecture --host-arch "$arch" --query DEB_HOST_GNU_CPU 2>/dev/null) ||
    fail "dpkg-architecture knows no architecture $arch"
baseline=$(flag_viewer_arm_qemu_cpu "$arch") || fail "no baseline processor for $arch"
read -r machine class <<<"$(flag_viewer_arm_elf "$arch")" || fail "no ELF machine known for $arch"
header=$(readelf -h "$binary") || fail "$binary is no ELF file"
[ "$(sed -n 's/^ *Machine: *//p' <<<"$header")" = "$machine" ] ||
    fail "$binary is for $(sed -n 's/^ *Machine: *//p' <<<"$header"), not $machine"
[ "$(sed -n 's/^ *Class: *//p' <<<"$header")" = "$class" ] || fail "$binary is not $class"
# A 32-bit Arm binary records what it was built for: Debian's armhf
# baseline, ARMv7-A with VFPv3-D16 and no NEON, at most. (The emulated
# processor refuses only the instructions a test happens to run.)
if [ "$arch" = armhf ]; then
    attributes=$(readelf -A "$binary")
    built_for="$(sed -n 's/^ *Tag_CPU_arch: //p' <<<"$attributes"), $(sed -n 's/^ *Tag_FP_arch: //p' <<<"$attributes")"
    [ "$built_for" = "v7, VFPv3-D16" ] && ! grep -q 'Tag_Advanced_SIMD_arch' <<<"$attributes" ||
        fail "$binary is built for $built_for$(sed -n 's/^ *Tag_Advanced_SIMD_arch: /, /p' <<<"$attributes"), above armhf's v7, VFPv3-D16"
fi
echo "ok: $binary is an $class $machine program for $arch's baseline"

emulator=$(command -v "qemu-$cpu-static") || fail "no qemu-$cpu-static (Debian: qemu-user-static)"
pkg_start_xvfb
"$runner" >"$pkg_tmp/viewer.log" 2>&1 &
viewer=$!
pkg_pids+=("$viewer")
window() {
    xwininfo -name "$title" >/dev/null 2>&1
}
pkg_poll $((20 * ${FLAG_VIEWER_TEST_TIME_SCALE:-1})) window || { cat "$pkg_tmp/viewer.log" >&2; fail "no window titled '$title'"; }
[ "$(readlink -f "/proc/$viewer/exe")" = "$(readlink -f "$emulator")" ] ||
    fail "the viewer the tests start is $(readlink -f "/proc/$viewer/exe"), not $emulator"
mapfile -d '' -t argv <"/proc/$viewer/cmdline"
[ "${argv[1]:-}" = -cpu ] && [ "${argv[2]:-}" = "$baseline" ] ||
    fail "the emulator is not given the baseline processor (-cpu $baseline): ${argv[*]}"
[ "$(readlink -f "${argv[3]:-}")" = "$(readlink -f "$binary")" ] || fail "the emulator runs ${argv[3]:-nothing}, not $binary"
kill "$viewer"
gone() {
    ! window
}
pkg_poll 20 gone || fail "the window stayed after its emulator was killed: another program drew it"
echo "ok: the tests' viewer is $emulator -cpu $baseline $binary, and its window is theirs"
