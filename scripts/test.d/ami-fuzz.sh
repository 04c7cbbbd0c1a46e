#!/usr/bin/env bash
# A model library runs inside the simulator's process and reads a parameter
# string written by hand, so each library's entry points are fuzzed: every
# library the build makes gets a target fuzz_<library> (fuzz/CMakeLists.txt)
# that drives AMI_Init, AMI_GetWave and AMI_Close with arbitrary parameter
# strings, timing arguments, block sizes and samples (fuzz/ami_drive.h),
# under AddressSanitizer and UndefinedBehaviorSanitizer.  Each target runs
# for FUZZ_SECONDS (30 by default), as many at once as there are processors.
# Any crash, broken promise, leak or timeout fails the step; the input is
# kept under build/fuzz/ami-artifacts/ and belongs, once the fault is fixed,
# in fuzz/regressions/, which the tests replay through every library.
#
# Usage: ami-fuzz.sh <repo-root>   (run by scripts/test.sh; needs clang and
# libclang-rt, which scripts/setup.sh installs).
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
seconds=${FUZZ_SECONDS:-30}
# The same tree as the parameter parser's fuzz target: one build serves both.
fuzz_dir="$root/build/fuzz"

echo "-- building the entry-point fuzz targets"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLON_TESTS=OFF -DQUILLON_FUZZ=ON -DQUILLON_SANITIZE=ON >/dev/null
cmake --build "$fuzz_dir" -j "$jobs" --target ami_fuzz_targets >/dev/null
mapfile -t targets <"$fuzz_dir/ami_fuzz_targets.txt"
if [ ${#targets[@]} -eq 0 ]; then
    echo "ami-fuzz: the build makes no model library"
    exit 1
fi

# Every seed directory serves every target: a parameter string of another
# model still exercises the parser and the defaults.  New inputs go to a
# scratch corpus per target; the seeds in the repository stay as they are.
seed_dirs=()
for d in "$root"/fuzz/corpus/*/ "$root"/fuzz/regressions/; do
    [ -d "$d" ] && seed_dirs+=("$d")
done
artifacts="$fuzz_dir/ami-artifacts"
rm -rf "$fuzz_dir/ami-corpus" "$artifacts"
mkdir -p "$artifacts"

# run_one <target> <seed dir>...
run_one() {
    local target=$1
    shift
    local corpus="$fuzz_dir/ami-corpus/$target"
    mkdir -p "$corpus"
    if "$fuzz_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
            "$corpus" "$@" >"$fuzz_dir/$target.log" 2>&1; then
        echo "   $target: $(grep -E '^stat::number_of_executed_units' "$fuzz_dir/$target.log" |
                          awk '{print $2}') inputs, no finding"
    else
        tail -n 60 "$fuzz_dir/$target.log"
        echo "   $target: FINDING, input in $artifacts/"
        return 1
    fi
}
export -f run_one
export fuzz_dir seconds artifacts

echo "-- fuzzing ${#targets[@]} model libraries for ${seconds} s each, $jobs at a time"
failed=0
printf '%s\n' "${targets[@]}" |
    xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "${seed_dirs[@]}" || failed=1
if [ "$failed" -ne 0 ]; then
    echo "ami-fuzz: a fuzz target found a problem"
    exit 1
fi
echo "ami-fuzz: ${#targets[@]} targets, no finding"
