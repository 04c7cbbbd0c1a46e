#!/usr/bin/env bash
# Installs, through apt, whatever the build and the tests need and a fresh
# Debian machine lacks.  Does nothing when everything is already there.
set -euo pipefail

# The Windows build: the MinGW-w64 cross compilers (with their -posix
# variants), Wine to run what they build, and GoogleTest's sources to build it
# for that target.
packages=(cmake make g++ libgtest-dev libbenchmark-dev clang libclang-rt-14-dev valgrind
          g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine64 googletest)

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

# --- Tests only: a locale whose decimal mark is a comma ----------------------
# The locale tests (tests/params, tests/models, and the Windows tests under
# Wine) run the parameter parser and the model libraries under de_DE.UTF-8, as
# a simulator that takes its locale from the environment does, and fail when
# it is missing.  A fresh Debian machine has only C and POSIX: the locales
# package brings the sources that localedef compiles the locale from, once
# (locale -a lists it as de_DE.utf8).
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    locale_sudo=()
    [ "$(id -u)" -ne 0 ] && locale_sudo=(sudo)
    if ! dpkg-query -W -f='${Status}' locales 2>/dev/null | grep -q 'install ok installed'; then
        echo "setup: installing locales"
        "${locale_sudo[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${locale_sudo[@]}" apt-get install -y -qq locales
    fi
    echo "setup: generating the locale de_DE.UTF-8"
    "${locale_sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
