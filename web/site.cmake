# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Completes a web page's site once emscripten has written its page, script and
# module: copies the page's own files beside them and writes the service
# worker, versioned by everything it keeps, so that any change to any file
# makes a new worker.
#
#   cmake -DSITE=DIR -DSOURCES=FILE;... -DWORKER=sw.js.in -DMINIFY=COMMAND;... -P site.cmake
#
# SOURCES are copied into SITE first, scripts and styles minified by MINIFY
# (minify/minify.js, given IN and OUT); the worker keeps the page (as ./ and
# index.html), emscripten's files and every source copied.

function(minify in out)
    execute_process(COMMAND ${MINIFY} ${in} ${out} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

foreach(source IN LISTS SOURCES)
    get_filename_component(name ${source} NAME)
    if(name MATCHES "\\.(js|css)$")
        minify(${source} ${SITE}/${name})
    else()
        file(COPY ${source} DESTINATION ${SITE})
    endif()
endforeach()

set(kept index.html index.js index.wasm)
foreach(source IN LISTS SOURCES)
    get_filename_component(name ${source} NAME)
    list(APPEND kept ${name})
endforeach()

set(digests)
set(quoted "'./'")
foreach(name IN LISTS kept)
    file(SHA256 ${SITE}/${name} digest)
    string(APPEND digests "${name} ${digest}\n")
    string(APPEND quoted ", '${name}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 FLAG_VIEWER_WEB_VERSION)
set(FLAG_VIEWER_WEB_FILES ${quoted})
configure_file(${WORKER} ${SITE}/sw.js.full @ONLY)
minify(${SITE}/sw.js.full ${SITE}/sw.js)
file(REMOVE ${SITE}/sw.js.full)
