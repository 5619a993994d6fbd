# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# The hardening a Debian package gets from dpkg-buildflags: position-independent
# executables, the stack protector, _FORTIFY_SOURCE, and full RELRO with
# immediate binding. It is part of every build, not only the packaged one, so
# that what the tests run is what users get.
#
# A Windows exe made by MinGW-w64 gets the stack protector and _FORTIFY_SOURCE
# too, with their run-time support (MinGW's libssp) linked in rather than
# shipped as a DLL. Address-space randomisation (including high entropy) and
# no-execute data are the linker's defaults there; RELRO and BIND_NOW are ELF's
# and have no counterpart.

option(FLAG_VIEWER_HARDENING "Build with PIE, stack protector, _FORTIFY_SOURCE and full RELRO" ON)

set(flag_viewer_hardening_flags)
if(FLAG_VIEWER_HARDENING AND NOT MSVC)
    # Newer Debian releases add these as well, and hardening-check asks for
    # control-flow protection: -fcf-protection on x86, -mbranch-protection on
    # Arm (clang merely warns about the other one's, which -Werror turns into
    # an error, so each is tried only on its own processors).
    set(flag_viewer_flags_to_try -fstack-clash-protection)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
        list(APPEND flag_viewer_flags_to_try -fcf-protection)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
        list(APPEND flag_viewer_flags_to_try -mbranch-protection=standard)
    endif()
    include(CheckCXXCompilerFlag)
    set(CMAKE_REQUIRED_FLAGS -Werror)
    foreach(flag IN LISTS flag_viewer_flags_to_try)
        string(MAKE_C_IDENTIFIER "FLAG_VIEWER_HAS${flag}" have)
        check_cxx_compiler_flag(${flag} ${have})
        if(${have})
            list(APPEND flag_viewer_hardening_flags ${flag})
        endif()
    endforeach()
    unset(CMAKE_REQUIRED_FLAGS)

    # Without this CMake compiles position-independent code but links it
    # without -pie. (Windows exes are relocatable anyway.)
    if(NOT WIN32)
        include(CheckPIESupported)
        check_pie_supported(OUTPUT_VARIABLE flag_viewer_pie_output LANGUAGES CXX)
        if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
            message(WARNING "No position-independent executables with this toolchain:\n${flag_viewer_pie_output}")
        endif()
    endif()
endif()

# Hardening for one of the project's own targets.
function(flag_viewer_hardening target)
    if(NOT FLAG_VIEWER_HARDENING OR MSVC)
        return()
    endif()
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # glibc's checks need the optimiser (and warn without it), so Debug
    # builds go without them. The -U first: a toolchain or CXXFLAGS that
    # already define _FORTIFY_SOURCE would otherwise make a redefinition
    # warning, an error under -Werror.
    # -all rather than Debian's -strong: the program has no function that
    # -strong would guard (no local arrays), so its binary would carry no
    # canary at all and nothing would show that the protector is on. Guarding
    # every function costs a few instructions a call.
    target_compile_options(${target} PRIVATE
        -fstack-protector-all
        ${flag_viewer_hardening_flags}
        -Werror=format-security
        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
    if(MINGW)
        # Static libraries carry it on to the exe that links them.
        target_link_libraries(${target} PRIVATE -l:libssp.a)
    elseif(NOT APPLE)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
            target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
        endif()
    endif()
endfunction()
