# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the tree it has installed for one
# package, before it archives it, with CPackConfig.cmake's variables: the
# tree's modes are made the same whoever builds it.
#
# CPack itself takes every file's time in its archives from SOURCE_DATE_EPOCH,
# but the modes from the tree, where the directories it creates follow the
# umask.

set(stage ${CPACK_TEMPORARY_DIRECTORY})

# Directories and programs 0755, every other file 0644, as dpkg and unzip
# expect them.
if(CMAKE_HOST_UNIX)
    execute_process(COMMAND chmod -R u=rwX,go=rX ${stage} COMMAND_ERROR_IS_FATAL ANY)
endif()
