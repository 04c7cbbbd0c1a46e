#!/usr/bin/env bash
# Installs, through apt, what the calling command needs and a fresh Debian
# machine lacks; does nothing when everything is already there.
#
# Usage: setup.sh main-job|test
#   main-job  the compiler and CMake: the model libraries and the host build
#             with nothing else (scripts/main-job.sh, scripts/build.sh)
#   test      everything the tests need besides (scripts/test.sh):
#             GoogleTest; clang with its sanitizer and fuzzer runtimes for
#             the fuzz targets; valgrind for the parser's leak check; the
#             MinGW-w64 cross compilers (with their -posix variants), Wine to
#             run what they build, and GoogleTest's sources to build it for
#             that target; the locales package and the locale de_DE.UTF-8;
#             python3, which runs the README's Python example
set -euo pipefail

case "${1:-}" in
    main-job)
        packages=(cmake make g++)
        ;;
    test)
        packages=(cmake make g++ libgtest-dev clang libclang-rt-14-dev valgrind
                  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine64 googletest locales
                  python3)
        ;;
    *)
        echo "usage: $0 main-job|test" >&2
        exit 1
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

# The tests' locale whose decimal mark is a comma.  The locale tests
# (tests/params, tests/models, and the Windows tests under Wine) run the
# parameter parser and the model libraries under de_DE.UTF-8, as a simulator
# that takes its locale from the environment does, and fail when it is
# missing.  A fresh Debian machine has only C and POSIX: localedef compiles
# it, once, from the sources of the locales package (locale -a then lists it
# as de_DE.utf8).
if [ "$1" = test ] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "setup: generating the locale de_DE.UTF-8"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
