#!/usr/bin/env bash
# The parameter string is the untrusted input of every model library.  This
# step fuzzes the parser (GetParsedTree and ParamParser lookups) for about a
# minute and the host's checks of the string (which read it again to name
# what the model did not take) for half a minute, under AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs the
# parser tests of the release build under valgrind's leak checker.  Any
# fuzzer finding, memory error or leak fails the step.
#
# Usage: params-fuzz-and-leaks.sh <repo-root>   (run by scripts/test.sh after
# the release and sanitizer builds; needs clang, libclang-rt and valgrind,
# which scripts/setup.sh installs).
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
fuzz_dir="$root/build/fuzz"
release_dir="$root/build/release"
passed=0

echo "-- building the parameter parser fuzz target"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLON_TESTS=OFF -DQUILLON_FUZZ=ON -DQUILLON_SANITIZE=ON >/dev/null
cmake --build "$fuzz_dir" -j "$jobs" --target params_fuzz host_checks_fuzz >/dev/null

# fuzz TARGET SECONDS WHAT: runs the target on the parser's seed corpus.
# New inputs go to a scratch corpus of its own in the build tree; the seeds
# in the repository stay as they are.
fuzz() {
    local target=$1 seconds=$2 what=$3
    local corpus="$fuzz_dir/${target}_corpus" log="$fuzz_dir/${target}.log"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    echo "-- fuzzing $what for $seconds s"
    if ! "$fuzz_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$fuzz_dir/${target}_" \
            "$corpus" "$root/fuzz/corpus/params" >"$log" 2>&1; then
        cat "$log"
        echo "params-fuzz: the fuzzer found a problem in $what; the input is in $fuzz_dir/"
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$log"
    passed=$((passed + 1))
}
fuzz params_fuzz 60 "the parameter parser"
fuzz host_checks_fuzz 30 "the host's checks of the parameter string"

echo "-- parser tests under valgrind"
parser_tests=(params_tree_parser_test params_param_parser_test params_allocation_failure_test
              params_message_log_test)
# scripts/test.sh has built them already; configuring and building again
# only matters when this step runs alone.
cmake -S "$root" -B "$release_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON \
      -DQUILLON_TESTS=ON >/dev/null
for test in "${parser_tests[@]}"; do
    cmake --build "$release_dir" -j "$jobs" --target "$test" >/dev/null
done
for test in "${parser_tests[@]}"; do
    filter='*'
    # Sizes no allocator grants (valgrind reports them as fishy arguments)
    # and death tests stay with the sanitizer build.
    if [ "$test" = params_message_log_test ]; then
        filter='-*RealAllocationFailures*:*DeathTest*'
    fi
    echo "   $test"
    valgrind -q --leak-check=full --error-exitcode=1 \
        "$release_dir/tests/params/$test" --gtest_brief=1 --gtest_filter="$filter"
    passed=$((passed + 1))
done
echo "params-fuzz-and-leaks: $passed passed, 0 failed"
