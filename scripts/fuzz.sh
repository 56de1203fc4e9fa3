#!/usr/bin/env bash
# Builds the loader fuzz targets (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) and
# runs each for SECONDS (default 20), JOBS targets at a time (default: half the cores, at least 1).
# Fresh inputs go to build-fuzz/corpus/<target>; tests/fuzz/corpus/<target> seeds them. Any crash,
# hang, leak or sanitizer report fails the run and leaves the input in build-fuzz/artifacts/.
#   scripts/fuzz.sh [SECONDS] [JOBS] [TARGET...]
source "$(dirname "$0")/common.sh"
seconds="${1:-20}"
jobs="${2:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}"
shift $(( $# > 2 ? 2 : $# ))
dir="$VORN_ROOT/build-fuzz"
cmake -S "$VORN_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DVORN_FUZZ=ON -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target vorn_fuzzers --parallel "$(nproc)"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for f in "$dir"/fuzz/fuzz_*; do targets+=("$(basename "$f")"); done
fi
mkdir -p "$dir/artifacts" "$dir/logs"
run_one() {
    local dir="$1" seconds="$2" name="$3" seeds="$VORN_ROOT/tests/fuzz/corpus/${3#fuzz_}"
    mkdir -p "$dir/corpus/$name"
    # Rigged models are larger than the text formats: their smallest seed is a 160 kB mannequin.
    local max_len=65536
    [ "$name" = fuzz_model_file ] && max_len=262144
    # -timeout: one input running longer is a hang; -rss_limit_mb: a memory blow-up is a failure.
    if (cd "$VORN_ROOT" && "$dir/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name-" \
            "$dir/corpus/$name" "$seeds") >"$dir/logs/$name.log" 2>&1; then
        echo "fuzz $name: ok ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/logs/$name.log" | grep -o '[0-9]*$') runs)"
    else
        echo "fuzz $name: FAILED; see $dir/logs/$name.log"
        grep -m5 -E 'ERROR|fuzz:|SUMMARY|Test unit written' "$dir/logs/$name.log" || tail -20 "$dir/logs/$name.log"
        return 1
    fi
}
export LSAN_OPTIONS="suppressions=$VORN_ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export -f run_one
export VORN_ROOT
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$0" "$1" "$2"' "$dir" "$seconds" {}
