# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Cross-builds the viewer for 64-bit Windows with MinGW-w64's GCC (Debian:
# g++-mingw-w64-x86-64-win32, binutils-mingw-w64-x86-64):
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#       -DCMAKE_FIND_ROOT_PATH=<where a Windows freeglut is installed>
#
# tools/build-windows.sh does this, with a static freeglut it builds first.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The win32 thread model, named explicitly rather than through the
# alternatives: its runtime needs no libwinpthread-1.dll, and nothing in the
# viewer or in freeglut uses C++ threads.
set(flag_viewer_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${flag_viewer_mingw}-gcc-win32)
set(CMAKE_CXX_COMPILER ${flag_viewer_mingw}-g++-win32)
set(CMAKE_RC_COMPILER ${flag_viewer_mingw}-windres)

# GCC's own runtime is not on a Windows machine: link it into the exe, so that
# it imports only Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Headers, libraries and CMake packages come from the MinGW-w64 tree and from
# the roots given with -DCMAKE_FIND_ROOT_PATH (a Windows freeglut), never from
# the host's; programs (rsvg-convert, icotool) are the host's.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${flag_viewer_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The host's pkg-config would describe the host's libraries (its glut.pc is
# Linux freeglut's), so it is kept out.
set(PKG_CONFIG_EXECUTABLE "" CACHE FILEPATH "No pkg-config for the Windows build")
