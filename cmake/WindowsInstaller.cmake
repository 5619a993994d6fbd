# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# CPack's settings for Windows: an NSIS installer (makensis; Debian: nsis) and
# a portable zip of the same files, flag-viewer-<version>-win64.exe and .zip.
# The installer puts the viewer under Program Files, adds a Start-menu
# shortcut and an uninstaller, registers the program in Apps & features with
# its name, version and publisher, and runs silently with /S. Included by
# Packaging.cmake, which has set the package's name, vendor and version.

set(CPACK_GENERATOR NSIS ZIP)

set(CPACK_PACKAGE_INSTALL_DIRECTORY "${FLAG_VIEWER_DISPLAY_NAME}")
# One entry in Apps & features whatever the version, so that an installer of
# a newer one installs over it.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${FLAG_VIEWER_DISPLAY_NAME}")
set(CPACK_NSIS_DISPLAY_NAME "${FLAG_VIEWER_DISPLAY_NAME}")
set(CPACK_NSIS_PACKAGE_NAME "${FLAG_VIEWER_DISPLAY_NAME}")
# A 64-bit program: not under "Program Files (x86)", where the 32-bit NSIS
# installer would otherwise put it.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_URL_INFO_ABOUT "${CPACK_PACKAGE_HOMEPAGE_URL}")
set(CPACK_NSIS_CONTACT "${CPACK_PACKAGE_CONTACT}")
# The licence page shows the program's own licence (CPack's default would be
# CMake's); the notices of what is linked into it are installed beside it.
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)

# The Start-menu shortcut runs bin\flag-viewer.exe and shows its own icon.
set(CPACK_PACKAGE_EXECUTABLES flag-viewer "${FLAG_VIEWER_DISPLAY_NAME}")
# (Written into CPackConfig.cmake, where the backslash is read once more.)
set(CPACK_NSIS_INSTALLED_ICON_NAME "${CMAKE_INSTALL_BINDIR}\\\\flag-viewer.exe")
if(flag_viewer_ico)
    set(CPACK_NSIS_MUI_ICON "${flag_viewer_ico}")
    set(CPACK_NSIS_MUI_UNIICON "${flag_viewer_ico}")
endif()

# A 64-bit installer for a 64-bit program: it needs no 32-bit Windows layer
# (WoW64) to run, and sees the 64-bit registry and Program Files.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")

# The installer keeps no file's time, so that it is the same from one build
# to the next: NSIS would store each file's own (makensis reads no
# SOURCE_DATE_EPOCH), and CPack writes one of them, its page's
# NSIS.InstallOptions.ini, at the time it runs. Installed files get the time
# of the install instead.
string(APPEND CPACK_NSIS_DEFINES "\nSetDateSave off")
