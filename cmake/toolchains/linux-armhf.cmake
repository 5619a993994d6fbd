# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Cross-builds the viewer for 32-bit Arm Linux, Debian's armhf: ARMv7 with
# hardware floating point (Raspberry Pi 2 and later running a 32-bit system),
# with Debian's cross toolchain and armhf libraries installed beside the build
# machine's (Debian: crossbuild-essential-armhf, libglut-dev:armhf):
#
#   cmake -S . -B build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-armhf.cmake
#
# tools/build-arm.sh does this in a Debian system of its own.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(flag_viewer_triplet arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
