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
# the tests see. The processor that process is given is checked against
# what it runs, not against the table that names it (tools/deps.sh): a
# program built by the architecture's cross compiler (crossbuild-essential)
# must run an instruction of the baseline and die of SIGILL on one beyond it.
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
test_tmp_make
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
    if [ "$built_for" != "v7, VFPv3-D16" ] || grep -q 'Tag_Advanced_SIMD_arch' <<<"$attributes"; then
        fail "$binary is built for $built_for$(sed -n 's/^ *Tag_Advanced_SIMD_arch: /, /p' <<<"$attributes"), above armhf's v7, VFPv3-D16"
    fi
fi
echo "ok: $binary is an $class $machine program for $arch's baseline"

emulator=$(command -v "qemu-$cpu-static") || fail "no qemu-$cpu-static (Debian: qemu-user-static)"
test_start_xvfb
"$runner" >"$test_tmp/viewer.log" 2>&1 &
viewer=$!
test_pids+=("$viewer")
window() {
    xwininfo -name "$title" >/dev/null 2>&1
}
test_poll $((20 * ${FLAG_VIEWER_TEST_TIME_SCALE:-1})) window || { cat "$test_tmp/viewer.log" >&2; fail "no window titled '$title'"; }
[ "$(readlink -f "/proc/$viewer/exe")" = "$(readlink -f "$emulator")" ] ||
    fail "the viewer the tests start is $(readlink -f "/proc/$viewer/exe"), not $emulator"
mapfile -d '' -t argv <"/proc/$viewer/cmdline"
if [ "${argv[1]:-}" != -cpu ] || [ "${argv[2]:-}" != "$baseline" ]; then
    fail "the emulator is not given the baseline processor (-cpu $baseline): ${argv[*]}"
fi
[ "$(readlink -f "${argv[3]:-}")" = "$(readlink -f "$binary")" ] || fail "the emulator runs ${argv[3]:-nothing}, not $binary"

# probe_baseline CPU: a program that runs an instruction of ARCH's baseline,
# or with an argument one beyond it, runs and traps on the emulated CPU.
# arm64: an Advanced SIMD add (ARMv8.0-A), and LSE's atomic add ldadd
# (ARMv8.1-A on); armhf: a VFPv3 move of a constant to a double register,
# and a NEON add, which Debian's armhf does without.
probe_baseline() {
    local given=$1 type base beyond status
    type=$(dpkg-architecture --host-arch "$arch" --query DEB_HOST_GNU_TYPE 2>/dev/null)
    command -v "$type-gcc" >/dev/null || fail "no $type-gcc (Debian: crossbuild-essential-$arch)"
    case "$arch" in
    arm64)
        base='asm volatile("add v0.4s, v0.4s, v0.4s" ::: "v0");'
        beyond='asm volatile(".arch_extension lse\n\tldadd %0, %0, [%1]" : "+r"(value) : "r"(&word) : "memory");'
        ;;
    armhf)
        base='asm volatile("vmov.f64 d0, #1.0" ::: "d0");'
        beyond='asm volatile(".fpu neon\n\tvadd.i32 q0, q0, q0" ::: "d0", "d1");'
        ;;
    *) fail "no instructions known to probe $arch's baseline with" ;;
    esac
    cat >"$test_tmp/probe.c" <<EOF
static unsigned long word;
int main(int argc, char **argv) {
    unsigned long value = 1;
    (void)argv;
    if (argc > 1) {
        $beyond
    } else {
        $base
    }
    return (int)(value + word) - 1;
}
EOF
    "$type-gcc" -static -O1 -o "$test_tmp/probe" "$test_tmp/probe.c" || fail "$type-gcc cannot build the probe"
    "$emulator" -cpu "$given" "$test_tmp/probe" ||
        fail "-cpu $given does not run an instruction of $arch's baseline: $base"
    status=0
    # (Quiet: bash would report the trap.)
    { "$emulator" -cpu "$given" "$test_tmp/probe" beyond; } 2>/dev/null || status=$?
    [ "$status" -eq $((128 + $(kill -l ILL))) ] ||
        fail "-cpu $given runs an instruction beyond $arch's baseline (status $status): $beyond"
    echo "ok: -cpu $given runs $arch's baseline, and traps beyond it"
}
probe_baseline "${argv[2]}"

kill "$viewer"
gone() {
    ! window
}
test_poll 20 gone || fail "the window stayed after its emulator was killed: another program drew it"
echo "ok: the tests' viewer is $emulator -cpu $baseline $binary, and its window is theirs"
