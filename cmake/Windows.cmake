# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# What flag-viewer.exe needs that a Linux build does not: a GUI-subsystem exe
# with its icon and version information as resources, and the link a static
# freeglut asks for. The same src/ builds unchanged. Included for Windows
# builds (MinGW-w64 or MSVC) once the flag-viewer target exists.

# The name Windows shows: in the version information, the Start menu and
# Apps & features.
set(FLAG_VIEWER_DISPLAY_NAME "Flag Viewer")

# A static freeglut (MinGW's libglut.a, as tools/build-windows.sh builds it,
# not the import library libglut.dll.a of a DLL) must be told so: without
# FREEGLUT_STATIC its header declares every function as a DLL import. It also
# needs the Windows libraries it calls, which FindGLUT does not name.
set(flag_viewer_static_glut OFF)
if(GLUT_glut_LIBRARY MATCHES "[.]a$" AND NOT GLUT_glut_LIBRARY MATCHES "[.]dll[.]a$")
    set(flag_viewer_static_glut ON)
    set_property(TARGET GLUT::GLUT APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS FREEGLUT_STATIC)
    set_property(TARGET GLUT::GLUT APPEND PROPERTY INTERFACE_LINK_LIBRARIES OpenGL::GL gdi32 winmm)
endif()

# A GUI program: no console window opens behind it when it is started from
# Explorer or the Start menu. MSVC would then look for WinMain; the viewer's
# entry point is main(). (MinGW's start-up code calls main() either way.)
set_target_properties(flag-viewer PROPERTIES WIN32_EXECUTABLE ON)
if(MSVC)
    target_link_options(flag-viewer PRIVATE /ENTRY:mainCRTStartup)
endif()
# A release exe carries no symbol table: Windows debuggers read PDB files, not
# MinGW's symbols.
if(MINGW)
    target_link_options(flag-viewer PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
endif()

# The exe's licence, and the notices of the other software linked into it:
# the linker's map says what it took in, and tools/notices.py copies each
# part's notices from where its Debian package, or the source of a static
# GLUT built here, keeps them.
set(FLAG_VIEWER_GLUT_NAME "" CACHE STRING "The name and version of the static GLUT linked in, for its notices")
set(FLAG_VIEWER_GLUT_NOTICE "" CACHE FILEPATH "The copyright and permission notice of the static GLUT's source")
set(FLAG_VIEWER_GLUT_BUILD "" CACHE PATH "The static GLUT's build, whose compile_commands.json names its sources")
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
if(MINGW)
    find_program(FLAG_VIEWER_PYTHON python3 REQUIRED)
    set(flag_viewer_map ${PROJECT_BINARY_DIR}/flag-viewer.map)
    set(flag_viewer_notices ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
    target_link_options(flag-viewer PRIVATE LINKER:-Map=${flag_viewer_map})
    set(flag_viewer_notices_bundled)
    if(flag_viewer_static_glut AND NOT FLAG_VIEWER_GLUT_NOTICE)
        message(FATAL_ERROR "A static GLUT is linked into the exe (${GLUT_glut_LIBRARY}): name its source's notice "
            "with -DFLAG_VIEWER_GLUT_NOTICE, its build with -DFLAG_VIEWER_GLUT_BUILD (tools/build-windows.sh does)")
    elseif(flag_viewer_static_glut)
        get_filename_component(glut_root ${GLUT_glut_LIBRARY} DIRECTORY)
        get_filename_component(glut_root ${glut_root} DIRECTORY)
        set(flag_viewer_notices_bundled --bundled ${FLAG_VIEWER_GLUT_NAME} ${glut_root} ${FLAG_VIEWER_GLUT_NOTICE}
            ${FLAG_VIEWER_GLUT_BUILD}/compile_commands.json)
    endif()
    add_custom_command(OUTPUT ${flag_viewer_notices}
        COMMAND ${FLAG_VIEWER_PYTHON} ${PROJECT_SOURCE_DIR}/tools/notices.py windows --map ${flag_viewer_map}
            --link-dir ${PROJECT_BINARY_DIR} ${flag_viewer_notices_bundled} --out ${flag_viewer_notices}
        DEPENDS flag-viewer ${PROJECT_SOURCE_DIR}/tools/notices.py
        COMMENT "The notices of what flag-viewer.exe links"
        VERBATIM)
    add_custom_target(flag-viewer-notices ALL DEPENDS ${flag_viewer_notices})
    install(FILES ${flag_viewer_notices} DESTINATION .)
endif()

# The icon, made at build time from the same SVG as the desktop icons so that
# it never drifts from it. The .ico holds the sizes Explorer, the taskbar and
# the Start menu ask for; 256 is kept as PNG, as Windows expects of that size.
enable_language(RC)
find_program(FLAG_VIEWER_RSVG_CONVERT rsvg-convert)
find_program(FLAG_VIEWER_ICOTOOL icotool)
set(flag_viewer_ico)
if(FLAG_VIEWER_RSVG_CONVERT AND FLAG_VIEWER_ICOTOOL)
    set(icon_dir ${PROJECT_BINARY_DIR}/data/windows)
    set(flag_viewer_ico ${icon_dir}/flag-viewer.ico)
    set(icon_pngs)
    set(icon_args)
    foreach(size 16 24 32 48 64 256)
        set(png ${icon_dir}/icon-${size}.png)
        list(APPEND icon_pngs ${png})
        if(size EQUAL 256)
            list(APPEND icon_args --raw=${png})
        else()
            list(APPEND icon_args ${png})
        endif()
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
            COMMAND ${FLAG_VIEWER_RSVG_CONVERT} --width ${size} --height ${size} --output ${png}
                ${PROJECT_SOURCE_DIR}/data/icons/${FLAG_VIEWER_APP_ID}.svg
            DEPENDS ${PROJECT_SOURCE_DIR}/data/icons/${FLAG_VIEWER_APP_ID}.svg
            VERBATIM)
    endforeach()
    add_custom_command(OUTPUT ${flag_viewer_ico}
        COMMAND ${FLAG_VIEWER_ICOTOOL} --create --output ${flag_viewer_ico} ${icon_args}
        DEPENDS ${icon_pngs}
        COMMENT "Windows icon"
        VERBATIM)
    add_custom_target(flag-viewer-ico DEPENDS ${flag_viewer_ico})
    add_dependencies(flag-viewer flag-viewer-ico)
else()
    message(WARNING "No rsvg-convert (Debian: librsvg2-bin) or icotool (icoutils): flag-viewer.exe gets no icon")
endif()

# The application manifest: the Windows versions the viewer supports, and its
# awareness of each monitor's DPI. MSVC's linker embeds a manifest given as a
# source; MinGW's has it from the resource script.
set(flag_viewer_manifest ${PROJECT_SOURCE_DIR}/data/windows/flag-viewer.exe.manifest)
set(flag_viewer_rc_definitions)
set(flag_viewer_rc_depends)
if(MSVC)
    target_sources(flag-viewer PRIVATE ${flag_viewer_manifest})
else()
    list(APPEND flag_viewer_rc_definitions FLAG_VIEWER_RC_MANIFEST)
    list(APPEND flag_viewer_rc_depends ${flag_viewer_manifest})
endif()
if(flag_viewer_ico)
    list(APPEND flag_viewer_rc_definitions FLAG_VIEWER_HAS_ICON)
    list(APPEND flag_viewer_rc_depends ${flag_viewer_ico})
endif()

set(flag_viewer_rc ${PROJECT_BINARY_DIR}/data/windows/flag-viewer.rc)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/flag-viewer.rc.in ${flag_viewer_rc} @ONLY)
target_sources(flag-viewer PRIVATE ${flag_viewer_rc})
set_source_files_properties(${flag_viewer_rc} PROPERTIES
    COMPILE_DEFINITIONS "${flag_viewer_rc_definitions}" OBJECT_DEPENDS "${flag_viewer_rc_depends}")
