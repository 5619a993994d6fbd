# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# npm's packages for the build, exactly as a folder's package-lock.json has
# them, installed with `npm ci` into the build tree.
#
#   flag_viewer_npm_packages(TARGET SOURCE DIR WHAT [ALL] [ENVIRONMENT VAR=VALUE...])
#
# TARGET installs SOURCE's locked packages into DIR/node_modules, saying
# "npm ci: WHAT"; ALL builds it by default; ENVIRONMENT is set for npm.

find_program(FLAG_VIEWER_NPM npm REQUIRED)

function(flag_viewer_npm_packages target source dir what)
    cmake_parse_arguments(PARSE_ARGV 4 arg "ALL" "" "ENVIRONMENT")
    set(all)
    if(arg_ALL)
        set(all ALL)
    endif()
    add_custom_command(OUTPUT ${dir}/node_modules/.package-lock.json
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${CMAKE_COMMAND} -E copy ${source}/package.json ${source}/package-lock.json ${dir}
        COMMAND ${CMAKE_COMMAND} -E env ${arg_ENVIRONMENT}
            ${FLAG_VIEWER_NPM} ci --prefix ${dir} --no-audit --no-fund --loglevel=error
        DEPENDS ${source}/package.json ${source}/package-lock.json
        COMMENT "npm ci: ${what}"
        VERBATIM)
    add_custom_target(${target} ${all} DEPENDS ${dir}/node_modules/.package-lock.json)
endfunction()
