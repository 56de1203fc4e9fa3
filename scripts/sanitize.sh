#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan, no benchmarks) and
# runs them all. Undefined behaviour aborts the test; leaks fail it, except the system libraries' own,
# listed with a reason each in tests/sanitizers/lsan.supp.
#   scripts/sanitize.sh [ctest options...]
source "$(dirname "$0")/common.sh"
dir="$VORN_ROOT/build-asan"
vorn_build "$dir" -DVORN_ASAN=ON -DVORN_BUILD_TESTS=ON -DVORN_BUILD_BENCH=OFF
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$VORN_ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" "$@"
