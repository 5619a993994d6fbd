# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# What makes flag-viewer a desktop program once installed: the menu entry, the
# icons, the AppStream metainfo and the man page; and CPack's settings for the
# Windows installer and zip, and a zip elsewhere. The Debian package is the
# source package in debian/, which installs this same tree.

set(flag_viewer_data ${PROJECT_SOURCE_DIR}/data)
set(flag_viewer_icon ${flag_viewer_data}/icons/${FLAG_VIEWER_APP_ID}.svg)

# The freedesktop.org files, which Linux and BSD desktops read.
if(UNIX AND NOT APPLE)
    install(FILES ${flag_viewer_data}/${FLAG_VIEWER_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

    configure_file(${flag_viewer_data}/${FLAG_VIEWER_APP_ID}.metainfo.xml.in
        ${PROJECT_BINARY_DIR}/data/${FLAG_VIEWER_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/data/${FLAG_VIEWER_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    install(FILES ${flag_viewer_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

    # The freedesktop icon theme standard asks every application for at least a 48x48
    # PNG, and menus, panels and docks that cannot read SVG look for the size they
    # show. They are made from the SVG at build time, so they never drift from it.
    set(FLAG_VIEWER_ICON_SIZES 16 24 32 48 64 128 256)
    find_program(FLAG_VIEWER_RSVG_CONVERT rsvg-convert)
    if(FLAG_VIEWER_RSVG_CONVERT)
        set(flag_viewer_pngs)
        foreach(size IN LISTS FLAG_VIEWER_ICON_SIZES)
            set(dir ${PROJECT_BINARY_DIR}/data/icons/${size}x${size})
            set(png ${dir}/${FLAG_VIEWER_APP_ID}.png)
            add_custom_command(OUTPUT ${png}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                COMMAND ${FLAG_VIEWER_RSVG_CONVERT} --width ${size} --height ${size} --output ${png}
                    ${flag_viewer_icon}
                DEPENDS ${flag_viewer_icon}
                COMMENT "Icon ${size}x${size}"
                VERBATIM)
            list(APPEND flag_viewer_pngs ${png})
            install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
        endforeach()
        add_custom_target(flag-viewer-icons ALL DEPENDS ${flag_viewer_pngs})
    else()
        message(STATUS "No rsvg-convert (Debian: librsvg2-bin): only the scalable icon is installed")
    endif()
endif()

# Debian compresses manual pages with gzip -9n, which leaves out the name and
# time so that the package is the same from one build to the next.
if(UNIX)
    find_program(FLAG_VIEWER_GZIP gzip)
    set(flag_viewer_man ${PROJECT_SOURCE_DIR}/man/flag-viewer.1)
    if(FLAG_VIEWER_GZIP)
        set(flag_viewer_man_gz ${PROJECT_BINARY_DIR}/man/flag-viewer.1.gz)
        add_custom_command(OUTPUT ${flag_viewer_man_gz}
            COMMAND ${CMAKE_COMMAND} -E copy ${flag_viewer_man} ${PROJECT_BINARY_DIR}/man/flag-viewer.1
            COMMAND ${FLAG_VIEWER_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/flag-viewer.1
            DEPENDS ${flag_viewer_man}
            VERBATIM)
        add_custom_target(flag-viewer-man ALL DEPENDS ${flag_viewer_man_gz})
        install(FILES ${flag_viewer_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    else()
        install(FILES ${flag_viewer_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
endif()

# The package. The homepage and the contact are set beside the project's name.
set(CPACK_PACKAGE_NAME flag-viewer)
set(CPACK_PACKAGE_VENDOR "The flag-viewer authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
elseif(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.cmake)
else()
    set(CPACK_GENERATOR ZIP)
    set(CPACK_STRIP_FILES ON)
endif()
# The staging tree's modes the same whatever the umask (CPack's own setting,
# CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS, leaves the directories it
# creates to the umask). A Windows exe is linked without its symbols already
# (Windows.cmake), and MinGW-w64's strip would stamp it with the time it runs
# at, not SOURCE_DATE_EPOCH as the linker does.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStage.cmake)

include(CPack)
