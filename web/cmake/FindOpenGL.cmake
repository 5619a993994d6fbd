# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Emscripten's OpenGL is WebGL under the compiler's JavaScript libraries
# (-lGL), with its header in the compiler's sysroot. Emscripten's own
# FindOpenGL sets only the old variables and no OpenGL::GL target, which the
# project links, so the web build uses this one instead.
if(NOT TARGET OpenGL::GL)
    add_library(OpenGL::GL INTERFACE IMPORTED)
    set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_LIBRARIES GL)
endif()
set(OPENGL_FOUND TRUE)
set(OpenGL_FOUND TRUE)
set(OPENGL_LIBRARIES OpenGL::GL)
