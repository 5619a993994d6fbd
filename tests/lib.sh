# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# shellcheck shell=bash
# The shell test library of every suite (the package, repository, release,
# systems, Wayland, Windows and Arm checks, and the support scripts):
# sourced, never run. Sourcing it only defines; a script that wants a folder
# of its own asks for one with test_tmp_make.

set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

test_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# test_tmp_make: a fresh folder of this check's own, $test_tmp, removed when
# the script ends, together with whatever it started and put in test_pids.
# It takes the script's EXIT trap; a script with a trap of its own calls
# test_cleanup from it.
test_pids=()
test_tmp_make() {
    test_tmp=$(mktemp -d "${TMPDIR:-/tmp}/flag-viewer-test.XXXXXX")
    trap test_cleanup EXIT
}
test_cleanup() {
    local pid
    for pid in "${test_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    [ -z "${test_tmp:-}" ] || rm -rf "$test_tmp"
}

# Polls a command every tenth of a second until it succeeds or the seconds
# run out: test_poll SECONDS COMMAND...
test_poll() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Starts Xvfb through the tests' launcher (tests/support/xvfb.sh), which
# ends it when this script ends, however it ends, and sets DISPLAY to it;
# its log is $test_tmp/xvfb.log.
test_start_xvfb() {
    local said number
    exec {said}< <(exec bash "$test_lib_dir/support/xvfb.sh" --log "$test_tmp/xvfb.log")
    test_pids+=($!)
    read -r number _ <&"$said" || fail "Xvfb did not start"
    exec {said}<&-
    DISPLAY=:$number
    export DISPLAY
}

# Unpacks the viewer's one .deb (not its -dbgsym) in a folder of the architecture $FLAG_VIEWER_DEB_ARCH
# (this machine's when unset) into $test_tmp/root, as dpkg would lay it out,
# and sets deb to its path and deb_arch to that architecture.
test_unpack_deb() {
    deb_arch=${FLAG_VIEWER_DEB_ARCH:-$(dpkg --print-architecture)}
    local debs=("$1"/flag-viewer_*_"$deb_arch".deb)
    if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
        fail "expected one $deb_arch .deb in $1, found: ${debs[*]}"
    fi
    deb=${debs[0]}
    mkdir "$test_tmp/root"
    dpkg-deb -x "$deb" "$test_tmp/root"
}

# hardening-check on a binary. Control-flow protection is asked for only where
# the C library's start-up objects carry the x86 IBT/SHSTK marking: the
# linker marks a program only when every object in it is marked, and Debian
# 12's are not, so no program linked there can pass that line whatever its
# own code was compiled with. test_hardening BINARY COMPILER
test_hardening() {
    local binary=$1 cxx=$2 crt notes skip=()
    command -v hardening-check >/dev/null || fail "no hardening-check (Debian: devscripts)"
    crt=$("$cxx" -print-file-name=Scrt1.o)
    notes=$(readelf -n "$crt" 2>/dev/null) || true
    if ! grep -q 'x86 feature: IBT, SHSTK' <<<"$notes"; then
        echo "note: $crt carries no IBT/SHSTK marking, so control-flow protection is not asked for"
        skip=(--nocfprotection)
    fi
    # Newer hardening-checks ask for Arm's branch protection (BTI, PAC) of a
    # binary of any processor; it is only 64-bit Arm's to have, and, as with
    # x86's, only where the C library's start-up objects are marked with it.
    # (--help ends with status 1.)
    local help machine
    help=$(hardening-check --help 2>&1 || true)
    machine=$(readelf -h "$binary" 2>/dev/null | sed -n 's/^ *Machine: *//p')
    if [[ $help == *--nobranchprotection* ]]; then
        if [[ $machine != *AArch64* ]]; then
            skip+=(--nobranchprotection)
        elif ! grep -q 'AArch64 feature: BTI, PAC' <<<"$notes"; then
            echo "note: $crt carries no BTI/PAC marking, so branch protection is not asked for"
            skip+=(--nobranchprotection)
        fi
    fi
    hardening-check "${skip[@]}" "$binary" || fail "hardening-check: $binary"
    # 64-bit Arm's branch protection in the code itself, whatever the
    # start-up files' marking: PAC's signing and checking of return
    # addresses, and BTI's landing pads, as -mbranch-protection=standard
    # puts them in. The binary's own objdump reads them.
    if [[ $machine == *AArch64* ]]; then
        local objdump=${cxx%g++}objdump code instruction count
        command -v "$objdump" >/dev/null || fail "no $objdump to read $binary (Debian: binutils-aarch64-linux-gnu)"
        code=$("$objdump" -d --no-show-raw-insn "$binary") || fail "$objdump cannot read $binary"
        for instruction in paciasp autiasp bti; do
            count=$(grep -cE "[[:space:]]$instruction([[:space:]]|$)" <<<"$code" || true)
            [ "$count" -gt 0 ] || fail "no $instruction in $binary: its code has no branch protection"
            echo "branch protection: $count $instruction"
        done
    fi
}
