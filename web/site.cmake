# Completes a web page's site once emscripten has written its page, script and
# module: copies the page's own files beside them and writes the service
# worker, versioned by everything it keeps, so that any change to any file
# makes a new worker.
#
#   cmake -DSITE=DIR -DSOURCES=FILE;... -DWORKER=sw.js.in -P site.cmake
#
# SOURCES are copied into SITE first (scripts and styles lean, lean.cmake); the worker keeps the page (as ./ and
# index.html), emscripten's files and every source copied.

include(${CMAKE_CURRENT_LIST_DIR}/lean.cmake)
foreach(source IN LISTS SOURCES)
    get_filename_component(name ${source} NAME)
    if(name MATCHES "\\.(js|css)$")
        flag_viewer_lean(${source} ${SITE}/${name})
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
flag_viewer_lean(${SITE}/sw.js.full ${SITE}/sw.js)
file(REMOVE ${SITE}/sw.js.full)
