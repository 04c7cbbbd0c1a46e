# The Windows x64 build (MinGW-w64 cross compiler, see
# toolchain-mingw-w64.cmake): model DLLs that export only the three entry
# points and need no DLL but the system's, and the checks that prove it.
# Included by the top-level CMakeLists.txt when the target is Windows.

# Every program and DLL links the C and C++ runtimes and winpthreads
# statically: a model DLL must load on a machine without MinGW, and the test
# programs and the host run under Wine, which has no MinGW runtime DLLs.
add_link_options(-static)

# The only DLLs a model library may import.
set(QUILLON_WINDOWS_SYSTEM_DLLS KERNEL32.dll msvcrt.dll)

if(NOT QUILLON_WINEPREFIX)
    set(QUILLON_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
endif()
if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "No objdump for the Windows target (binutils-mingw-w64-x86-64)")
endif()

# Wine creates its prefix on first start (some seconds); doing that once
# before anything runs under Wine keeps parallel first starts from racing
# for it.  Test programs depend on this target so that GoogleTest's discovery
# at build time already finds the prefix.  The Wine server stays up a minute
# after the last program, so discovery and tests do not boot Wine's services
# again for every program.
set(QUILLON_WINESERVER_PERSIST 60)
if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_custom_command(OUTPUT ${QUILLON_WINEPREFIX}/system.reg
        COMMAND ${CMAKE_COMMAND} -DWINEPREFIX=${QUILLON_WINEPREFIX}
                -DPERSIST=${QUILLON_WINESERVER_PERSIST}
                -P ${PROJECT_SOURCE_DIR}/cmake/start_wineserver.cmake
        COMMENT "Creating the Wine prefix ${QUILLON_WINEPREFIX}"
        VERBATIM)
    add_custom_target(quillon_wineprefix DEPENDS ${QUILLON_WINEPREFIX}/system.reg)
endif()

# The CTest fixture quillon_wine starts the Wine server before the tests
# that require it (QUILLON_WINE_TEST_PROPERTIES).
set(QUILLON_WINE_TEST_PROPERTIES FIXTURES_REQUIRED quillon_wine)
function(quillon_wine_fixture)
    add_test(NAME quillon_wineserver
        COMMAND ${CMAKE_COMMAND} -DWINEPREFIX=${QUILLON_WINEPREFIX}
                -DPERSIST=${QUILLON_WINESERVER_PERSIST}
                -P ${PROJECT_SOURCE_DIR}/cmake/start_wineserver.cmake)
    set_tests_properties(quillon_wineserver PROPERTIES FIXTURES_SETUP quillon_wine)
endfunction()

# Makes the shared library `target` a Windows model DLL: exports from the
# module-definition file only (AMI_Init, AMI_GetWave, AMI_Close), runtimes
# linked in, symbols stripped.  The target's output name is the file name
# of the deliverable without ".dll".
function(quillon_windows_dll target)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/models/common/ami_exports.def)
    target_link_options(${target} PRIVATE -s)
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".dll")
endfunction()

# Adds the test windows_dll_<target>: the DLL exports exactly the three
# entry points, imports from no DLL outside QUILLON_WINDOWS_SYSTEM_DLLS,
# carries no version banner, and of the elementwise blocks exactly the
# classes listed (transmitters: CTrig TrigTanh; receivers: none).
function(quillon_windows_dll_check target)
    cmake_parse_arguments(ARG "" "" "ELEMENTWISE_BLOCKS" ${ARGN})
    string(REPLACE ";" "|" allowed "${QUILLON_WINDOWS_SYSTEM_DLLS}")
    string(REPLACE ";" "|" elementwise "${ARG_ELEMENTWISE_BLOCKS}")
    add_test(NAME windows_dll_${target}
        COMMAND ${CMAKE_COMMAND}
            -DOBJDUMP=${CMAKE_OBJDUMP}
            -DDLL=$<TARGET_FILE:${target}>
            "-DALLOWED_IMPORTS=${allowed}"
            "-DELEMENTWISE_BLOCKS=${elementwise}"
            -P ${PROJECT_SOURCE_DIR}/cmake/check_dll_contents.cmake)
endfunction()

set(QUILLON_LINUX_BUILD_DIR "" CACHE PATH
    "Linux build tree whose host and model libraries the Windows host runs are compared with")

# Adds the test windows_host_<target> when QUILLON_LINUX_BUILD_DIR is set:
# the Windows ami_host runs the DLL under Wine and the Linux ami_host of
# that tree runs <LINUX_LIBRARY>.so (the Linux library with the same
# constants, found anywhere in the tree), once with no parameters on a PRBS
# and once with each of PARAMS.  Both must exit alike, print the same
# AMI_Init results, messages and block messages, and write outputs that
# agree to rounding (compare_csv).  Call it where tests are enabled.
function(quillon_windows_host_test target)
    cmake_parse_arguments(ARG "" "LINUX_LIBRARY" "PARAMS" ${ARGN})
    if(NOT QUILLON_LINUX_BUILD_DIR)
        return()
    endif()
    string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
    string(REPLACE ";" "|" params "${ARG_PARAMS}")
    add_test(NAME windows_host_${target}
        COMMAND ${CMAKE_COMMAND}
            "-DEMULATOR=${emulator}"
            -DWINDOWS_HOST=$<TARGET_FILE:ami_host>
            -DDLL=$<TARGET_FILE:${target}>
            -DCOMPARE=$<TARGET_FILE:quillon_compare_csv>
            -DLINUX_BUILD_DIR=${QUILLON_LINUX_BUILD_DIR}
            -DLINUX_LIBRARY=${ARG_LINUX_LIBRARY}
            "-DPARAMS=${params}"
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/windows_host/${target}
            -P ${PROJECT_SOURCE_DIR}/cmake/host_matches_linux.cmake)
    set_tests_properties(windows_host_${target} PROPERTIES ${QUILLON_WINE_TEST_PROPERTIES})
endfunction()
