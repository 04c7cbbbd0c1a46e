#!/usr/bin/env bash
# The Windows x64 build: cross-compiles every model DLL, the host and the
# tests with MinGW-w64, runs the tests under Wine (the DLL export and content
# checks, the unit tests, and the Windows host on each DLL compared with the
# Linux host on the Linux library of the same constants).  The Wine prefix
# lives in build/windows, never in the home directory.
#
# Usage: windows.sh <repo-root>   (run by scripts/test.sh after the release
# build, whose host and libraries the Windows runs are compared with; needs
# g++-mingw-w64-x86-64, wine64 and googletest, which scripts/setup.sh
# installs).
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
build="$root/build/windows"
release="$root/build/release"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
start=$SECONDS

if [ ! -x "$release/host/ami_host" ]; then
    echo "windows: no Linux release build in $release; run scripts/test.sh" >&2
    exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON \
      -DQUILLON_LINUX_BUILD_DIR="$release" >/dev/null

# The build and the tests leave a Wine server running for the prefix; stop
# it when done, whatever the outcome.
stop_wineserver() {
    WINEPREFIX="$build/wineprefix" wineserver -k 2>/dev/null || true
}
trap stop_wineserver EXIT

cmake --build "$build" -j "$jobs"
# A test program that Wine fails to start now and then (seen under full
# load: no output, failed in a fraction of a second) gets one more run; a
# real failure fails both.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --repeat until-pass:2
echo "-- Windows build and tests: $((SECONDS - start)) s"
