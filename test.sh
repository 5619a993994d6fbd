#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Installs what is missing, builds the test build (build/test, CMake's
# development preset) and runs its tests through CTest: all of them, or
# those of the stages named.
#
#   ./test.sh [STAGE...] [-- CTEST_ARG...]   every stage, or these (labels)
#   ./test.sh --list                         the stages
#   ./test.sh --rerun-failed                 only what failed in the last run
#
# A stage is a CTest label: ./test.sh web is ctest -L web in the test build,
# with what the web page's tests need installed first. Any other label
# (hidpi, say) runs its tests too; what follows -- goes to ctest
# (./test.sh x11 -- -R Window). The tests start X servers of their own and
# never touch the user's display.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
. tools/trees.sh

# --- The stages ---------------------------------------------------------------
# Each is a label that tests/*/CMakeLists.txt give their tests;
# tests/stages/CMakeLists.txt adds the tests that run more than this build's
# own (the release, the builds of their own, the Debian systems).
stages=(
    "unit|the handlers and the scene's data, the icons' pictures and the scripts' helpers, without a display"
    "package|the installed files (desktop entry, metainfo, man page, icons, hardening), with the distribution's validators"
    "x11|the viewer on private X servers: its window, pictures, controls, high density, robustness, memcheck"
    "wayland|the viewer in mutter, KWin and sway, nested on Xvfb, through their Xwayland"
    "windows|the release's flag-viewer.exe, its installer and zip, under Wine"
    "web|the release's web page in Chromium, Firefox ESR and WebKitGTK (its own test build, build/test-web)"
    "release|the release (./build.sh release): its .debs checked and rebuilt by sbuild, its autopkgtests, its apt repository here and in fresh Debian 12, 13 and testing, and two more builds of it to the same bytes"
    "arm|the release's arm64 and armhf packages under qemu-user, in their own Debian 12 system"
    "systems|tools/on-debian.sh killed outright, apt's locks held, a host without /etc/hosts"
    "static|ShellCheck, clang-tidy, cppcheck, reuse lint"
    "bench|one round of ./bench.sh, only to keep it working"
    "clang|the unit and X11 tests built by clang++, warnings as errors (build/test-clang)"
    "sanitized|the Linux tests against the viewer built with ASan and UBSan (build/sanitize)"
    "mutants|faults planted one at a time in copies of the program, each caught by a test (tools/mutants.py)"
)

# What the test build is configured and built with, whatever stage runs.
build_needs=("${FLAG_VIEWER_BUILD_PACKAGES[@]}" xvfb xauth libgtest-dev libx11-dev libxtst-dev libpng-dev valgrind
    "${FLAG_VIEWER_PACKAGE_TEST_PACKAGES[@]}" "${FLAG_VIEWER_BENCH_PACKAGES[@]}"
    "${FLAG_VIEWER_WINDOWS_TEST_PACKAGES[@]}")
# A release whose archive has no Wine (Debian testing) has the Windows tests
# that run the exe skipped, and says so; the exe is still built and read.
no_wine=
if ! command -v wine >/dev/null && ! flag_viewer_in_archive wine; then
    no_wine="$(. /etc/os-release && echo "$PRETTY_NAME") has no Wine (no wine package in its archive)"
fi
# stage_needs STAGE: what the stage needs besides, into the array needs. The
# scripts the stages run (./build.sh release, bench.sh, tools/on-debian.sh)
# install what they need themselves.
stage_needs() {
    case "$1" in
    wayland | sanitized) needs+=("${FLAG_VIEWER_WAYLAND_TEST_PACKAGES[@]}") ;;
    windows) [ -n "$no_wine" ] || needs+=("${FLAG_VIEWER_WINDOWS_WINE_PACKAGES[@]}") ;;
    web) needs+=("${FLAG_VIEWER_WEB_TEST_PACKAGES[@]}" libpng-dev) ;;
    release) needs+=("${FLAG_VIEWER_REPRODUCIBLE_TEST_PACKAGES[@]}") ;;
    static) needs+=(clang-tidy cppcheck reuse shellcheck) ;;
    esac
}
# The tests that may skip themselves, and where. Everything a stage needs is
# installed first, so that any other skip (a test's or a GoogleTest case's
# in a filtered program, tests/support/gtest-filtered.sh) is a fault of this
# script or of the archive, and fails the run.
may_skip=()
# The Windows tests under Wine, where there is no Wine: one test says why.
[ -z "$no_wine" ] || may_skip+=(windows.under_wine)
# The manifest's effect, where Wine stretches no program (Debian 12's Wine 8).
[ "$(. /etc/os-release && echo "${VERSION_ID:-}")" != 12 ] || may_skip+=(windows.unaware)
# -------------------------------------------------------------------------------

stage_labels=()
for entry in "${stages[@]}"; do
    stage_labels+=("${entry%%|*}")
done

usage() {
    echo "usage: $0 [STAGE...] [-- CTEST_ARG...] | --list | --rerun-failed" >&2
    exit 2
}
labels=() ctest_args=() rerun=
while [ $# -gt 0 ]; do
    case "$1" in
    --list)
        for entry in "${stages[@]}"; do
            printf '%-10s %s\n' "${entry%%|*}" "${entry#*|}"
        done
        echo
        echo "./test.sh STAGE runs one; once built, so does ctest --test-dir build/test -L STAGE."
        echo "Other labels: hidpi, memcheck, repository, autopkgtest."
        exit 0
        ;;
    --rerun-failed) rerun=1 ;;
    --) shift; ctest_args=("$@"); break ;;
    -*) usage ;;
    *) labels+=("$1") ;;
    esac
    shift
done
[ -z "$rerun" ] || [ ${#labels[@]} -eq 0 ] || usage

# What runs of this user's that were killed left behind.
flag_viewer_trees_clean || true

# The X servers' lock files that runs of this user's killed outright left
# (see tests/support/x-locks.sh); the suite itself must leave none.
. tests/support/x-locks.sh
x_locks_clean "$(id -u)"
stale_x_before=$(x_locks_stale)

# Each step's wall time, said as it ends; ctest says each test's, and each
# label's in all.
stage_name=
stage_start=$SECONDS
stage() {
    [ -n "$stage_name" ] && echo "test.sh: $stage_name took $((SECONDS - stage_start)) s" >&2
    stage_name=$1
    stage_start=$SECONDS
}

stage "installing what is missing"
# The stages named, or all of them for any other label, or none.
selected=()
for label in "${labels[@]}"; do
    if [[ " ${stage_labels[*]} " == *" $label "* ]]; then
        selected+=("$label")
    else
        selected=("${stage_labels[@]}")
        break
    fi
done
[ ${#labels[@]} -gt 0 ] || selected=("${stage_labels[@]}")
needs=("${build_needs[@]}")
for label in "${selected[@]}"; do
    stage_needs "$label"
done
flag_viewer_need "${needs[@]}"
if [ -n "$no_wine" ] && [[ " ${selected[*]} " == *" windows "* ]]; then
    echo "test.sh: the Windows tests under Wine are skipped: $no_wine" >&2
fi

# The tests' own home and temporary folder, in a tree of this run's: what
# browsers, GTK and Mesa keep in a home (caches, crash reports, a Downloads
# folder) and what a test stopped outright leaves in its temporary folder
# stay out of the user's. The tree goes when this script ends; if it is
# killed, the next run removes it.
flag_viewer_tree_make tests_tree tests
# shellcheck disable=SC2154 # set by flag_viewer_tree_make
flag_viewer_tree_removed_on_exit "$tests_tree"
mkdir "$tests_tree/home" "$tests_tree/tmp"
# in_tests_env COMMAND...; what it replaces is passed on, named in
# FLAG_VIEWER_USER_ENV, for the stages that run as the user
# (tests/stages/run.sh).
user_env=(HOME TMPDIR XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME)
in_tests_env() {
    local name kept=()
    for name in "${user_env[@]}"; do
        [ -z "${!name+set}" ] || kept+=("FLAG_VIEWER_USER_$name=${!name}")
    done
    env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME "${kept[@]}" \
        FLAG_VIEWER_USER_ENV="${user_env[*]}" HOME="$tests_tree/home" TMPDIR="$tests_tree/tmp" "$@"
}

# The Arm tests' Debian 12 system (tools/on-debian.sh), made by the first
# stage that needs it and used again by the next, then removed when this
# script ends; if this script is killed, the next run removes it. One the
# caller names in $FLAG_VIEWER_ARM_ROOT is used and kept. A tree or a mount
# left behind fails the run.
if [ -z "${FLAG_VIEWER_ARM_ROOT:-}" ]; then
    flag_viewer_tree_make arm_parent arm
    # shellcheck disable=SC2154 # set by flag_viewer_tree_make
    flag_viewer_tree_removed_on_exit "$arm_parent"
    export FLAG_VIEWER_ARM_ROOT=$arm_parent/root
fi
# sbuild's Debian 12 chroot, made once for every Debian build of this run
# (the release's, its reproducibility's, the rebuild of its source package)
# and removed with the run.
if [ -z "${FLAG_VIEWER_SBUILD_CHROOTS:-}" ]; then
    flag_viewer_tree_make sbuild_chroots sbuild
    # shellcheck disable=SC2154 # set by flag_viewer_tree_make
    flag_viewer_tree_removed_on_exit "$sbuild_chroots"
    export FLAG_VIEWER_SBUILD_CHROOTS=$sbuild_chroots
fi

stage "the test build"
# Warnings are errors where CI=true (CMakePresets.json). The benchmarks are
# built too, so that both compilers and the analysers see them; only the
# bench stage runs them.
build=build/test
cmake --preset development
cmake --build --preset development --parallel "$(nproc)"
# Every test is in a stage, so that running each stage runs every test.
stage_regex="^($(IFS='|' && echo "${stage_labels[*]}"))\$"
unstaged=$(ctest --test-dir "$build" -N -LE "$stage_regex" | sed -n 's/^ *Test *#[0-9]*: //p')
if [ -n "$unstaged" ]; then
    echo "test.sh: these tests have no stage's label (./test.sh --list):"$'\n'"$unstaged" >&2
    exit 1
fi

stage "the tests"
selection=()
if [ -n "$rerun" ]; then
    selection=(--rerun-failed)
elif [ ${#labels[@]} -gt 0 ]; then
    selection=(-L "^($(IFS='|' && echo "${labels[*]}"))\$")
fi
log=$build/tests.log
status=0
in_tests_env ctest --preset development --parallel "$(nproc)" "${selection[@]}" "${ctest_args[@]}" |
    tee "$log" || status=$?
if [ "$status" -ne 0 ]; then
    echo "test.sh: to run only what failed again: ./test.sh --rerun-failed" >&2
    exit "$status"
fi

# ctest keeps every test's output, skipped ones' too, in LastTest.log.
tests_log=$build/Testing/Temporary/LastTest.log
[ -f "$tests_log" ] || { echo "test.sh: ctest left no $tests_log to read the skips from" >&2; exit 1; }
# shellcheck source=tests/support/ctest-skipped.sh
. tests/support/ctest-skipped.sh
refused=()
while read -r skipped; do
    if [[ " ${may_skip[*]} " != *" $skipped "* ]]; then
        refused+=("$skipped")
        continue
    fi
    # The reason the test gave, from CTest's log of the run.
    reason=$(awk -v name="$skipped" '$2 == "Test:" && $3 == name { found = 1 }
        found && /^skipped: / { sub(/^skipped: /, ""); print; exit }' "$tests_log")
    echo "test.sh: $skipped skipped, as it may be on this system: ${reason:-(no reason given)}" >&2
done < <(ctest_skipped "$log")
if [ ${#refused[@]} -gt 0 ]; then
    echo "test.sh: tests were skipped that may not be here:" >&2
    printf '%s\n' "${refused[@]}" >&2
    grep -E '^skipped: ' "$tests_log" | sort -u >&2 || true
    exit 1
fi

stage "what the tests left in /tmp"
# A run beside this one that stops a Wayland test on purpose
# (tests/wayland/check-killed.sh) leaves lock files for the few seconds its
# session's guard takes to clear them.
for _ in $(seq 30); do
    left=$(comm -13 <(echo "$stale_x_before") <(x_locks_stale))
    [ -n "$left" ] || break
    sleep 1
done
if [ -n "$left" ]; then
    echo "test.sh: the tests left lock files of X servers that have ended:" >&2
    echo "$left" >&2
    exit 1
fi
stage ""
