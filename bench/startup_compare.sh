#!/usr/bin/env bash
# Cold start to the first visible window, and peak resident memory, of q804-config on a
# simulated keyboard beside Debian's ckb-next GUI (another keyboard configurator), measured in
# one run under one Xvfb display. The two programs take turns (the order swaps every round),
# each as an unprivileged user with a fresh HOME of its own, so neither finds settings or
# caches from an earlier start. Prints every run, then median, lowest and highest, and the
# ratios of the medians (ours / peer's).
#
#   bench/startup_compare.sh [BUILD_DIR] [ROUNDS]      (default: build, 7)
#
# The start time runs from the launch to the moment X reports a viewable top-level window
# of the process; peak RSS is the kernel's high-water mark (VmHWM) once the program has
# been idle for SETTLE seconds (default 3). Needs Xvfb, xdotool and, for the comparison,
# ckb-next (apt-get install xvfb xdotool ckb-next); without ckb-next only ours is measured.
set -euo pipefail
build=${1:-build}
rounds=${2:-7}
settle=${SETTLE:-3}
bin=$(cd "$build/bin" && pwd)
command -v setpriv >/dev/null || { echo "setpriv is not installed" >&2; exit 2; }
peer=$(command -v ckb-next || true)

work=$(mktemp -d)
chmod 755 "$work"
trap 'kill "${xvfb:-0}" "${app:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

# The programs run as an unprivileged user: as root, a throw-away system user; otherwise
# the caller.
run_as=()
if [ "$(id -u)" = 0 ]; then
    id q804bench >/dev/null 2>&1 || useradd --system --no-create-home q804bench
    run_as=(setpriv --reuid=q804bench --regid=q804bench --init-groups --)
    owner=q804bench
else
    owner=$(id -un)
fi

# shellcheck source=xvfb.sh
source "$(dirname "$0")/xvfb.sh"
start_xvfb

now() { date +%s.%N; }
# Running and not yet a zombie (kill -0 succeeds on a zombie that awaits its wait).
alive() { local state; state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]; }

# measure NAME COMMAND...: one cold start; appends "seconds kilobytes" to $work/NAME.runs.
measure() {
    local name=$1
    shift
    local home="$work/home-$name"
    rm -rf "$home"
    mkdir -p "$home/run"
    chmod 700 "$home/run"
    chown -R "$owner" "$home"
    local start
    start=$(now)
    env -i PATH="$PATH" HOME="$home" DISPLAY="$display" XDG_RUNTIME_DIR="$home/run" \
        XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=xcb "${run_as[@]}" "$@" \
        >"$work/$name.log" 2>&1 &
    app=$!
    local shown=
    for _ in $(seq 3000); do
        if DISPLAY=$display xdotool search --onlyvisible --pid "$app" >/dev/null 2>&1; then
            shown=$(now)
            break
        fi
        alive "$app" || break
        sleep 0.005
    done
    if [ -z "$shown" ]; then
        echo "$name never showed a window; its output:" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
    sleep "$settle"
    local hwm
    hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$app/status")
    # ckb-next catches SIGTERM and may then hang on its way out: it gets five seconds.
    kill "$app" 2>/dev/null || true
    for _ in $(seq 50); do
        alive "$app" || break
        sleep 0.1
    done
    kill -KILL "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=
    awk -v a="$start" -v b="$shown" -v k="$hwm" 'BEGIN { printf "%.3f %d\n", b - a, k }' \
        >>"$work/$name.runs"
}

ours=("$bin/q804-config" --simulate)
theirs=("$peer")
for ((round = 1; round <= rounds; ++round)); do
    if ((round % 2)); then
        measure q804-config "${ours[@]}"
        [ -z "$peer" ] || measure ckb-next "${theirs[@]}"
    else
        [ -z "$peer" ] || measure ckb-next "${theirs[@]}"
        measure q804-config "${ours[@]}"
    fi
done

# summary NAME COLUMN: median lowest highest of one column of NAME's runs.
summary() {
    cut -d' ' -f"$2" "$work/$1.runs" | sort -g |
        awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                  print m, v[1], v[NR] }'
}

echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %-32s %-32s\n' program "start s: median (low-high)" "peak RSS MB: median (low-high)"
for name in q804-config ckb-next; do
    [ -f "$work/$name.runs" ] || continue
    read -r sm sl sh <<<"$(summary "$name" 1)"
    read -r rm rl rh <<<"$(summary "$name" 2)"
    # awk, not bc: a fresh machine may lack bc.
    awk -v n="$name" -v sm="$sm" -v sl="$sl" -v sh="$sh" -v rm="$rm" -v rl="$rl" -v rh="$rh" \
        'BEGIN { printf "%-12s %.3f (%.3f-%.3f)%14s %.1f (%.1f-%.1f)\n", n, sm, sl, sh, "",
                 rm / 1024, rl / 1024, rh / 1024 }'
    echo "  runs (s, kB): $(tr '\n' ';' <"$work/$name.runs")"
done
if [ -f "$work/ckb-next.runs" ]; then
    read -r osm _ _ <<<"$(summary q804-config 1)"
    read -r orm _ _ <<<"$(summary q804-config 2)"
    read -r tsm _ _ <<<"$(summary ckb-next 1)"
    read -r trm _ _ <<<"$(summary ckb-next 2)"
    awk -v a="$osm" -v b="$tsm" -v c="$orm" -v d="$trm" \
        'BEGIN { printf "ratios (ours / ckb-next): start %.2fx, peak RSS %.2fx\n", a / b, c / d }'
fi
