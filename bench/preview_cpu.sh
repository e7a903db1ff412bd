#!/usr/bin/env bash
# The whole configurator's CPU while the drawn keyboard animates a lighting effect, against
# the same program with the lighting view off, measured in one run under one Xvfb display:
# each case starts q804-config on a simulated keyboard of its own, lets it settle, then
# reads the process's user+system time over a window of SECONDS (default 20). The cases
# take turns, ROUNDS times (default 3), and each prints its median, lowest and highest.
#
#   bench/preview_cpu.sh [BUILD_DIR] [SECONDS] [ROUNDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-20}
rounds=${3:-3}
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
trap 'kill "${xvfb:-0}" "${app:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

# shellcheck source=xvfb.sh
source "$(dirname "$0")/xvfb.sh"
start_xvfb
tick=$(getconf CLK_TCK)

cpu_ticks() {
    # Fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks.
    awk '{print $14 + $15}' "/proc/$1/stat"
}

# measure NAME VIEW EFFECT COLOURFUL
measure() {
    local name=$1 view=$2 effect=$3 colourful=$4
    local home="$work/$name"
    rm -rf "$home"
    mkdir -p "$home/data/Veltrano Q804 RGB" "$home/config"
    printf '[KEYCOLOR]\nDengCheck=%s\n' "$view" >"$home/data/Veltrano Q804 RGB/zmkb.ini"
    export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config
    "$bin/q804ctl" sim new "$home/kb.state" >/dev/null
    "$bin/q804ctl" --simulate="$home/kb.state" lighting set --effect "$effect" \
        --colourful "$colourful" --colour 30A0FF >/dev/null
    DISPLAY=$display QT_QPA_PLATFORM=xcb ${Q804_LAUNCH_PREFIX:-} "$bin/q804-config" --simulate="$home/kb.state" \
        >"$home/out.log" 2>&1 &
    app=$!
    sleep 4
    local before after
    before=$(cpu_ticks "$app")
    sleep "$seconds"
    after=$(cpu_ticks "$app")
    kill "$app"
    wait "$app" 2>/dev/null || true
    app=
    awk -v d=$((after - before)) -v t="$tick" -v s="$seconds" \
        'BEGIN { printf "%.2f\n", 100 * d / t / s }' >>"$work/$name.runs"
}

cases=("view-off 0 1 off" "effect-1-wave 1 1 off" "effect-10-sparkles-colour 1 10 on"
    "effect-14-demonstration 1 14 on")
for ((round = 1; round <= rounds; ++round)); do
    for entry in "${cases[@]}"; do
        # shellcheck disable=SC2086
        measure $entry
    done
done

echo "q804-config CPU over ${seconds} s under Xvfb, ${rounds} rounds (% of one core):"
printf '%-28s %8s %8s %8s\n' case median lowest highest
for entry in "${cases[@]}"; do
    name=${entry%% *}
    sort -n "$work/$name.runs" | awk -v n="$name" '{ v[NR] = $1 }
        END { printf "%-28s %8.2f %8.2f %8.2f\n", n, v[int((NR + 1) / 2)], v[1], v[NR] }'
done
