# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the tree it has installed for one
# package, before it archives it, with CPackConfig.cmake's variables: the
# tree's modes are made the same whoever builds it, and the .deb gets its
# changelog.
#
# CPack itself takes every file's time in its archives from SOURCE_DATE_EPOCH,
# but the modes from the tree, where the directories it creates follow the
# umask.

set(stage ${CPACK_TEMPORARY_DIRECTORY})

# Debian's changelog, which a package with a Debian revision carries in its
# doc folder (lintian: no-changelog). One entry, for this version, dated from
# SOURCE_DATE_EPOCH when it is set (string(TIMESTAMP) reads it) and in the
# C locale's names whatever the builder's.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(doc ${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME})
    string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    file(MAKE_DIRECTORY ${doc})
    file(WRITE ${doc}/changelog.Debian
        "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium\n"
        "\n"
        "  * ${CPACK_PACKAGE_NAME} ${CPACK_PACKAGE_VERSION}, packaged by CPack from the project's source.\n"
        "\n"
        " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
    # As dh_compress does it: -n leaves out the name and time.
    execute_process(COMMAND gzip -9nf ${doc}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
endif()

# Directories and programs 0755, every other file 0644, as dpkg and unzip
# expect them.
if(CMAKE_HOST_UNIX)
    execute_process(COMMAND chmod -R u=rwX,go=rX ${stage} COMMAND_ERROR_IS_FATAL ANY)
endif()
