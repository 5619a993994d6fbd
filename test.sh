#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Installs what is missing, builds, and runs every test. The tests start X
# servers of their own and never touch the user's display.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
. tools/trees.sh
# What runs of this user's that were killed left behind.
flag_viewer_trees_clean || true

# The X servers' lock files that runs of this user's killed outright left
# (see tests/support/x-locks.sh); the suite itself must leave none.
. tests/support/x-locks.sh
x_locks_clean "$(id -u)"
stale_x_before=$(x_locks_stale)

# Each stage's wall time, said as it ends, so that a slow one is easy to find.
stage_name=
stage_start=$SECONDS
stage() {
    [ -n "$stage_name" ] && echo "test.sh: $stage_name took $((SECONDS - stage_start)) s" >&2
    stage_name=$1
    stage_start=$SECONDS
}

stage "installing what is missing"

flag_viewer_need "${FLAG_VIEWER_BUILD_PACKAGES[@]}" \
    xvfb xauth libgtest-dev libx11-dev libxtst-dev libpng-dev \
    clang-tidy cppcheck valgrind reuse shellcheck \
    "${FLAG_VIEWER_PACKAGE_TEST_PACKAGES[@]}" "${FLAG_VIEWER_BENCH_PACKAGES[@]}"
# The compositors the Wayland tests (tests/wayland) nest on their Xvfb; those
# tests run with the other Linux tests.
flag_viewer_need "${FLAG_VIEWER_WAYLAND_TEST_PACKAGES[@]}"

# clang-tidy (rules in .clang-tidy) and cppcheck over the program, its tests
# and its tools, all held to the same rules; any finding fails. $1: a build
# with compile_commands.json.
static_analysis() {
    local db=$1
    # The directories of the project's own C++.
    local dirs=(src platform tests tools data/icons bench)
    local dir filters=()
    for dir in "${dirs[@]}"; do
        filters+=(--file-filter="$dir/*")
    done
    # The compile database comes from g++, whose default is C++17; clang's is not.
    run-clang-tidy -p "$db" -quiet -j "$(nproc)" -extra-arg=-std=c++17 \
        "^$PWD/($(IFS='|' && echo "${dirs[*]}"))/"
    # GoogleTest reads the table cases' names through templates and macros that
    # cppcheck does not follow, so it calls them unused. Newer cppchecks ask
    # for the scene's corners, already taken by const reference, as pointers,
    # and call the icon's casts to float lossy: they are meant, the icon takes
    # the coordinates in the viewer's own precision. They also note where they
    # limit their analysis of a function's branches: a note, and no finding,
    # that cppcheck 2.17 counts towards its error status.
    cppcheck --project="$db/compile_commands.json" --std=c++17 --library=opengl,posix,googletest \
        --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
        --suppress='unusedStructMember:tests/*' --suppress='constVariableReference:src/scene.cpp' \
        --suppress='suspiciousFloatingPointCast:data/icons/draw-icon.cpp' --suppress=normalCheckLevelMaxBranches \
        "${filters[@]}" --quiet -j "$(nproc)"
    # Every file's licence, stated the REUSE way (an SPDX header, a .license
    # file beside it, or .reuse/dep5).
    reuse lint >"$build/reuse.log" || { cat "$build/reuse.log" >&2; return 1; }
}

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitized_suite() {
    local dir=$1
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLAG_VIEWER_BUILD_TESTS=ON \
        -DFLAG_VIEWER_WERROR="$werror" -DFLAG_VIEWER_SANITIZE=ON
    cmake --build "$dir" --parallel "$(nproc)"
    in_tests_env ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 240
}

# The tests' own home and temporary folder, in a tree of this run's: what
# browsers, GTK and Mesa keep in a home (caches, crash reports, a Downloads
# folder) and what a test stopped outright leaves in its temporary folder
# stay out of the user's. The tree goes when this script ends; if it is
# killed, the next run removes it.
flag_viewer_tree_make tests_tree tests
# shellcheck disable=SC2154 # set by flag_viewer_tree_make
flag_viewer_tree_removed_on_exit "$tests_tree"
mkdir "$tests_tree/home" "$tests_tree/tmp"
# in_tests_env COMMAND...
in_tests_env() {
    env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
        HOME="$tests_tree/home" TMPDIR="$tests_tree/tmp" "$@"
}

build=${FLAG_VIEWER_TEST_BUILD:-build/test}
werror=OFF
arm_architectures=$(IFS=, && echo "${FLAG_VIEWER_ARM_ARCHITECTURES[*]}")
[ "${CI:-}" = true ] && werror=ON

stage "the Linux builds and the release's artifacts"
# The benchmarks are built too, so that both compilers and the analysers see
# them; only the smoke run below runs them.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFLAG_VIEWER_BUILD_TESTS=ON -DFLAG_VIEWER_BUILD_BENCH=ON \
    -DFLAG_VIEWER_WERROR="$werror" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

# Every artifact of a release (./build.sh release): the .deb, the Windows
# installer and zip with flag-viewer.exe cross-built by MinGW-w64, the site and
# the source. Told their folder, the test build checks that .deb and tests the
# installer, the zip and the exe in it under Wine (windows.*), in the ctest
# runs below; the web tests test the site as it unpacks.
flag_viewer_need "${FLAG_VIEWER_WINDOWS_TEST_PACKAGES[@]}"
# A release whose archive has no Wine (Debian testing) has the tests that run
# the exe skipped, and says so; the exe is still built and read.
windows_skip=
if command -v wine >/dev/null || flag_viewer_in_archive wine; then
    flag_viewer_need "${FLAG_VIEWER_WINDOWS_WINE_PACKAGES[@]}"
else
    windows_skip="$(. /etc/os-release && echo "$PRETTY_NAME") has no Wine (no wine package in its archive)"
fi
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
./build.sh release
release=$PWD/build/release
cmake -S . -B "$build" -DFLAG_VIEWER_RELEASE_DIR="$release" >/dev/null

cmake --build "$build" --parallel "$(nproc)"

# The second compiler CI builds with, warnings as errors: a build only.
CXX=clang++ cmake -S . -B "$build-clang" -DCMAKE_BUILD_TYPE=Release -DFLAG_VIEWER_BUILD_TESTS=ON \
    -DFLAG_VIEWER_BUILD_BENCH=ON -DFLAG_VIEWER_WERROR=ON
cmake --build "$build-clang" --parallel "$(nproc)"

stage "the Linux tests"
linux_log=$build/linux-tests.log
in_tests_env ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 120 -E '^windows\.' | tee "$linux_log"
# Everything these tests need was installed above (the compositors among it),
# so a test that skipped itself, or skipped cases of a GoogleTest program it
# ran, is a fault of this script or of the archive, not a pass. ctest keeps
# every test's output, skipped ones' too, in LastTest.log.
tests_log=$build/Testing/Temporary/LastTest.log
[ -f "$tests_log" ] || { echo "test.sh: ctest left no $tests_log to read the skips from" >&2; exit 1; }
# shellcheck source=tests/support/ctest-skipped.sh
. tests/support/ctest-skipped.sh
skipped=$(ctest_skipped "$linux_log")
if [ -n "$skipped" ]; then
    echo "test.sh: Linux tests were skipped:"$'\n'"$skipped" >&2
    grep -E '^skipped: ' "$tests_log" | sort -u >&2 || true
    exit 1
fi

if [ -n "$windows_skip" ]; then
    stage "the Windows exe's checks; its tests under Wine skipped"
    echo "test.sh: the Windows tests under Wine are skipped: $windows_skip" >&2
else
    stage "the Windows tests, under Wine"
fi
# A Windows test skips itself only where the system cannot give it what it
# needs; a skip anywhere else (the DPI changer missing, say) fails the run.
# Accepted: the tests under Wine where there is no Wine, and the manifest's
# effect where Wine stretches no program (Debian 12's Wine 8).
windows_log=$build/windows-tests.log
in_tests_env ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 180 -R '^windows\.' |
    tee "$windows_log"
windows_accepted=()
[ -n "$windows_skip" ] && windows_accepted+=(windows.under_wine)
[ "$(. /etc/os-release && echo "${VERSION_ID:-}")" = 12 ] && windows_accepted+=(windows.unaware)
while read -r skipped; do
    [[ " ${windows_accepted[*]} " == *" $skipped "* ]] ||
        { echo "test.sh: $skipped was skipped, which it may not be here" >&2; exit 1; }
    # The reason the test gave, from CTest's log of the run.
    reason=$(awk -v name="$skipped" '$2 == "Test:" && $3 == name { found = 1 }
        found && /^skipped: / { sub(/^skipped: /, ""); print; exit }' "$build/Testing/Temporary/LastTest.log")
    echo "test.sh: $skipped skipped, as it may be on this system: ${reason:-(no reason given)}" >&2
done < <(ctest_skipped "$windows_log")

# --- The web page ------------------------------------------------------------
# Built by emscripten for the release (./build.sh release, as ./build.sh web
# builds it) and tested, unpacked from the release's tarball, in three browser
# engines (tests/web): Debian's headless Chromium, and Firefox ESR and
# WebKitGTK each on an Xvfb of its own, from a test build of its own that is
# given the page's folder and builds only what those tests run: the pictures'
# judge and the npm driver.
stage "the web page's tests"
flag_viewer_need "${FLAG_VIEWER_WEB_TEST_PACKAGES[@]}" libpng-dev
web_site=build/test-web-site
rm -rf "$web_site"
mkdir -p "$web_site"
tar -xzf "$release"/flag-viewer-*-web.tar.gz -C "$web_site"
web_build=${FLAG_VIEWER_WEB_TEST_BUILD:-build/test-web}
cmake -S . -B "$web_build" -DCMAKE_BUILD_TYPE=Release -DFLAG_VIEWER_BUILD_TESTS=ON \
    -DFLAG_VIEWER_WERROR="$werror" -DFLAG_VIEWER_WEB_DIR="$(echo "$web_site"/flag-viewer-*-web)"
cmake --build "$web_build" --parallel "$(nproc)" --target flag-viewer-judge flag-viewer-web-test-driver
in_tests_env ctest --test-dir "$web_build" --output-on-failure --parallel "$(nproc)" --timeout 300 -L '^web$'
# --- end of the web page -----------------------------------------------------

# Two more release builds, each from a fresh clone of the commit, in another
# path, time zone, locale and umask and on a clock a day ahead, must give the
# same bytes; diffoscope shows any difference.
stage "the release's reproducibility"
flag_viewer_need "${FLAG_VIEWER_REPRODUCIBLE_TEST_PACKAGES[@]}"
tests/release/check-reproducible.sh

# The release's arm64 and armhf packages, checked and their viewers driven by
# the window and controls tests under qemu-user, in the packages' own Debian
# 12 system, which has those architectures' libraries (tests/arm).
stage "the Arm packages' tests, under qemu-user"
tools/on-debian.sh --keep "$FLAG_VIEWER_ARM_ROOT" --here --architectures "$arm_architectures" 12 \
    tests/arm/run.sh "$release" "${FLAG_VIEWER_ARM_TEST_BUILD:-build/test-arm}"

# The release's apt repository, served from 127.0.0.1 to fresh Debian 12
# (with the Arm architectures), 13 and testing systems: apt takes it only
# signed by the owners' key (a throwaway one, made for the run), installs
# the viewer, and upgrades it to the next version (tests/repository).
stage "the apt repository, in fresh Debian 12, 13 and testing"
tests/repository/check-on-debian.sh "$release"

# The Debian systems' tool (tools/on-debian.sh) and the package installs:
# runs killed outright leave nothing mounted or running, and the next run
# removes their trees; apt waits for another apt run's locks; a host without
# /etc/hosts, or with links for it and resolv.conf, is handled. The last two
# change a system's /etc and apt, so they run in the Arm packages' system.
stage "the Debian systems' tool"
tests/systems/check-kill.sh
for check in check-apt-locks.sh check-no-hosts.sh; do
    tools/on-debian.sh --keep "$FLAG_VIEWER_ARM_ROOT" --here 12 "tests/systems/$check"
done

stage "static analysis"
static_analysis "$build"

# The benchmarks, one round, only to keep ./bench.sh working: no time is judged.
stage "one round of the benchmarks"
./bench.sh --rounds 1 --build "${FLAG_VIEWER_BENCH_BUILD:-build/bench-smoke}"

stage "the sanitized build and suite"
sanitized_suite "${FLAG_VIEWER_SANITIZE_BUILD:-build/sanitize}"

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
