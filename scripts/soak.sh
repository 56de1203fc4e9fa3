#!/usr/bin/env bash
# A long soak: `vorn --headless --monkey SEED` runs of FRAMES frames each, one seed after another, until
# SECONDS have passed. Every run's outcome goes to build-test/soak/soak.log; the last line sums them up.
# Exits non-zero when any run broke an invariant.
#   scripts/soak.sh [SECONDS=3600] [FRAMES=2000000] [FIRST_SEED=1] [VORN_BINARY]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-3600}"
frames="${2:-2000000}"
seed="${3:-1}"
binary="${4:-$root/build-test/bin/vorn}"
out="${VORN_SOAK_DIR:-$root/build-test/soak}"
mkdir -p "$out"
log="$out/soak.log"
: >"$log"
end=$((SECONDS + seconds))
runs=0 failed=0 total=0
while [ "$SECONDS" -lt "$end" ]; do
    if (cd "$root" && "$binary" --headless --monkey "$seed" --frames "$frames") >"$out/run.out" 2>"$out/run.err"; then
        echo "ok: $(tail -1 "$out/run.out")" >>"$log"
    else
        failed=$((failed + 1))
        echo "FAILED: $(grep -m1 'invariant broken' "$out/run.err" || tail -1 "$out/run.err")" >>"$log"
        grep -m1 '^monkey seed=.*frames=' "$out/run.err" >>"$log"
    fi
    ran=$(grep -o 'frames=[0-9]*' "$log" | tail -1 | cut -d= -f2)
    total=$((total + ${ran:-0}))
    runs=$((runs + 1))
    seed=$((seed + 1))
done
echo "soak: $runs runs, $total frames in ${seconds} s, $failed with a broken invariant" | tee -a "$log"
[ "$failed" -eq 0 ]
