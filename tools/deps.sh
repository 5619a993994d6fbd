# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# shellcheck shell=bash
# Installs the Debian packages a task needs, when they are missing:
# flag_viewer_need PACKAGE... Sourced by every script that installs what it
# needs or reads the package lists and architectures below (git grep
# tools/deps.sh names them).
# On a machine without apt it lists what is needed and goes on, so that a
# build that finds everything elsewhere still works.

# A name may be "a|b": the first of those packages that is installed, or else
# the first that this release's archive has, for a package that is named
# otherwise in another release. A name that some installed package provides
# (npm, by a Node.js of another origin) counts as installed.
flag_viewer_need() {
    local missing=() choices=() pkg provided
    provided=" $(dpkg-query -W -f='${Provides}, ' 2>/dev/null | sed -E 's/ *\([^)]*\)//g; s/,/ /g') "
    for pkg in "$@"; do
        if ! flag_viewer_installed "$pkg" "$provided"; then
            case "$pkg" in
            *'|'*) choices+=("$pkg") ;;
            *) missing+=("$pkg") ;;
            esac
        fi
    done
    [ $((${#missing[@]} + ${#choices[@]})) -eq 0 ] && return 0

    if ! command -v apt-get >/dev/null 2>&1; then
        echo "flag-viewer needs: ${missing[*]} ${choices[*]} (or their equivalents); no apt-get here, trying the build anyway." >&2
        return 0
    fi

    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
        echo "flag-viewer needs: ${missing[*]} ${choices[*]}; install them, or sudo for apt-get to install them." >&2
        return 1
    fi
    # apt's words go to stderr: the build scripts' stdout is the paths they print.
    flag_viewer_apt_get update -qq >&2 || return 1
    local choice name found unknown=()
    for choice in "${choices[@]}"; do
        found=
        for name in ${choice//|/ }; do
            if flag_viewer_in_archive "$name"; then
                found=$name
                break
            fi
        done
        if [ -n "$found" ]; then
            missing+=("$found")
        else
            unknown+=("${choice//|/ or }")
        fi
    done
    for pkg in "${missing[@]}"; do
        flag_viewer_in_archive "$pkg" || unknown+=("$pkg")
    done
    if [ ${#unknown[@]} -gt 0 ]; then
        echo "flag-viewer needs packages that this release's archive does not have: ${unknown[*]}" >&2
        return 1
    fi
    echo "Installing: ${missing[*]}" >&2
    flag_viewer_apt_get install -y -qq --no-install-recommends "${missing[@]}" >&2 || return 1
}

# flag_viewer_apt_get ARG...: apt-get ARG... as root (through sudo for a
# normal user), asking nothing, and waiting for any other apt or dpkg run to
# end first: for the package lists', the archives' and dpkg's locks, which
# apt-get takes at once or fails on. Says what it waits for; gives up after
# $FLAG_VIEWER_APT_WAIT seconds (30 minutes).
flag_viewer_apt_get() {
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get) errors status locked said=
    local limit=${FLAG_VIEWER_APT_WAIT:-1800}
    local deadline=$((SECONDS + limit))
    # sudo lets a user who may run apt-get alone set no environment: with no
    # terminal to ask on, debconf takes every answer's default.
    [ "$(id -u)" -eq 0 ] || apt=(sudo apt-get)
    while :; do
        # What apt-get says on stderr is kept, in no file that a kill would
        # leave, and said once it is done.
        status=0
        { errors=$("${apt[@]}" "$@" </dev/null 2>&1 >&3) || status=$?; } 3>&1
        locked=
        [ "$status" -eq 0 ] || locked=$(grep -m 1 '^E: Could not get lock' <<<"$errors") || true
        if [ -n "$locked" ] && [ "$SECONDS" -lt "$deadline" ]; then
            [ -n "$said" ] || echo "flag-viewer: waiting for another apt run to end (${locked#E: Could not get lock })" >&2
            said=1
            sleep 2
            continue
        fi
        [ -z "$errors" ] || echo "$errors" >&2
        [ -z "$locked" ] || echo "flag-viewer: gave up waiting for apt's locks after $limit s" >&2
        return "$status"
    done
}

# Whether package $1 (or, for "a|b", any of them) is installed or provided by
# an installed package; $2 is the provided names, space-separated and padded.
# A name without an architecture (libglut-dev, not libglut-dev:arm64) is the
# system's own: another architecture's package of that name installed beside
# it (multiarch) does not count.
flag_viewer_installed() {
    local name native pattern status
    native=$(dpkg --print-architecture 2>/dev/null || true)
    for name in ${1//|/ }; do
        case "$name" in
        *:*) pattern='^.i ' ;;
        *) pattern="^.i +($native|all)\$" ;;
        esac
        status=$(dpkg-query -W -f='${db:Status-Abbrev}${Architecture}\n' "$name" 2>/dev/null) || true
        grep -Eq "$pattern" <<<"$status" && return 0
        case "$2" in *" $name "*) return 0 ;; esac
    done
    return 1
}

# Whether apt can install package $1 from the archive.
flag_viewer_in_archive() {
    local candidate
    candidate=$(apt-cache policy "$1" 2>/dev/null | awk '$1 == "Candidate:" { print $2 }')
    [ -n "$candidate" ] && [ "$candidate" != "(none)" ]
}

# What building and running the viewer takes; Xlib's headers for the screen's
# scale on X11. freeglut's headers are libglut-dev since freeglut 3.4
# (freeglut3-dev, before, is only a transitional name for it where it is left).
FLAG_VIEWER_BUILD_PACKAGES=(g++ cmake make "libglut-dev|freeglut3-dev" libgl-dev libglu1-mesa-dev libgl1-mesa-dri
    libx11-dev)

# What checking the installed files and the Debian package takes: the
# validators (desktop-file-validate, appstreamcli, man, hardening-check,
# lintian), dpkg-shlibdeps for the package's dependencies, the PNG icons'
# renderer, and xwininfo for the unpacked viewer's window; clang for the
# second compiler.
# shellcheck disable=SC2034 # for the scripts that source this file
FLAG_VIEWER_PACKAGE_TEST_PACKAGES=(desktop-file-utils appstream man-db devscripts dpkg-dev file
    librsvg2-bin x11-utils clang lintian)

# What the benchmarks take besides the tests' X harness: XDamage to see a
# frame arrive, Google Benchmark, callgrind, and gnuplot for the plot.
# shellcheck disable=SC2034 # for the scripts that source this file
FLAG_VIEWER_BENCH_PACKAGES=(libxdamage-dev libbenchmark-dev valgrind gnuplot-nox)

# What cross-building the Windows exe, its installer and its zip takes
# (tools/build-windows.sh): MinGW-w64's GCC with the win32 thread model and its
# binutils (windres, objdump), dpkg-source to unpack the pinned freeglut's
# Debian source and the archive's keys to check where apt fetches it from,
# makensis, and rsvg-convert and icotool for the exe's icon.
FLAG_VIEWER_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64 cmake make dpkg-dev
    debian-archive-keyring nsis librsvg2-bin icoutils)

# What the Windows and web artifacts' notices take (tools/notices.py): Python
# to write them, at build time; and to test them, 7-Zip, which unpacks the
# NSIS installer without Wine (p7zip-full's 7z up to Debian 13, 7zip's after).
FLAG_VIEWER_NOTICES_PACKAGES=(python3)
FLAG_VIEWER_WINDOWS_PACKAGES+=("${FLAG_VIEWER_NOTICES_PACKAGES[@]}")
FLAG_VIEWER_NOTICES_TEST_PACKAGES=(python3 "p7zip-full|7zip")

# What the Windows exe's tests take besides the Linux tests' X harness:
# objdump for the exe's imports, icoutils' wrestool for its resources, Python
# to read its manifest's XML, and MinGW-w64's g++ for the small Windows program
# that tells it of a new DPI; then, to run it, Wine (64-bit alone; the exe and
# its installer are 64-bit; a release without a wine64 of its own has it in
# wine), with Xvfb and xwininfo for the Wine session's own display. A release
# with no Wine at all (Debian testing) runs the checks without it.
FLAG_VIEWER_WINDOWS_TEST_PACKAGES=(binutils-mingw-w64-x86-64 icoutils python3 g++-mingw-w64-x86-64-win32)
# shellcheck disable=SC2034 # for the scripts that source this file
FLAG_VIEWER_WINDOWS_WINE_PACKAGES=(wine "wine64|wine" xvfb x11-utils)
FLAG_VIEWER_WINDOWS_TEST_PACKAGES+=("${FLAG_VIEWER_NOTICES_TEST_PACKAGES[@]}")

# What ./build.sh release takes besides each platform's build: dpkg-dev for
# the source package, sbuild and mmdebstrap to build it in a clean chroot
# (tools/sbuild.sh; zstd packs the chroot, a normal user's namespaces take
# uidmap, and Debian 13's sbuild brings up the chroot's loopback with ip,
# from iproute2), devscripts' mergechanges and debsign, git for the commit's
# time and source, and strip-nondeterminism for the zip's entries.
# shellcheck disable=SC2034 # for the scripts that source this file
FLAG_VIEWER_RELEASE_PACKAGES=(dpkg-dev sbuild mmdebstrap mount zstd uidmap iproute2 devscripts git
    strip-nondeterminism)

# What running the release's autopkgtests (debian/tests) takes
# (tests/debian/autopkgtest.sh): autopkgtest, whose unshare backend sets its
# testbed up with mount, the caller's sub-ids (uidmap) and useradd (passwd),
# and mmdebstrap for the testbed's tarball.
# shellcheck disable=SC2034 # for the scripts that source this file
FLAG_VIEWER_AUTOPKGTEST_PACKAGES=(autopkgtest mmdebstrap uidmap mount passwd)

# What checking that two release builds give the same bytes takes:
# diffoscope to show what differs (its minimal package; its recommends are
# the tools for every other kind of file, of which zipinfo from unzip is the
# one the release's files need), faketime for the later build's clock,
# localedef and its sources (locales) for the other locale, and the time zones.
# shellcheck disable=SC2034 # for the scripts that source this file
FLAG_VIEWER_REPRODUCIBLE_TEST_PACKAGES=(diffoscope-minimal unzip faketime locales tzdata git)

# What building the web page takes: Debian's emscripten (its own clang and
# prebuilt libraries, and node for its JavaScript passes), CMake, and
# rsvg-convert for the page's icons; npm, beside the machine's Node, brings
# the Closure Compiler and the minifiers of the page's own files.
# shellcheck disable=SC2034 # for the scripts that source this file
FLAG_VIEWER_WEB_PACKAGES=(emscripten cmake make python3 librsvg2-bin nodejs npm)

# What testing the web page takes besides: the three browsers (Chromium;
# Firefox ESR; WebKitGTK's MiniBrowser, in libwebkit2gtk, with its
# WebKitWebDriver), Xvfb and xauth for the private X server Firefox and WebKit
# run on, Mesa's GL (llvmpipe) for their WebGL there, which apt would only
# recommend, a font for the page's text, and Node for the test driver (its npm
# packages come from the lock file). WebKitWebDriver's package is
# webkitgtk-webdriver from Debian 13 on, webkit2gtk-driver before.
# shellcheck disable=SC2034 # for the scripts that source this file
FLAG_VIEWER_WEB_TEST_PACKAGES=(chromium firefox-esr "webkitgtk-webdriver|webkit2gtk-driver" libwebkit2gtk-4.1-0 xvfb xauth
    libgl1-mesa-dri libglx-mesa0 libegl-mesa0 fonts-dejavu-core nodejs)

# What the Wayland tests take besides the Linux tests' X harness, by the same
# names in Debian 12, 13 and testing: the three compositors, each run nested
# on an Xvfb, or headless where it has no nested mode any more (mutter from 49
# on) (mutter; KWin with its Breeze window decoration, which a Plasma session
# has; sway), Xwayland, the D-Bus session mutter and KWin run in, pgrep
# (procps) for ending a session whose test has gone, xhost to let
# the test into the Xwayland of sway, which runs as another user, and Mesa's
# GL (llvmpipe) for mutter and KWin. apt would only recommend the decoration
# and Mesa's drivers; their recommends would bring much of GNOME and Plasma.
# shellcheck disable=SC2034 # for the scripts that source this file
FLAG_VIEWER_WAYLAND_TEST_PACKAGES=(mutter kwin-wayland kwin-style-breeze sway xwayland dbus procps
    x11-xserver-utils libgl1-mesa-dri libegl-mesa0)

# The Arm architectures, whose packages the release cross-builds (sbuild
# --host) and whose viewers the Arm tests run under qemu-user in a Debian 12
# system of their own (tests/arm).
FLAG_VIEWER_ARM_ARCHITECTURES=(arm64 armhf)
# The release's Debian packages: for PCs, and cross-built for those.
# shellcheck disable=SC2034 # for the scripts that source this file
FLAG_VIEWER_DEB_ARCHITECTURES=(amd64 "${FLAG_VIEWER_ARM_ARCHITECTURES[@]}")
# What the Arm packages' tests take in their system: qemu-user to run each architecture's
# programs, with its Mesa (llvmpipe) for their GL; the tests' own X harness,
# built for the system itself; and the package checks' lintian and
# hardening-check.
FLAG_VIEWER_ARM_TEST_PACKAGES=(qemu-user-static "${FLAG_VIEWER_BUILD_PACKAGES[@]}" xvfb xauth x11-utils
    libgtest-dev libx11-dev libxtst-dev libpng-dev lintian devscripts)
for flag_viewer_arch in "${FLAG_VIEWER_ARM_ARCHITECTURES[@]}"; do
    FLAG_VIEWER_ARM_TEST_PACKAGES+=("libgl1-mesa-dri:$flag_viewer_arch")
done
unset flag_viewer_arch

# The processor qemu-user emulates for an Arm architecture's programs: the
# least that Debian builds that architecture for, so that code needing more
# fails under test (an illegal instruction) as it would on such a board.
# arm64: ARMv8.0-A (Cortex-A53, as in a Raspberry Pi 3). armhf: ARMv7-A with
# VFPv3 and without NEON (Cortex-A8 with its NEON switched off); qemu 7.2
# cannot also hide VFPv3's upper 16 double registers.
flag_viewer_arm_qemu_cpu() {
    case "$1" in
    arm64) echo cortex-a53 ;;
    armhf) echo cortex-a8,neon=off ;;
    *) return 1 ;;
    esac
}

# An Arm architecture's programs as readelf -h names them: their machine and
# class.
flag_viewer_arm_elf() {
    case "$1" in
    arm64) echo AArch64 ELF64 ;;
    armhf) echo ARM ELF32 ;;
    *) return 1 ;;
    esac
}

# Fails unless this system's dpkg has the Arm architectures added, whose
# packages the lists above name: tools/on-debian.sh --architectures adds
# them to a system of the project's own. $1: who asks, for the message.
flag_viewer_need_arm_architectures() {
    local arch foreign
    foreign=$(dpkg --print-foreign-architectures)
    for arch in "${FLAG_VIEWER_ARM_ARCHITECTURES[@]}"; do
        grep -qxF "$arch" <<<"$foreign" && continue
        echo "$1: this system's dpkg has no $arch architecture; tools/on-debian.sh --architectures makes a system that has" >&2
        return 1
    done
}

# What publishing a release takes (tools/publish-release.sh): apt-ftparchive
# (apt-utils) for the apt repositories' indices and Release files, and xz
# for their compressed copies; to sign it, GnuPG with its agent, devscripts'
# debsign for the upload, and reprepro's changestool for the checksums in
# the .changes of what debsign signs apart.
FLAG_VIEWER_PUBLISH_PACKAGES=(apt-utils xz-utils)
FLAG_VIEWER_SIGNING_PACKAGES=(gpg gpg-agent devscripts reprepro)
# What checking it takes besides: GnuPG's and Sequoia's verifiers (gpgv,
# sqv), as a user checks a download, and Python's web server, from which
# fresh Debian systems install the viewer with apt (tests/repository).
# shellcheck disable=SC2034 # for the scripts that source this file
FLAG_VIEWER_REPOSITORY_TEST_PACKAGES=("${FLAG_VIEWER_PUBLISH_PACKAGES[@]}" "${FLAG_VIEWER_SIGNING_PACKAGES[@]}"
    gpgv sqv python3 git)
