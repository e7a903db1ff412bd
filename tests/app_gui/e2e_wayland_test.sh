#!/usr/bin/env bash
# The configurator as a native Wayland program, on a headless Weston compositor beside an X
# server (as Xwayland is on a Wayland desktop): the window comes up on Wayland, and the lock
# lamps are left out rather than showing the X server's state, which follows only the keys
# typed into X programs.
#   e2e_wayland_test.sh <q804-config>
# Exits 77 (skipped) when Weston or Qt's Wayland platform plugin is missing.
set -uo pipefail

program=${1:?usage: e2e_wayland_test.sh <q804-config>}
if ! command -v weston >/dev/null; then
    echo "SKIP: weston is not installed (scripts/deps.sh installs it)"
    exit 77
fi
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
if ! compgen -G "$plugins/platforms/libqwayland*.so" >/dev/null; then
    echo "SKIP: Qt's Wayland platform plugin is not installed (qt6-wayland)"
    exit 77
fi

# The X server beside it, when there is one to start.
if [[ -z "${Q804_E2E_INSIDE:-}" ]] && command -v xvfb-run >/dev/null; then
    export Q804_E2E_INSIDE=1
    exec xvfb-run -a bash "$0" "$@"
fi

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime" Q804_SHELL_LOG="$work/shell.log"
mkdir -p "$HOME"
log="$work/shell.log"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
wait_for() {
    local i
    for ((i = 0; i < 200; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
log_has() { grep -qx "$1" "$log" 2>/dev/null; }

weston --backend=headless-backend.so --socket=q804-wayland --idle-time=0 \
    >"$work/weston.log" 2>&1 &
wait_for test -S "$XDG_RUNTIME_DIR/q804-wayland" || fail "weston did not start"

WAYLAND_DISPLAY=q804-wayland QT_QPA_PLATFORM=wayland "$program" --simulate \
    >"$work/program.out" 2>&1 &
configurator=$!
wait_for log_has "shown" || fail "the window did not come up on Wayland"
log_has "lock-lamps hidden" || fail "the lock lamps showed on a native Wayland window"
grep -qi "xcb\|could not load the qt platform plugin" "$work/program.out" &&
    fail "the program did not run natively on Wayland"
WAYLAND_DISPLAY=q804-wayland QT_QPA_PLATFORM=wayland timeout 30 "$program" /kill
wait "$configurator"
rc=$?
((rc == 0)) || fail "the program ended with $rc"

if ((failures > 0)); then
    echo "--- shell log"
    cat "$log"
    echo "--- program output"
    cat "$work/program.out"
    echo "--- weston"
    tail -20 "$work/weston.log"
    exit 1
fi
echo "Wayland end to end: all checks passed"
