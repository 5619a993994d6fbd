# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# -DFLAG_VIEWER_SANITIZE=ON builds the viewer and its core library with
# AddressSanitizer and UndefinedBehaviorSanitizer (flag_viewer_sanitize on each
# of them), and runs every test, and the viewer each end-to-end test starts,
# with the run-time settings below. The tests' own code stays uninstrumented:
# it is not what is under test, and its geometric account of the picture runs
# several times slower instrumented.
option(FLAG_VIEWER_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(FLAG_VIEWER_SANITIZE AND NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "FLAG_VIEWER_SANITIZE needs GCC or Clang")
endif()

# Instruments one target when FLAG_VIEWER_SANITIZE is on. -g and frame
# pointers give whole stacks in the reports; no recovery makes the first
# undefined behaviour fatal, like an ASan error. The link option is public, so
# that whatever links an instrumented library (the viewer, the unit tests, the
# in-process render test) gets the sanitizers' run-time too.
function(flag_viewer_sanitize target)
    if(NOT FLAG_VIEWER_SANITIZE)
        return()
    endif()
    target_compile_options(${target} PRIVATE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
endfunction()

if(NOT FLAG_VIEWER_SANITIZE)
    return()
endif()

# Any report ends the process with status 99, which nothing else in the viewer
# or in GLUT uses, and is written to standard error: ASan's and LSan's contain
# "Sanitizer", UBSan's "runtime error:" (GCC's runtime prints no summary line).
# End-to-end tests therefore fail on a report by checking the viewer's exit
# status and its standard error (fvtest::sanitizerReport).
#
# Leak detection is off. The viewer allocates nothing itself; the only leaks
# LeakSanitizer finds are the Mesa DRI driver's (swrast_dri.so), which is
# unloaded when the display is closed at exit, so its allocations are reported
# from "<unknown module>" with no frame a suppression could match, and the
# driver's stacks cannot be walked any further (it has no frame pointers, and
# the slow unwinder deadlocks in llvmpipe's JIT-registered frames).
set(FLAG_VIEWER_ASAN_OPTIONS
    "detect_leaks=0:halt_on_error=1:abort_on_error=0:exitcode=99:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1")
set(FLAG_VIEWER_UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1:exitcode=99")

# CTest reads this before it runs any test of a directory; the environment it
# sets is inherited by every test and by every program a test starts, including
# the tests gtest_discover_tests() finds only when CTest runs.
set(_flag_viewer_sanitizer_script ${PROJECT_BINARY_DIR}/sanitizer_environment.cmake)
file(WRITE ${_flag_viewer_sanitizer_script}
    "set(ENV{ASAN_OPTIONS} \"${FLAG_VIEWER_ASAN_OPTIONS}\")\n"
    "set(ENV{UBSAN_OPTIONS} \"${FLAG_VIEWER_UBSAN_OPTIONS}\")\n")

# Every directory, so that ctest --test-dir on any part of the tree has them.
function(_flag_viewer_sanitizer_environment dir)
    set_property(DIRECTORY ${dir} APPEND PROPERTY TEST_INCLUDE_FILES ${_flag_viewer_sanitizer_script})
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _flag_viewer_sanitizer_environment(${sub})
    endforeach()
endfunction()
# Deferred to the end of the top directory, when all the others exist.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
    CALL _flag_viewer_sanitizer_environment ${PROJECT_SOURCE_DIR})
