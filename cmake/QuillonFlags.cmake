# Compiler settings shared by every target of the project.
#
# Results are fixed to the last bit by the order of operations, so the
# compiler may neither contract a*b+c into a fused multiply-add nor use
# fast-math reassociation.  Strict warnings everywhere; -Werror when
# QUILLON_WERROR is on (CI turns it on).

option(QUILLON_WERROR "Treat compiler warnings as errors" OFF)

function(quillon_target_flags target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -ffp-contract=off -fno-fast-math)
    if(QUILLON_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# A library of the system: position-independent objects that every
# deliverable compiles into itself.
function(quillon_object_library target)
    add_library(${target} OBJECT ${ARGN})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    quillon_target_flags(${target})
endfunction()

# A GoogleTest executable registered with CTest.
function(quillon_test target)
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main)
    quillon_target_flags(${target})
    # Discovery runs the program at build time, under Wine in a Windows
    # build: the prefix must exist by then.
    if(TARGET quillon_wineprefix)
        add_dependencies(${target} quillon_wineprefix)
    endif()
    set(properties "")
    if(QUILLON_WINE_TEST_PROPERTIES)
        set(properties PROPERTIES ${QUILLON_WINE_TEST_PROPERTIES})
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES ${properties})
endfunction()

option(QUILLON_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUILLON_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
