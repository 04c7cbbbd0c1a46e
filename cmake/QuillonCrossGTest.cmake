# GoogleTest for a cross build: the target system has no installed
# GoogleTest, so it is built from the source tree of Debian's googletest
# package (or QUILLON_GTEST_SOURCE_DIR) with the project's compilers.
set(QUILLON_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest source tree for cross builds")
if(NOT EXISTS ${QUILLON_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${QUILLON_GTEST_SOURCE_DIR}; "
                        "scripts/setup.sh installs them (package googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUILLON_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_library(GTest::gtest ALIAS gtest)
add_library(GTest::gtest_main ALIAS gtest_main)
