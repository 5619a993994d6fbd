# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# The release's Arm packages on this machine: each unpacked, checked as the
# native package is, and its viewer driven by the window and controls tests,
# run by qemu-user with its own architecture's libraries and Mesa (llvmpipe).
# Labelled arm64 and armhf. tests/arm/run.sh builds and runs them in the Arm
# packages' own Debian system, which has those libraries beside its own.
# Included by tests/CMakeLists.txt, where the test executables are made, so
# that their tests can be discovered here too.

get_filename_component(arm_debs ${FLAG_VIEWER_ARM_DEB_DIR} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
set(FLAG_VIEWER_ARM_ARCHITECTURES arm64 armhf CACHE STRING "The Debian architectures of the Arm packages to test")
# Measured with all of them running at once on 13 cores: the window up and
# drawn in some 2.7 s under emulation, against 0.3 s natively, and a drag
# followed to its end in 3.5 s, against 0.7 s. Six times every wait leaves
# room for a machine slower than that.
set(FLAG_VIEWER_ARM_TIME_SCALE 6 CACHE STRING "How many times as long the tests wait for an emulated viewer")

# The packages' version, as debian/changelog's newest entry gives it.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog arm_changelog_top LIMIT_COUNT 1)
string(REGEX REPLACE "^[^ ]+ \\(([^)]+)\\).*" "\\1" arm_deb_version "${arm_changelog_top}")

foreach(arch IN LISTS FLAG_VIEWER_ARM_ARCHITECTURES)
    # The architecture's processor, as qemu-user names its emulators
    # (aarch64, arm), and its GNU triplet, as dpkg names them. (dpkg-architecture
    # warns that the build machine's compiler is not of that architecture.)
    foreach(variable CPU TYPE)
        execute_process(COMMAND dpkg-architecture --host-arch ${arch} --query DEB_HOST_GNU_${variable}
            OUTPUT_VARIABLE arm_${variable} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
            RESULT_VARIABLE status)
        if(NOT status EQUAL 0 OR NOT arm_${variable})
            message(FATAL_ERROR "dpkg-architecture (Debian: dpkg-dev) knows no architecture ${arch}")
        endif()
    endforeach()
    find_program(FLAG_VIEWER_QEMU_${arch} qemu-${arm_CPU}-static REQUIRED)
    # The least processor Debian builds the architecture for (tools/deps.sh).
    execute_process(COMMAND bash -c ". tools/deps.sh && flag_viewer_arm_qemu_cpu ${arch}"
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE arm_baseline OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT arm_baseline)
        message(FATAL_ERROR "tools/deps.sh names no processor for ${arch}")
    endif()

    # The package, unpacked as dpkg would lay it out.
    set(deb ${arm_debs}/flag-viewer_${arm_deb_version}_${arch}.deb)
    set(root ${CMAKE_CURRENT_BINARY_DIR}/arm/${arch}/root)
    add_test(NAME ${arch}.unpack
        COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && dpkg-deb -x \"$0\" \"$1\"" ${deb} ${root})
    set_tests_properties(${arch}.unpack PROPERTIES FIXTURES_SETUP flag_viewer_${arch}_unpacked LABELS ${arch})

    # The viewer as the tests start it: the emulator, on the architecture's
    # least processor, running the package's binary, which it ends with the
    # binary's own status.
    set(runner ${CMAKE_CURRENT_BINARY_DIR}/arm/${arch}/flag-viewer)
    # (Single-quoted for the shell, since the checkout's path may hold blanks.)
    string(REPLACE "'" "'\\''" quoted_qemu "${FLAG_VIEWER_QEMU_${arch}}")
    string(REPLACE "'" "'\\''" quoted_root "${root}")
    file(GENERATE OUTPUT ${runner}
        CONTENT "#!/bin/sh\nexec '${quoted_qemu}' -cpu ${arm_baseline} '${quoted_root}/usr/bin/flag-viewer' \"$@\"\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(emulated
        LABELS ${arch}
        # Each property takes one value here: gtest_discover_tests would
        # split a list.
        ENVIRONMENT FLAG_VIEWER_BIN=${runner}
        ENVIRONMENT_MODIFICATION FLAG_VIEWER_TEST_TIME_SCALE=set:${FLAG_VIEWER_ARM_TIME_SCALE}
        FIXTURES_REQUIRED flag_viewer_${arch}_unpacked)
    # That what the tests start is that emulator running that binary.
    add_test(NAME ${arch}.emulated
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/arm/check-emulated.sh ${runner} ${root}/usr/bin/flag-viewer ${arch})
    set_tests_properties(${arch}.emulated PROPERTIES LABELS ${arch} FIXTURES_REQUIRED flag_viewer_${arch}_unpacked
        ENVIRONMENT FLAG_VIEWER_TEST_TIME_SCALE=${FLAG_VIEWER_ARM_TIME_SCALE})
    gtest_discover_tests(window_e2e_test TEST_PREFIX "${arch}." DISCOVERY_TIMEOUT 30 PROPERTIES ${emulated})
    gtest_discover_tests(controls_e2e_test TEST_PREFIX "${arch}.controls_e2e." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30
        PROPERTIES ${emulated})

    # The package's own checks, as for the native one: apt resolving it
    # among this system's packages of its architecture, its fields, its
    # contents with every PNG icon a release carries, and the hardening the
    # binary can carry, read with the cross compiler's start-up files and
    # objdump. (lintian reads every architecture's packages in the release's
    # .changes, in the native checks.)
    string(JOIN " " icon_sizes ${FLAG_VIEWER_ICON_SIZES})
    foreach(check apt control contents hardening)
        add_test(NAME ${arch}.package.deb.${check}
            COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/check-deb.sh ${check} ${arm_debs} ${PROJECT_VERSION}
                ${FLAG_VIEWER_APP_ID} ${arm_TYPE}-g++)
        set_tests_properties(${arch}.package.deb.${check} PROPERTIES LABELS ${arch}
            ENVIRONMENT "FLAG_VIEWER_DEB_ARCH=${arch};FLAG_VIEWER_DEB_ICON_SIZES=${icon_sizes}")
    endforeach()
endforeach()
