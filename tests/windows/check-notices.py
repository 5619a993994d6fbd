#!/usr/bin/env python3
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

"""The licence and notices that a Windows artifact holds, read from the
artifact itself:

  check-notices.py zip|installer ARTIFACT LICENSE SOURCE_DIR

Unpacked (the zip by Python, the NSIS installer by 7-Zip, no Wine needed),
the artifact must hold the project's LICENSE as LICENSE.txt, and a
THIRD-PARTY-NOTICES.txt with the notices of every other project's code that
its flag-viewer.exe shows signs of; the installer must also show LICENSE on
its licence page, whose text NSIS keeps in its compressed header. The signs
are read from the exe's bytes, on their own, so that a part linked in whose
notice was left out fails here whatever the build thought it linked.
"""

import lzma
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

# GCC's run-time libraries' notice: the exception, and the GPL-3 it is an
# exception to.
GCC_RUNTIME = ["GCC RUNTIME LIBRARY EXCEPTION", "Version 3.1, 31 March 2009",
               "GNU GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007", "TERMS AND CONDITIONS"]

# What links another project's code into the exe: its name, a sign of it in
# the exe's bytes, and what its notice says.
PARTS = [
    ("freeglut", rb"FREEGLUT\0", ["Freeglut Copyright", "Copyright (c) 1999-2000 Pawel W. Olszta",
                                  "PAWEL W. OLSZTA BE LIABLE"]),
    # freeglut parses -geometry with its copy of X's XParseGeometry.
    ("freeglut's XParseGeometry, from X", rb"-geometry\0", ["Copyright 1985, 1986, 1987,1998  The Open Group",
                                                           "THE OPEN GROUP BE LIABLE"]),
    ("MinGW-w64's run-time", rb"Mingw-w64 runtime failure:", ["Upstream-Name: mingw-w64",
                                                             "Redistributions in binary form must reproduce the accompanying"]),
    # GCC links libgcc into every program it makes, as a DLL or, when the exe
    # imports none, statically.
    ("libgcc", rb"GCC: \(GNU\) ", GCC_RUNTIME),
    ("libssp", rb"\*\*\* stack smashing detected \*\*\*", GCC_RUNTIME),
    ("libstdc++", rb"St9exception\0|N10__cxxabiv1|basic_string::", GCC_RUNTIME),
    # Its threads' debugging messages, and its assertions' file names.
    ("winpthreads", rb"%p not found\?!\?!| once %p is %d|winpthreads/src/", ["mingw-w64-libraries/winpthreads/*"]),
]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def nsis_header(installer):
    """The NSIS installer's header, LZMA-compressed after its first header
    ("NullsoftInst"), as makensis wrote it without solid compression."""
    data = open(installer, "rb").read()
    at = data.find(b"\xef\xbe\xad\xdeNullsoftInst")
    if at < 4:
        fail(f"{installer} is no NSIS installer")
    first = at - 4
    length, = struct.unpack_from("<I", data, first + 20)
    size, = struct.unpack_from("<I", data, first + 28)
    if not size & 0x80000000:
        fail("the installer's header is not compressed as makensis's LZMA compresses it")
    block = data[first + 32:first + 32 + (size & 0x7FFFFFFF)]
    # The stream's five bytes of properties, and a length left unknown.
    header = lzma.LZMADecompressor(format=lzma.FORMAT_ALONE).decompress(block[:5] + b"\xff" * 8 + block[5:],
                                                                       max_length=length)
    if len(header) != length:
        fail(f"the installer's header unpacked to {len(header)} bytes, not {length}")
    return header


def unpack(kind, artifact, into):
    """The folder that the artifact's files unpack into."""
    if kind == "zip":
        with zipfile.ZipFile(artifact) as z:
            z.extractall(into)
        tops = os.listdir(into)
        if len(tops) != 1:
            fail(f"the zip holds {tops}, not one folder")
        return os.path.join(into, tops[0])
    seven = shutil.which("7z") or shutil.which("7zz")
    if not seven:
        fail("no 7z or 7zz to unpack the installer with (Debian: p7zip-full, or 7zip)")
    subprocess.run([seven, "x", "-y", "-o" + into, artifact], check=True, stdout=subprocess.DEVNULL)
    return into


def main():
    kind, artifact, licence, source_dir = sys.argv[1:5]
    project_licence = open(licence, "rb").read()
    with tempfile.TemporaryDirectory() as tmp:
        root = unpack(kind, artifact, tmp)
        exe = os.path.join(root, "bin", "flag-viewer.exe")
        for name in ("bin/flag-viewer.exe", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"):
            if not os.path.isfile(os.path.join(root, name)):
                fail(f"the {kind} holds no {name}: it holds {sorted(os.listdir(root))}")
        if open(os.path.join(root, "LICENSE.txt"), "rb").read() != project_licence:
            fail(f"the {kind}'s LICENSE.txt is not the project's LICENSE")
        notices = open(os.path.join(root, "THIRD-PARTY-NOTICES.txt"), encoding="utf-8").read()
        program = open(exe, "rb").read()

    found, missing = [], []
    for name, sign, says in PARTS:
        if name == "libgcc" and re.search(rb"libgcc_s_[a-z0-9]+-1\.dll", program, re.I):
            continue  # imported as a DLL, not linked in
        if re.search(sign, program):
            found.append(name)
            lacking = [phrase for phrase in says if phrase not in notices]
            if lacking:
                missing.append(f"{name} (its notice would say: {'; '.join(lacking)})")
    if missing:
        fail(f"flag-viewer.exe in the {kind} holds {', '.join(found)}, but THIRD-PARTY-NOTICES.txt has no notice for "
             + ", ".join(missing))
    if os.path.abspath(source_dir) in notices:
        fail("THIRD-PARTY-NOTICES.txt names the build's own folders, which differ from one build to the next")

    if kind == "installer":
        header = nsis_header(artifact)
        text = project_licence.decode("utf-8")
        if not any(t.encode("utf-16-le") in header for t in (text, text.replace("\n", "\r\n"))):
            fail("the installer's licence page does not show LICENSE (its text is not in the installer's header)")
        print("the licence page shows LICENSE")
    print(f"flag-viewer.exe in the {kind} holds {', '.join(found)}: THIRD-PARTY-NOTICES.txt has the notice of each, "
          "and LICENSE.txt is the project's")


if __name__ == "__main__":
    main()
