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
