include_guard(GLOBAL)

# A GoogleTest program run with a filter, as one CTest test, that fails unless
# the filter selected exactly as many tests as it is meant to name. GoogleTest
# itself exits 0 when a filter matches nothing ("0 tests ran"), so a renamed
# or removed test would otherwise pass silently.
#
#   flag_viewer_gtest_filtered(NAME <ctest name> COMMAND <target or program>
#       FILTER <gtest filter> COUNT <number of tests it names>
#       [ARGS <more arguments>...] [PROPERTIES <test properties>...])
#
# COMMAND may be a target's name, as with add_test. The test fails when the
# program fails, when it prints no GoogleTest summary (it crashed, or is not a
# GoogleTest program), or when the summary's count of tests run is not COUNT.
# A test that skips itself (GTEST_SKIP) counts as run; give the test a
# SKIP_REGULAR_EXPRESSION in PROPERTIES to have CTest report it as skipped:
# the program's output is passed through. PROPERTIES go to
# set_tests_properties; a TIMEOUT there also bounds the program itself, so
# that it does not outlive the test.
#
# Outside CTest (a shell script), the same check runs as
#   cmake -DFLAG_VIEWER_TEST_COUNT=<n> -P <this folder>/RunFiltered.cmake -- <program> <arguments>...
# with --gtest_filter among the arguments.

set(FLAG_VIEWER_RUN_FILTERED ${CMAKE_CURRENT_LIST_DIR}/RunFiltered.cmake)

function(flag_viewer_gtest_filtered)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;COMMAND;FILTER;COUNT" "ARGS;PROPERTIES")
    foreach(required NAME COMMAND FILTER COUNT)
        if(NOT DEFINED arg_${required} OR arg_${required} STREQUAL "")
            message(FATAL_ERROR "flag_viewer_gtest_filtered: ${required} is required")
        endif()
    endforeach()
    if(NOT arg_COUNT MATCHES "^[1-9][0-9]*$")
        message(FATAL_ERROR "flag_viewer_gtest_filtered(${arg_NAME}): COUNT must be a positive number")
    endif()
    set(program ${arg_COMMAND})
    if(TARGET ${arg_COMMAND})
        set(program $<TARGET_FILE:${arg_COMMAND}>)
    endif()
    # The program's own time limit: a little under the test's, so that it is
    # ended, and said to be, before CTest ends the wrapper alone.
    set(limit 0)
    list(FIND arg_PROPERTIES TIMEOUT at)
    if(at GREATER -1)
        math(EXPR at "${at} + 1")
        list(GET arg_PROPERTIES ${at} timeout)
        math(EXPR limit "${timeout} - 5")
    endif()
    add_test(NAME ${arg_NAME}
        COMMAND ${CMAKE_COMMAND} -DFLAG_VIEWER_TEST_COUNT=${arg_COUNT} -DFLAG_VIEWER_TEST_TIMEOUT=${limit}
            -P ${FLAG_VIEWER_RUN_FILTERED} -- ${program} --gtest_filter=${arg_FILTER} ${arg_ARGS})
    if(arg_PROPERTIES)
        set_tests_properties(${arg_NAME} PROPERTIES ${arg_PROPERTIES})
    endif()
endfunction()
