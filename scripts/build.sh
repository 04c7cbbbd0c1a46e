#!/usr/bin/env bash
# Builds the model libraries and the host program into build/release, the
# tree the README's paths name; the tests are left out.
#
# Usage: build.sh [target...]   (default: every Linux model library and
# ami_host; scripts/main-job.sh names the two libraries it runs)
# Parallel jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per processor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(quillon_model_libraries ami_host)

"$root/scripts/setup.sh" main-job

cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUILLON_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j "$jobs" --target "${targets[@]}"
