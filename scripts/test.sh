#!/usr/bin/env bash
# Builds everything and passes every test; this is what CI runs.  The steps,
# in order:
#   1. setup: install what the tests need (scripts/setup.sh test);
#   2. the release build with warnings as errors, and all its tests: unit
#      tests, the model libraries through their entry points against golden
#      transcripts, export checks, host end-to-end runs;
#   3. a bounded fuzz run of every model library's entry points
#      (scripts/test.d/ami-fuzz.sh);
#   4. a bounded fuzz run of the parameter parser and a valgrind leak check
#      of its tests (scripts/test.d/params-fuzz-and-leaks.sh);
#   5. the Windows build: every DLL, the host and the tests cross-compiled
#      with MinGW-w64 and run under Wine, each DLL compared with its Linux
#      twin from step 2 (scripts/test.d/windows.sh);
#   6. the same tests as step 2 under AddressSanitizer with
#      UndefinedBehaviorSanitizer;
#   7. and under ThreadSanitizer.
# Parallel jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per processor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

echo "== setup"
"$root/scripts/setup.sh" test

echo "== release build and tests"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON \
      -DQUILLON_TESTS=ON >/dev/null
cmake --build "$root/build/release" -j "$jobs"
ctest --test-dir "$root/build/release" --output-on-failure -j "$jobs"

echo "== model libraries: entry-point fuzzing"
bash "$root/scripts/test.d/ami-fuzz.sh" "$root"

echo "== parameter parser: fuzzing and leak check"
bash "$root/scripts/test.d/params-fuzz-and-leaks.sh" "$root"

echo "== Windows build and tests under Wine"
bash "$root/scripts/test.d/windows.sh" "$root"

echo "== sanitizer build and tests"
cmake -S "$root" -B "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DQUILLON_WERROR=ON \
      -DQUILLON_SANITIZE=ON >/dev/null
cmake --build "$root/build/sanitize" -j "$jobs"
ctest --test-dir "$root/build/sanitize" --output-on-failure -j "$jobs"

echo "== thread sanitizer build and tests"
cmake -S "$root" -B "$root/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON \
      -DQUILLON_TSAN=ON >/dev/null
cmake --build "$root/build/tsan" -j "$jobs"
# The parser's hostile-text cases hold a time budget set for native and
# AddressSanitizer speed; ThreadSanitizer instruments every call of their
# 100k-deep recursions and runs them some 40 times slower (47 s for a 10 s
# budget).  They are single-threaded, so there is no race for it to find.
ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" -E 'Hostile\.ParsesInLinearTime'
