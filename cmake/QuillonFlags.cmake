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

# A library of the system: a static archive of position-independent objects
# that every deliverable compiles into itself.  Libraries name what they use
# with target_link_libraries(... PUBLIC ...), so a deliverable or a test links
# only the libraries it calls and the rest follow.
#
# The system code is compiled with -fno-semantic-interposition: a call from
# one of its functions to another may be bound and inlined inside the
# deliverable although the deliverable exports both (the simulator never
# interposes them).  The model libraries bind those calls at link time too
# (quillon_model_library).
function(quillon_library target)
    add_library(${target} STATIC ${ARGN})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    quillon_target_flags(${target})
    quillon_local_binding(${target})
endfunction()

function(quillon_local_binding target)
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
endfunction()

# Objects that a deliverable carries whether or not anything in it calls them
# (the version banner, the elementwise blocks of the Linux transmitters): an
# archive would drop them, so they stay an object library and are linked
# directly.
function(quillon_object_library target)
    add_library(${target} OBJECT ${ARGN})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    quillon_target_flags(${target})
    quillon_local_binding(${target})
endfunction()

# A GoogleTest executable registered with CTest.
# ENVIRONMENT: variables (NAME=value) its tests run with.
function(quillon_test target)
    cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
    add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main)
    quillon_target_flags(${target})
    # Discovery runs the program at build time, under Wine in a Windows
    # build: the prefix must exist by then.
    if(TARGET quillon_wineprefix)
        add_dependencies(${target} quillon_wineprefix)
    endif()
    set(properties ${QUILLON_WINE_TEST_PROPERTIES})
    if(ARG_ENVIRONMENT)
        list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    if(properties)
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                             PROPERTIES ${properties})
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
    endif()
endfunction()

option(QUILLON_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUILLON_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer is a build of its own: it cannot be combined with
# AddressSanitizer, and it checks what the other builds cannot, that instances
# driven from several threads share nothing but the locked seed generator and
# the tables filled once per process.
option(QUILLON_TSAN "Build everything with ThreadSanitizer" OFF)
if(QUILLON_TSAN)
    if(QUILLON_SANITIZE)
        message(FATAL_ERROR "QUILLON_TSAN and QUILLON_SANITIZE exclude each other: use two build trees")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Coverage instrumentation for the fuzz targets (fuzz/CMakeLists.txt) in every
# library they link.
if(QUILLON_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
