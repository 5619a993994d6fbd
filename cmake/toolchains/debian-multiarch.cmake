# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# What every cross-build to another Debian architecture shares, included by
# its toolchain file once that has set flag_viewer_triplet (the GNU triplet,
# aarch64-linux-gnu say). The target's libraries are installed beside the
# build machine's (Debian's multiarch): headers in /usr/include and
# /usr/include/<triplet>, libraries in /usr/lib/<triplet>.

set(CMAKE_C_COMPILER ${flag_viewer_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${flag_viewer_triplet}-g++)
# find_library looks in lib/<triplet> before lib, so the target's libraries
# are found and the build machine's never are.
set(CMAKE_LIBRARY_ARCHITECTURE ${flag_viewer_triplet})

# pkg-config for the target's .pc files if there is one; the build machine's
# would describe the build machine's libraries.
find_program(flag_viewer_cross_pkg_config ${flag_viewer_triplet}-pkg-config)
set(PKG_CONFIG_EXECUTABLE "${flag_viewer_cross_pkg_config}" CACHE FILEPATH "pkg-config for ${flag_viewer_triplet}")
