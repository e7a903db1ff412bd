#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for the given number of seconds (default 30), as many at a time as there are
# cores (the twelve targets then take three minutes on two cores, not counting the build),
# starting from seed files that the encoders and the shipped files give. A crash, a sanitizer
# report or a broken invariant fails the run. For a longer search run by hand, e.g.
# `bash scripts/fuzz.sh 600`.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
seconds=${1:-30}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: bash scripts/fuzz.sh [SECONDS_PER_TARGET]" >&2
    exit 2
fi

# Each target with the longest input it is given: room for the largest file of its kind, and
# no more for the slower readers, so that their time goes into inputs that matter. The report
# descriptor's limit lies just above the size the kernel allows, so that the refusal of
# longer ones is exercised.
targets=(
    profile_file:70000
    macro_area:70000
    key_table:70000
    ini_file:20000
    skin_layout:8192
    language:16384
    sim_state:40000
    wire_trace:8192
    report_descriptor:4200
    macro_file:65536
    user_modes:6000
    profile_list:24576
)

CC=clang CXX=clang++ q804_configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQ804_BUILD_FUZZERS=ON -DQ804_SANITIZE=address,undefined -DQ804_BUILD_GUI=OFF \
    -DQ804_BUILD_TESTS=OFF -DQ804_BUILD_BENCHMARKS=OFF -DQ804_WITH_HIDAPI=OFF
names=()
for entry in "${targets[@]}"; do
    names+=("fuzz_${entry%%:*}")
done
cmake --build build-fuzz -j "$(q804_jobs)" --target fuzz_seeds "${names[@]}"

corpus=build-fuzz/corpus
rm -rf "$corpus" build-fuzz/*.failed
build-fuzz/bin/fuzz_seeds "$corpus"
# Targets that need files of their own make them here; a run that finds a fault may leave
# them behind, inside the build folder rather than in /tmp.
export TMPDIR="$PWD/build-fuzz/tmp"
mkdir -p "$TMPDIR"

# One target's run; a fault leaves a .failed mark beside its log.
fuzz_one() {
    local target=$1 max_len=$2
    local log="build-fuzz/fuzz_$target.log"
    if ! build-fuzz/bin/fuzz_$target -max_total_time="$seconds" -max_len="$max_len" \
        -print_final_stats=1 -artifact_prefix="build-fuzz/fuzz_$target-" \
        "$corpus/$target" >"$log" 2>&1; then
        touch "build-fuzz/fuzz_$target.failed"
    fi
}

parallel=$(q804_jobs)
echo "-- ${#targets[@]} targets for ${seconds}s each, $parallel at a time"
for entry in "${targets[@]}"; do
    while (($(jobs -rp | wc -l) >= parallel)); do
        wait -n || true
    done
    fuzz_one "${entry%%:*}" "${entry#*:}" &
done
wait

failed=0
for entry in "${targets[@]}"; do
    target=${entry%%:*}
    log="build-fuzz/fuzz_$target.log"
    if [[ -e build-fuzz/fuzz_$target.failed ]]; then
        tail -n 60 "$log"
        echo "fuzz_$target found a fault (log: $log; the input: build-fuzz/fuzz_$target-*)"
        failed=1
        continue
    fi
    echo "-- fuzz_$target: $(grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" |
        tr -s ' ' | tr '\n' ' ')"
done
exit "$failed"
