# Runs a GoogleTest program given after "--" and fails unless it ran exactly
# FLAG_VIEWER_TEST_COUNT tests (see FilteredTests.cmake). Optional
# FLAG_VIEWER_TEST_TIMEOUT: seconds the program may take, 0 or unset for no
# limit.

if(NOT FLAG_VIEWER_TEST_COUNT MATCHES "^[0-9]+$")
    message(FATAL_ERROR "RunFiltered.cmake: FLAG_VIEWER_TEST_COUNT must be the number of tests to run")
endif()

# The program and its arguments: what follows "--".
set(command)
set(seen_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
    if(seen_separator)
        # An argument's own semicolons are not list separators.
        string(REPLACE ";" "\\;" arg "${CMAKE_ARGV${i}}")
        list(APPEND command "${arg}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
        set(seen_separator TRUE)
    endif()
endforeach()
if(NOT command)
    message(FATAL_ERROR "RunFiltered.cmake: no program after --")
endif()

set(limit)
if(FLAG_VIEWER_TEST_TIMEOUT AND FLAG_VIEWER_TEST_TIMEOUT GREATER 0)
    set(limit TIMEOUT ${FLAG_VIEWER_TEST_TIMEOUT})
endif()
list(GET command 0 program)
execute_process(COMMAND ${command} ${limit} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
# Passed on whole, for --output-on-failure and a SKIP_REGULAR_EXPRESSION.
message(NOTICE "${output}")

if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${program}: failed (${status})")
endif()
# GoogleTest's summary: "[==========] 3 tests from 1 test suite ran."
if(NOT output MATCHES "\\[==========\\] ([0-9]+) tests? from [0-9]+ test suites? ran")
    message(FATAL_ERROR "${program}: no GoogleTest summary of the tests run")
endif()
set(ran ${CMAKE_MATCH_1})
if(NOT ran EQUAL FLAG_VIEWER_TEST_COUNT)
    message(FATAL_ERROR "${program}: ran ${ran} tests, where its filter names ${FLAG_VIEWER_TEST_COUNT}: "
        "a test was renamed or removed, or the filter is wrong")
endif()
