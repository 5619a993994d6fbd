#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# One of ./test.sh's stages that is more than a test of the test build: the
# release, the checks in Debian systems, static analysis, the benchmarks and
# the test builds of their own. CTest runs each as a test of the test build
# (tests/stages/CMakeLists.txt, which says what each needs):
#
#   tests/stages/run.sh STAGE [ARG...]
#
# A test build of its own (clang, sanitized, web) ends, when its tests fail,
# by saying how to run only those again.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/deps.sh
. tools/deps.sh

[ $# -ge 1 ] || { echo "usage: $0 STAGE [ARG...]" >&2; exit 2; }
stage=$1
shift

# as_user COMMAND...: COMMAND in the home and temporary folder the user ran
# ./test.sh with, not the tests' own (test.sh's in_tests_env, which names
# what it replaced in FLAG_VIEWER_USER_ENV): the builds' caches (emscripten's,
# npm's) are kept there from run to run, and the Debian systems' trees are
# made where the user's runs make and clean them.
as_user() {
    (
        local names name saved
        read -ra names <<<"${FLAG_VIEWER_USER_ENV:-}"
        for name in "${names[@]}"; do
            saved=FLAG_VIEWER_USER_$name
            if [ -n "${!saved+set}" ]; then
                export "$name=${!saved}"
            else
                unset "$name"
            fi
            unset "$saved"
        done
        unset FLAG_VIEWER_USER_ENV
        exec "$@"
    )
}

# tests_of BUILD CTEST_ARG...: the tests of another build, in parallel.
tests_of() {
    local build=$1
    shift
    ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel "$(nproc)" "$@" && return
    echo "run.sh: to run only the tests that failed in $build again: ./test.sh $stage, or" \
        "ctest --test-dir $build --rerun-failed --output-on-failure" >&2
    return 1
}

# The Debian 12 system with the Arm architectures that test.sh makes for the
# run's stages to share ($FLAG_VIEWER_ARM_ROOT), or else one of their own.
arm_system=()
[ -z "${FLAG_VIEWER_ARM_ROOT:-}" ] || arm_system=(--keep "$FLAG_VIEWER_ARM_ROOT")

case "$stage" in
release.build)
    # Every artifact of a release: the .debs, the Windows installer and zip,
    # the site and the source (tools/build-release.sh).
    as_user ./build.sh release
    ;;
release.reproducible)
    # Two more release builds, each from a fresh clone of the commit, in
    # another path, time zone, locale and umask and on a clock a day ahead,
    # must give the same bytes; diffoscope shows any difference.
    as_user tests/release/check-reproducible.sh
    ;;
release.repository)
    # The release's apt repository, served from 127.0.0.1 to fresh Debian 12
    # (with the Arm architectures), 13 and testing systems: apt takes it only
    # signed by the owners' key (a throwaway one, made for the run), installs
    # the viewer, and upgrades it to the next version (tests/repository).
    as_user tests/repository/check-on-debian.sh "$1"
    ;;
arm)
    # The release's arm64 and armhf packages, checked and their viewers
    # driven by the window and controls tests under qemu-user, in the
    # packages' own Debian 12 system, which has those architectures'
    # libraries (tests/arm).
    as_user tools/on-debian.sh "${arm_system[@]}" --here \
        --architectures "$(IFS=, && echo "${FLAG_VIEWER_ARM_ARCHITECTURES[*]}")" 12 \
        tests/arm/run.sh "$(realpath "$1")" build/test-arm
    ;;
systems.kill)
    # Runs of tools/on-debian.sh killed outright leave nothing mounted or
    # running, and the next run removes their trees.
    as_user tests/systems/check-kill.sh
    ;;
systems.apt_locks | systems.no_hosts)
    # apt waits for another apt run's locks; a host without /etc/hosts, or
    # with links for it and resolv.conf, is handled. Both change a system's
    # /etc and apt, so they run in the Arm packages' system.
    check=${stage#systems.}
    as_user tools/on-debian.sh "${arm_system[@]}" --here 12 "tests/systems/check-${check//_/-}.sh"
    ;;
static.clang_tidy | static.cppcheck)
    # clang-tidy (rules in .clang-tidy) and cppcheck over the program, its
    # tests and its tools, all held to the same rules; any finding fails.
    # $1: a build with compile_commands.json, named from here, as the
    # filters' folders are.
    db=$(realpath --relative-to=. "$1")
    dirs=(src platform tests tools data/icons bench)
    if [ "$stage" = static.clang_tidy ]; then
        # The compile database comes from g++, whose default is C++17; clang's is not.
        as_user run-clang-tidy -p "$db" -quiet -j "$(nproc)" -extra-arg=-std=c++17 \
            "^$PWD/($(IFS='|' && echo "${dirs[*]}"))/"
        exit
    fi
    filters=()
    for dir in "${dirs[@]}"; do
        filters+=(--file-filter="$dir/*")
    done
    # GoogleTest reads the table cases' names through templates and macros that
    # cppcheck does not follow, so it calls them unused. Newer cppchecks ask
    # for the scene's corners, already taken by const reference, as pointers,
    # and call the icon's casts to float lossy: they are meant, the icon takes
    # the coordinates in the viewer's own precision. They also note where they
    # limit their analysis of a function's branches: a note, and no finding,
    # that cppcheck 2.17 counts towards its error status.
    as_user cppcheck --project="$db/compile_commands.json" --std=c++17 --library=opengl,posix,googletest \
        --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
        --suppress='unusedStructMember:tests/*' --suppress='constVariableReference:src/scene.cpp' \
        --suppress='suspiciousFloatingPointCast:data/icons/draw-icon.cpp' --suppress=normalCheckLevelMaxBranches \
        "${filters[@]}" --quiet -j "$(nproc)"
    ;;
static.reuse)
    # Every file's licence, stated the REUSE way (an SPDX header, a .license
    # file beside it, or .reuse/dep5).
    as_user reuse lint
    ;;
bench)
    # The benchmarks, one round, only to keep ./bench.sh working: no time is judged.
    as_user ./bench.sh --rounds 1 --build build/bench-smoke
    ;;
clang)
    # The second compiler CI builds with, warnings as errors, and the unit
    # and picture tests built by it.
    as_user cmake --preset clang
    as_user cmake --build build/test-clang --parallel "$(nproc)"
    tests_of build/test-clang --timeout 120 -L '^(unit|x11)$'
    ;;
sanitized)
    # The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
    as_user cmake --preset sanitized
    as_user cmake --build build/sanitize --parallel "$(nproc)"
    tests_of build/sanitize --timeout 240
    ;;
web)
    # The web page, built by emscripten for the release as ./build.sh web
    # builds it, tested as it unpacks from the release's tarball in three
    # browser engines (tests/web): Debian's headless Chromium, and Firefox
    # ESR and WebKitGTK each on an Xvfb of its own, from a test build of its
    # own that is given the page's folder and builds only what those tests
    # run: the pictures' judge and the npm driver. $1: the release's folder.
    tarballs=("$1"/flag-viewer-*-web.tar.gz)
    [ -f "${tarballs[0]}" ] || { echo "run.sh: no web page's tarball in $1: ./build.sh release makes it" >&2; exit 1; }
    site=build/test-web-site
    rm -rf "$site"
    mkdir -p "$site"
    tar -xzf "${tarballs[0]}" -C "$site"
    pages=("$site"/flag-viewer-*-web)
    as_user cmake --preset web-tests -DFLAG_VIEWER_WEB_DIR="$PWD/${pages[0]}"
    as_user cmake --build build/test-web --parallel "$(nproc)" --target flag-viewer-judge flag-viewer-web-test-driver
    tests_of build/test-web --timeout 300 -L '^web$'
    ;;
*)
    echo "run.sh: no stage $stage (tests/stages/CMakeLists.txt names them)" >&2
    exit 2
    ;;
esac
