# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Emscripten's GLUT is one of the compiler's own JavaScript libraries, not a
# file to find: -lglut links it, and <GL/glut.h> is in the compiler's sysroot.
# CMake's FindGLUT looks for a libglut file and finds none (or, through
# pkg-config, the host's), so the web build uses this one instead.
if(NOT TARGET GLUT::GLUT)
    add_library(GLUT::GLUT INTERFACE IMPORTED)
    set_target_properties(GLUT::GLUT PROPERTIES INTERFACE_LINK_LIBRARIES glut)
endif()
set(GLUT_FOUND TRUE)
set(GLUT_LIBRARIES GLUT::GLUT)
