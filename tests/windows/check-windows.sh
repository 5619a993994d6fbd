#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Checks of the cross-built flag-viewer.exe and of what is made from it, the
# Wine ones in the tests' Wine session (wine-session.sh):
#
#   check-windows.sh CHECK SESSION EXE INSTALLER ZIP VERSION E2E
#
# CHECK is one of:
#   exe               a 64-bit GUI program that imports only Windows' own DLLs
#   resources         its icon, in every size Windows asks for, and its version
#                     information
#   manifest          its application manifest, resource 1 of type RT_MANIFEST:
#                     aware of each monitor's DPI, and the Windows versions it
#                     supports
#   unaware           without the manifest's DPI elements, Wine stretches the
#                     exe at 150 %: its window test of that density fails
#   malformed_option  a GLUT option without its value ends it promptly with a
#                     non-zero status and a message on standard error, and no
#                     dialog
#   zip               the zip holds the exe, which runs from wherever it is
#                     unpacked, with its licence and notices beside it
#                     (check-notices.py reads what they say)
#   installer         /S installs the exe under Program Files with its licence
#                     and notices, a Start-menu shortcut and an Apps & features
#                     entry; the installed exe draws the flag; the uninstaller
#                     takes all of it away
#
# E2E is the window end-to-end test program, run on an unpacked or installed
# exe as on the built one; for unaware, the high-density one.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=tests/lib.sh
. "$here/../lib.sh"
test_tmp_make
# shellcheck source=tests/windows/wine-env.sh
. "$here/wine-env.sh"

check=$1 session=$2 exe=$3 installer=$4 zip=$5 version=$6 e2e=$7
name="Flag Viewer"

need() {
    command -v "$1" >/dev/null || fail "no $1 (Debian: $2)"
}

# The window tests on another copy of the exe, in the session's framed prefix,
# where they pin the window's place: draws EXE
draws() {
    local viewer=$test_tmp/viewer
    printf '#!/bin/sh\nexec %q %q framed %q "$@"\n' "$here/wine-viewer.sh" "$session" "$1" >"$viewer"
    chmod +x "$viewer"
    FLAG_VIEWER_BIN=$viewer bash "$here/../support/gtest-filtered.sh" "$e2e" 'Window.*:FirstFrame.*' ||
        fail "the window tests fail on $1"
}

# The lines of `wine reg query KEY` as NAME<tab>VALUE.
reg_values() {
    wine reg query "$1" 2>/dev/null | tr -d '\r' |
        sed -n 's/^ \{4\}\([^ ].*[^ ]\) \{4\}REG_[A-Z_]* \{4\}\(.*\)$/\1\t\2/p'
}

case "$check" in
exe)
    need x86_64-w64-mingw32-objdump binutils-mingw-w64-x86-64
    header=$(x86_64-w64-mingw32-objdump -p "$exe")
    grep -q "file format pei-x86-64" <<<"$header" || fail "not a 64-bit x86 exe"
    grep -q '^Subsystem.*(Windows GUI)' <<<"$header" || fail "not a GUI program: a console would open with it"
    mapfile -t dlls < <(sed -n 's/^\tDLL Name: //p' <<<"$header")
    [ ${#dlls[@]} -gt 0 ] || fail "no imports read from $exe"
    # Windows' own DLLs. GCC's run-time DLLs (libgcc_s_seh-1, libstdc++-6,
    # libssp-0, libwinpthread-1) and a freeglut DLL are not on a Windows
    # machine and would have to be shipped beside the exe.
    system=" advapi32 comctl32 comdlg32 gdi32 glu32 imm32 kernel32 msvcrt ole32 oleaut32 opengl32 shell32 user32 version winmm ws2_32 "
    for dll in "${dlls[@]}"; do
        base=${dll,,}
        [[ $system == *" ${base%.dll} "* ]] || fail "imports $dll, which is not one of Windows' own DLLs"
    done
    echo "imports: ${dlls[*]}"
    ;;
resources)
    need wrestool icoutils
    need icotool icoutils
    wrestool -x --type=14 --name=GLUT_ICON "$exe" >"$test_tmp/icon.ico" 2>/dev/null
    [ -s "$test_tmp/icon.ico" ] || fail "no icon named GLUT_ICON (the one freeglut's windows show)"
    sizes=" $(icotool -l "$test_tmp/icon.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | tr '\n' ' ')"
    for size in 16x16 24x24 32x32 48x48 64x64 256x256; do
        [[ $sizes == *" $size "* ]] || fail "the icon has no $size image; it has:$sizes"
    done
    wrestool -x --raw --type=16 "$exe" >"$test_tmp/version.res" 2>/dev/null
    [ -s "$test_tmp/version.res" ] || fail "no version information"
    # Its strings are UTF-16, each name followed by its value.
    strings -el "$test_tmp/version.res" >"$test_tmp/version.txt"
    value() {
        awk -v key="$1" 'found { print; exit } $0 == key { found = 1 }' "$test_tmp/version.txt"
    }
    [ "$(value ProductName)" = "$name" ] || fail "ProductName is '$(value ProductName)'"
    [ "$(value ProductVersion)" = "$version" ] || fail "ProductVersion is '$(value ProductVersion)'"
    [ "$(value FileVersion)" = "$version" ] || fail "FileVersion is '$(value FileVersion)'"
    [ "$(value OriginalFilename)" = flag-viewer.exe ] || fail "OriginalFilename is '$(value OriginalFilename)'"
    [[ $(value FileDescription) == "$name: "?* ]] || fail "FileDescription is '$(value FileDescription)'"
    echo "icon:$sizes; version information: $(tr '\n' ' ' <"$test_tmp/version.txt")"
    ;;
manifest)
    need wrestool icoutils
    wrestool -x --raw --type=24 --name=1 "$exe" >"$test_tmp/manifest.xml" 2>/dev/null
    [ -s "$test_tmp/manifest.xml" ] || fail "no resource 1 of type RT_MANIFEST"
    # Read as Windows reads it: XML, its elements in their namespaces.
    python3 - "$test_tmp/manifest.xml" <<'PY' || fail "the manifest is not as declared: $(cat "$test_tmp/manifest.xml")"
import sys
import xml.etree.ElementTree as ET

ns = {
    "asm1": "urn:schemas-microsoft-com:asm.v1",
    "asm3": "urn:schemas-microsoft-com:asm.v3",
    "compat": "urn:schemas-microsoft-com:compatibility.v1",
    "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
    "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
}
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "{%s}assembly" % ns["asm1"], root.tag
settings = "asm3:application/asm3:windowsSettings/"
aware = [e.text.strip() for e in root.findall(settings + "ws2005:dpiAware", ns)]
awareness = [e.text.strip() for e in root.findall(settings + "ws2016:dpiAwareness", ns)]
assert aware == ["true/pm"], aware
assert awareness == ["PerMonitorV2, PerMonitor"], awareness
systems = {e.get("Id").lower() for e in root.findall("compat:compatibility/compat:application/compat:supportedOS", ns)}
wanted = {
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
}
missing = [name for guid, name in wanted.items() if guid not in systems]
assert not missing, "no supportedOS for " + ", ".join(missing)
print("dpiAware %s; dpiAwareness %s; supportedOS: %s" % (aware[0], awareness[0], ", ".join(wanted.values())))
PY
    ;;
unaware)
    # What the manifest's DPI elements do: a copy of the exe whose manifest
    # has them taken out opens at 150 % in a window Wine scales as a bitmap,
    # so that the window tests of that density fail on it as they pass on
    # the exe. Wine before 10 scales no program, aware or not.
    need wrestool icoutils
    wine_version=$(wine --version 2>/dev/null)
    major=${wine_version#wine-}
    major=${major%%.*}
    [[ $major =~ ^[0-9]+$ ]] || fail "no version in '$wine_version'"
    if [ "$major" -lt 10 ]; then
        echo "skipped: $wine_version stretches no program that declares no DPI awareness, so the manifest's effect cannot be seen"
        exit 77
    fi
    unaware=$test_tmp/unaware.exe
    # The elements become a comment of the same length: the manifest stays
    # well-formed and the resource its size.
    python3 - "$exe" "$unaware" <<'PY' || fail "no DPI elements to take out of the manifest of $exe"
import re
import sys

data = open(sys.argv[1], "rb").read()
found = list(re.finditer(rb"<windowsSettings>.*?</windowsSettings>", data, re.S))
assert len(found) == 1, "windowsSettings found %d times" % len(found)
m = found[0]
assert b"<dpiAware" in m.group(0)
comment = b"<!--" + b" " * (len(m.group(0)) - 7) + b"-->"
open(sys.argv[2], "wb").write(data[: m.start()] + comment + data[m.end() :])
PY
    wrestool -x --raw --type=24 --name=1 "$unaware" >"$test_tmp/manifest.xml" 2>/dev/null
    ! grep -q '<dpiAware' "$test_tmp/manifest.xml" || fail "the copy's manifest still declares DPI awareness"
    viewer=$test_tmp/viewer
    printf '#!/bin/sh\nexec %q %q framed-144 %q "$@"\n' "$here/wine-viewer.sh" "$session" "$unaware" >"$viewer"
    chmod +x "$viewer"
    status=0
    FLAG_VIEWER_BIN=$viewer bash "$here/../support/gtest-filtered.sh" "$e2e" \
        'Densities/Scaled.OpensAtTheScreensScaleAndDrawsTheSamePicture/Dpi144' \
        --gtest_output=xml:"$test_tmp/unaware.xml" >"$test_tmp/unaware.log" 2>&1 || status=$?
    cat "$test_tmp/unaware.log"
    [ "$status" -ne 0 ] || fail "without its DPI elements the exe passes the 150 % window test: the manifest's effect is not seen"
    # It failed on the window's size or picture, not for want of a window.
    grep -q '<failure' "$test_tmp/unaware.xml" || fail "the 150 % window test did not run on the copy"
    ! grep -q 'noWindow' "$test_tmp/unaware.xml" || fail "the copy opened no window"
    ;;
malformed_option)
    test_start_xvfb
    # GLUT options given without their value. What GLUT says is its own
    # affair; that it says something, and the program nothing, is the
    # program's.
    for option in -display -geometry; do
        started=$(date +%s%N)
        status=0
        timeout 30 "$session/flag-viewer-framed" "$option" >"$test_tmp/out" 2>"$test_tmp/err" || status=$?
        took=$((($(date +%s%N) - started) / 1000000))
        [ "$status" -ne 124 ] || fail "$option: still running after 30 s (a dialog waiting?)"
        [ "$status" -ne 0 ] || fail "$option: ended with status 0"
        [ "$took" -lt 10000 ] || fail "$option: took $took ms to end"
        [ -n "$(tr -d '\r\n' <"$test_tmp/err")" ] || fail "$option: nothing on standard error"
        [ ! -s "$test_tmp/out" ] || fail "$option: wrote to standard output"
        echo "$option: status $status after $took ms: $(tr -d '\r' <"$test_tmp/err")"
    done
    ;;
zip)
    listing=$(cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)
    top=flag-viewer-$version-win64
    [ "$listing" = "$(printf '%s\n' "$top/LICENSE.txt" "$top/THIRD-PARTY-NOTICES.txt" "$top/bin/flag-viewer.exe")" ] ||
        fail "the zip holds: $listing"
    (cd "$test_tmp" && cmake -E tar xf "$zip")
    draws "$test_tmp/flag-viewer-$version-win64/bin/flag-viewer.exe"
    ;;
installer)
    wine_env "$session" framed
    test_start_xvfb
    timeout 120 wine "$installer" /S </dev/null >"$test_tmp/install.log" 2>&1 ||
        fail "the installer failed: $(cat "$test_tmp/install.log")"
    drive=$WINEPREFIX/drive_c
    installed="$drive/Program Files/$name"
    [ -f "$installed/bin/flag-viewer.exe" ] || fail "no $installed/bin/flag-viewer.exe"
    [ -f "$installed/Uninstall.exe" ] || fail "no uninstaller in $installed"
    for file in LICENSE.txt THIRD-PARTY-NOTICES.txt; do
        [ -s "$installed/$file" ] || fail "no $file installed beside the program, in $installed"
    done
    mapfile -t shortcuts < <(find "$drive" -path '*/Start Menu/Programs/*' -name "$name.lnk")
    [ ${#shortcuts[@]} -eq 1 ] || fail "Start-menu shortcuts: ${shortcuts[*]}"
    grep -qa 'flag-viewer\.exe' "${shortcuts[0]}" || fail "the shortcut does not start flag-viewer.exe"

    key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$name"
    reg_values "$key" >"$test_tmp/entry"
    entry() {
        awk -F '\t' -v name="$1" '$1 == name { print $2 }' "$test_tmp/entry"
    }
    [ "$(entry DisplayName)" = "$name" ] || fail "Apps & features: DisplayName is '$(entry DisplayName)'"
    [ "$(entry DisplayVersion)" = "$version" ] || fail "Apps & features: DisplayVersion is '$(entry DisplayVersion)'"
    [ -n "$(entry Publisher)" ] || fail "Apps & features: no Publisher"
    [[ $(entry UninstallString) == *'Uninstall.exe'* ]] || fail "Apps & features: UninstallString is '$(entry UninstallString)'"
    echo "Apps & features: $(tr '\t\n' '= ' <"$test_tmp/entry")"

    draws "$installed/bin/flag-viewer.exe"

    # The uninstaller runs a copy of itself from the temporary folder and
    # returns at once, so what it removes is waited for.
    timeout 60 wine "$installed/Uninstall.exe" /S </dev/null >"$test_tmp/uninstall.log" 2>&1 ||
        fail "the uninstaller failed: $(cat "$test_tmp/uninstall.log")"
    gone() {
        [ ! -e "$installed" ] && [ -z "$(find "$drive" -path '*/Start Menu/Programs/*' -name "$name*")" ]
    }
    test_poll 60 gone || fail "left behind: $(find "$installed" "$drive" -path "*$name*" 2>/dev/null | sort -u)"
    [ -z "$(reg_values "$key")" ] || fail "the Apps & features entry is still there"
    ;;
*)
    fail "unknown check $check"
    ;;
esac
echo "ok: $check"
