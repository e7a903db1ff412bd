#!/usr/bin/env bash
# The whole configurator's CPU while the drawn keyboard animates a lighting effect, against
# the same program with the lighting view off, measured in one run under one Xvfb display:
# each case starts q804-config on a simulated keyboard of its own, lets it settle, then
# reads the process's user+system time over a window of SECONDS (default 20).
#
#   bench/preview_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-20}
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
trap 'kill "${xvfb:-0}" "${app:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
tick=$(getconf CLK_TCK)

cpu_ticks() {
    # Fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks.
    awk '{print $14 + $15}' "/proc/$1/stat"
}

# measure NAME VIEW EFFECT COLOURFUL
measure() {
    local name=$1 view=$2 effect=$3 colourful=$4
    local home="$work/$name"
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
    awk -v d=$((after - before)) -v t="$tick" -v s="$seconds" -v n="$name" \
        'BEGIN { printf "%-28s %6.2f %% of one core\n", n, 100 * d / t / s }'
}

echo "q804-config CPU over ${seconds} s under Xvfb ($display)"
measure "view-off" 0 1 off
measure "effect-1-wave" 1 1 off
measure "effect-10-sparkles-colour" 1 10 on
measure "effect-14-demonstration" 1 14 on
