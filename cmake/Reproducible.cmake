# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# What keeps a build's bytes from depending on where it was made: the objects
# of the builds that are shipped (Release, MinSizeRel) name their sources by
# their path in the project, src/main.cpp, and the folder they were compiled
# in as ".", in debug information and in __FILE__ alike, whatever the
# checkout's and the build's paths. (Where the build is inside the checkout,
# both maps match it; GCC and clang take the last.) The builds for debugging
# keep full paths, by which debuggers and sanitizers find the sources.
#
# Time stamps come from SOURCE_DATE_EPOCH, which ./build.sh release sets: GCC
# and clang take __DATE__ and __TIME__ from it, MinGW-w64's linker the exe's
# PE time stamp, and CPack the time of each file in its archives.

if(NOT MSVC)
    set(flag_viewer_prefix_maps -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
    add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CONFIG:Release,MinSizeRel>>:${flag_viewer_prefix_maps}>")
endif()
