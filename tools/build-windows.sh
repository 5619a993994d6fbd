#!/usr/bin/env bash
# Installs what is missing and cross-builds the viewer for 64-bit Windows with
# MinGW-w64. Leaves in build/windows (or $FLAG_VIEWER_WINDOWS_BUILD):
#
#   flag-viewer.exe                       the program
#   flag-viewer-<version>-win64.exe       its installer (NSIS; /S installs silently)
#   flag-viewer-<version>-win64.zip       the same files, to unpack anywhere
#
# GLUT for Windows is freeglut, built first as a static library from Debian's
# own freeglut source package and kept in build/windows/freeglut.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh

out=${FLAG_VIEWER_WINDOWS_BUILD:-build/windows}
toolchain=$PWD/cmake/toolchains/mingw-w64-x86_64.cmake
freeglut=$PWD/$out/freeglut
werror=OFF
[ "${CI:-}" = true ] && werror=ON

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# apt-get source reads deb-src entries, which a Debian system's sources
# usually leave out. Adds one for the release's main suite, with the same
# URIs and key as the system's own entry for it, in a file of its own.
add_debian_sources() {
    local codename list=/etc/apt/sources.list.d/flag-viewer-deb-src.sources
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    local entry
    entry=$(system_debian_entry "$codename")
    [ -n "$entry" ] || {
        echo "build-windows.sh: no Debian entry for $codename in /etc/apt to copy as deb-src" >&2
        return 1
    }
    local uris=${entry%%$'\t'*} signed_by=${entry#*$'\t'}
    echo "Adding $list so that apt-get can fetch freeglut's source" >&2
    {
        echo "# Added by flag-viewer's tools/build-windows.sh. Its Windows build compiles"
        echo "# freeglut from Debian's own source package (apt-get source freeglut), and apt"
        echo "# fetches source packages only through deb-src entries. Same archive and key as"
        echo "# the system's Debian entry for $codename."
        echo "Types: deb-src"
        echo "URIs: $uris"
        echo "Suites: $codename"
        echo "Components: main"
        [ -z "$signed_by" ] || echo "Signed-By: $signed_by"
    } | as_root tee "$list" >/dev/null
    as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
}

# "URIS<tab>SIGNED-BY" of the system's deb entry for the suite, from the
# deb822 .sources files or the one-line sources.list format.
system_debian_entry() {
    local suite=$1 file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] || continue
        awk -v suite="$suite" '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && uris != "")
                    print uris "\t" signed
                types = uris = suites = signed = ""
            }
            /^[ \t]*$/ { flush(); next }
            /^#/ { next }
            { key = tolower($1); $1 = ""; value = substr($0, 2) }
            key == "types:" { types = value }
            key == "uris:" { uris = value }
            key == "suites:" { suites = value }
            key == "signed-by:" { signed = value }
            END { flush() }' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$file" ] || continue
        awk -v suite="$suite" '
            $1 == "deb" {
                signed = ""; i = 2
                if ($2 ~ /^\[/) {
                    for (; i <= NF; i++) {
                        if ($i ~ /^\[?signed-by=/) { signed = $i; sub(/^\[?signed-by=/, "", signed); sub(/\]$/, "", signed) }
                        if ($i ~ /\]$/) { i++; break }
                    }
                }
                if ($(i + 1) == suite) print $i "\t" signed
            }' "$file"
    done | head -n 1
}

# Debian's freeglut source, unpacked once into $freeglut/src.
fetch_freeglut() {
    local src
    src=$(find "$freeglut/src" -maxdepth 2 -name CMakeLists.txt -path '*/freeglut-*' 2>/dev/null | head -n 1)
    if [ -z "$src" ]; then
        apt-cache showsrc freeglut 2>/dev/null | grep -q '^Package: freeglut' || add_debian_sources
        mkdir -p "$freeglut/src"
        # As root, apt would rather download as its own _apt user, who cannot
        # write here; it does so as root anyway, with a warning.
        local sandbox=()
        [ "$(id -u)" -ne 0 ] || sandbox=(-o APT::Sandbox::User=root)
        (cd "$freeglut/src" && apt-get "${sandbox[@]}" source -qq freeglut >&2)
        src=$(find "$freeglut/src" -maxdepth 2 -name CMakeLists.txt -path '*/freeglut-*' | head -n 1)
    fi
    dirname "$src"
}

# freeglut for Windows: the static library alone, as libglut.a beside GL/glut.h
# (FREEGLUT_REPLACE_GLUT), which is what CMake's FindGLUT looks for.
build_freeglut() {
    local src=$1 log=$freeglut/build.log
    {
        cmake -S "$src" -B "$freeglut/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$freeglut/install" -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
            -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_REPLACE_GLUT=ON -DFREEGLUT_BUILD_DEMOS=OFF &&
            cmake --build "$freeglut/build" --parallel "$(nproc)" &&
            cmake --install "$freeglut/build"
    } >"$log" 2>&1 || {
        cat "$log" >&2
        return 1
    }
}

flag_viewer_need "${FLAG_VIEWER_WINDOWS_PACKAGES[@]}"
mkdir -p "$freeglut"
build_freeglut "$(fetch_freeglut)"

cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$freeglut/install" \
    -DCMAKE_BUILD_TYPE=Release -DFLAG_VIEWER_BUILD_TESTS=OFF -DFLAG_VIEWER_WERROR="$werror" >/dev/null
cmake --build "$out" --parallel "$(nproc)" >/dev/null
(cd "$out" && cpack >/dev/null)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
for file in flag-viewer.exe "flag-viewer-$version-win64.exe" "flag-viewer-$version-win64.zip"; do
    [ -f "$out/$file" ] || {
        echo "build-windows.sh: $out/$file was not made" >&2
        exit 1
    }
    echo "$out/$file"
done
