#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Installs what is missing and cross-builds the viewer for 64-bit Windows with
# MinGW-w64. Leaves in build/windows (or $FLAG_VIEWER_WINDOWS_BUILD):
#
#   flag-viewer.exe                       the program
#   flag-viewer-<version>-win64.exe       its installer (NSIS; /S installs silently)
#   flag-viewer-<version>-win64.zip       the same files, to unpack anywhere
#
# GLUT for Windows is freeglut, built first as a static library from one
# pinned Debian source package, the same on every release, and kept in
# build/windows/freeglut.
set -euo pipefail
# A failure in a $(...) stops it too, so that the build stops at the fault.
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
. tools/deps.sh

out=${FLAG_VIEWER_WINDOWS_BUILD:-build/windows}
toolchain=$PWD/cmake/toolchains/mingw-w64-x86_64.cmake
freeglut=$(realpath -m "$out")/freeglut

say() {
    echo "build-windows.sh: $*" >&2
}

# The one freeglut the exe is built from, on every release: Debian 12's source
# package, its files checked against the checksums kept beside the resource
# script. So the exe is the same program wherever it is built, whatever the
# host release's archive holds.
freeglut_version=3.4.0-1
freeglut_suite=bookworm
freeglut_sums=$PWD/data/windows/freeglut-$freeglut_version.sha256
freeglut_dsc=freeglut_$freeglut_version.dsc

# The URIs of the system's own Debian archive: its first deb entry for a
# release's main suite (no "-updates", "-security"), from the deb822 .sources
# files or the one-line sources.list format. FLAG_VIEWER_DEBIAN_ARCHIVE names
# another.
debian_archive() {
    if [ -n "${FLAG_VIEWER_DEBIAN_ARCHIVE:-}" ]; then
        echo "$FLAG_VIEWER_DEBIAN_ARCHIVE"
        return
    fi
    local file
    {
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -e "$file" ] || continue
            awk '
                function main_suite(list,    n, i, parts) {
                    n = split(list, parts, " ")
                    for (i = 1; i <= n; i++) if (parts[i] !~ /-/) return 1
                    return 0
                }
                function flush() {
                    if (types ~ /(^| )deb( |$)/ && main_suite(suites) && uris != "") print uris
                    types = uris = suites = ""
                }
                /^[ \t]*$/ { flush(); next }
                /^#/ { next }
                { key = tolower($1); $1 = ""; value = substr($0, 2) }
                key == "types:" { types = value }
                key == "uris:" { uris = value }
                key == "suites:" { suites = value }
                END { flush() }' "$file"
        done
        for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -e "$file" ] || continue
            awk '$1 == "deb" {
                    i = 2
                    if ($2 ~ /^\[/) for (; i <= NF; i++) if ($i ~ /\]$/) { i++; break }
                    if ($(i + 1) !~ /-/) print $i
                }' "$file"
        done
    } | grep -v -- '-security' | head -n 1
}

# The pinned source's three files, downloaded into $freeglut/download through
# an apt configuration of the build's own (its sources list, lists and cache
# under $freeglut/apt): the system's /etc/apt is read for nothing but its
# archive's address, and changed in nothing.
download_freeglut() {
    local download=$1 apt_dir=$freeglut/apt archive keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    archive=$(debian_archive)
    [ -n "$archive" ] || {
        say "found no Debian archive in /etc/apt to fetch freeglut $freeglut_version's source from;" \
            "name one: FLAG_VIEWER_DEBIAN_ARCHIVE=http://<mirror>/debian ./build.sh windows"
        return 1
    }
    [ -f "$keyring" ] || {
        say "no $keyring to check the archive's signature with; install debian-archive-keyring"
        return 1
    }
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
        "$archive" "$freeglut_suite" "$keyring" >"$apt_dir/freeglut.sources"
    local opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o Dir::State::status=/dev/null
        -o Acquire::Languages=none -o Acquire::PDiffs=false)
    cp "$apt_dir/freeglut.sources" "$apt_dir/sources.list.d/"
    # As root, apt would rather download as its own _apt user, who cannot
    # write here; it does so as root anyway, with a warning.
    [ "$(id -u)" -ne 0 ] || opts+=(-o APT::Sandbox::User=root)
    local log=$apt_dir/apt.log
    # apt-get update says "W:" and still succeeds when an index cannot be had.
    if ! apt-get "${opts[@]}" update >"$log" 2>&1 || grep -q '^[WE]:' "$log"; then
        cat "$log" >&2
        say "could not read the $freeglut_suite sources index from $archive (above: apt's words);" \
            "check the network, or name a Debian archive that has $freeglut_suite:" \
            "FLAG_VIEWER_DEBIAN_ARCHIVE=http://<mirror>/debian ./build.sh windows"
        return 1
    fi
    rm -rf "$download"
    mkdir -p "$download"
    if ! (cd "$download" && apt-get "${opts[@]}" source --download-only "freeglut=$freeglut_version") >"$log" 2>&1; then
        cat "$log" >&2
        say "could not download freeglut $freeglut_version's source from $archive ($freeglut_suite, above:" \
            "apt's words); check the network, or name a Debian archive that still has it:" \
            "FLAG_VIEWER_DEBIAN_ARCHIVE=http://<mirror>/debian ./build.sh windows"
        return 1
    fi
}

# Whether the downloaded files are the pinned ones, each its checksum.
freeglut_checked() {
    (cd "$1" && sha256sum --check --strict --quiet "$freeglut_sums") >&2
}

# The pinned freeglut's source, downloaded and checked once and unpacked into
# $freeglut/src; a tree of another freeglut (an earlier build's) is made anew.
fetch_freeglut() {
    local download=$freeglut/download stamp=$freeglut/source-version
    local want
    want="$freeglut_version $(sha256sum <"$freeglut_sums" | cut -d' ' -f1)"
    if [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
        rm -rf "$freeglut/src" "$freeglut/build" "$freeglut/install" "$stamp"
        if ! freeglut_checked "$download" 2>/dev/null; then
            download_freeglut "$download" || return 1
            freeglut_checked "$download" || {
                say "the freeglut source downloaded into $download is not the one pinned in" \
                    "${freeglut_sums#"$PWD"/} (sha256sum's words above): the archive serves other files" \
                    "for freeglut $freeglut_version. Nothing was built from them; remove $download and" \
                    "build again, or name another Debian archive: FLAG_VIEWER_DEBIAN_ARCHIVE=http://<mirror>/debian ./build.sh windows"
                return 1
            }
        fi
        mkdir -p "$freeglut/src"
        dpkg-source -x "$download/$freeglut_dsc" "$freeglut/src/freeglut" >"$freeglut/unpack.log" 2>&1 || {
            cat "$freeglut/unpack.log" >&2
            say "dpkg-source could not unpack $download/$freeglut_dsc (above); remove $freeglut and build again"
            return 1
        }
        echo "$want" >"$stamp"
    fi
    echo "$freeglut/src/freeglut"
}

# freeglut for Windows: the static library alone, as libglut.a beside GL/glut.h
# (FREEGLUT_REPLACE_GLUT), which is what CMake's FindGLUT looks for. Its
# compile_commands.json says which source file each of its objects is, for
# the notices at the head of those that the exe links.
build_freeglut() {
    local src=$1 log=$freeglut/build.log
    {
        cmake -S "$src" -B "$freeglut/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$freeglut/install" -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
            -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_REPLACE_GLUT=ON -DFREEGLUT_BUILD_DEMOS=OFF \
            -DCMAKE_POLICY_VERSION_MINIMUM=3.5 -DCMAKE_EXPORT_COMPILE_COMMANDS=ON &&
            cmake --build "$freeglut/build" --parallel "$(nproc)" &&
            cmake --install "$freeglut/build"
    } >"$log" 2>&1 || {
        cat "$log" >&2
        say "freeglut $freeglut_version did not build for Windows (above; also in $log)"
        return 1
    }
}

flag_viewer_need "${FLAG_VIEWER_WINDOWS_PACKAGES[@]}"
mkdir -p "$freeglut"
src=$(fetch_freeglut)
build_freeglut "$src"

# The exe's notices take freeglut's from its own source: its COPYING, and the
# heads of the files linked in.
cmake --preset windows -B "$out" -DCMAKE_FIND_ROOT_PATH="$freeglut/install" \
    -DFLAG_VIEWER_GLUT_NAME="freeglut $freeglut_version (Debian's source package)" \
    -DFLAG_VIEWER_GLUT_NOTICE="$src/COPYING" -DFLAG_VIEWER_GLUT_BUILD="$freeglut/build" >/dev/null
cmake --build "$out" --parallel "$(nproc)" >/dev/null
# CPack finds what it packs through a glob of its staging tree, so under a
# path that holds [, * or ? it packs nothing: an empty zip, and an
# uninstaller that removes nothing. It stages in a tree of this run's then,
# under /var/tmp when TMPDIR's path holds one too.
staging=()
case "$(realpath "$out")" in
*[][*?]*)
    # shellcheck source=tools/trees.sh
    . tools/trees.sh
    staging_parent=${TMPDIR:-/var/tmp}
    case "$staging_parent" in *[][*?]*) staging_parent=/var/tmp ;; esac
    cpack_tree=
    TMPDIR=$staging_parent flag_viewer_tree_make cpack_tree cpack
    flag_viewer_tree_removed_on_exit "$cpack_tree"
    staging=(-B "$cpack_tree/package")
    ;;
esac
(cd "$out" && cpack "${staging[@]}" >/dev/null)
[ ${#staging[@]} -eq 0 ] || cp "${staging[1]}"/flag-viewer-*-win64.exe "${staging[1]}"/flag-viewer-*-win64.zip "$out/"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
for file in flag-viewer.exe "flag-viewer-$version-win64.exe" "flag-viewer-$version-win64.zip"; do
    [ -f "$out/$file" ] || {
        echo "build-windows.sh: $out/$file was not made" >&2
        exit 1
    }
    echo "$out/$file"
done
