# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Cross-builds the viewer for 64-bit Arm Linux (Debian arm64: Raspberry Pi 3
# and later running a 64-bit system, Arm laptops) with Debian's cross
# toolchain and arm64 libraries installed beside the build machine's
# (Debian: crossbuild-essential-arm64, libglut-dev:arm64):
#
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-arm64.cmake
#
# tools/build-arm.sh does this in a Debian system of its own.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(flag_viewer_triplet aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
