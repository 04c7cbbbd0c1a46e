#!/usr/bin/env bash
# Builds everything and passes every test: the release build with warnings
# as errors, the extra steps of scripts/test.d (a bounded fuzz run and a leak
# check of the parameter parser, the fuzzing of every model library's entry
# points), then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/setup.sh"

echo "== release build and tests"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON >/dev/null
cmake --build "$root/build/release" -j "$jobs"
ctest --test-dir "$root/build/release" --output-on-failure -j "$jobs"

for extra in "$root"/scripts/test.d/*.sh; do
    [ -e "$extra" ] || continue
    echo "== $(basename "$extra" .sh)"
    bash "$extra" "$root"
done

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
