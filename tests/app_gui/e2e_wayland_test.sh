#!/usr/bin/env bash
# The configurator as a native Wayland program, on a headless Weston compositor beside an X
# server (as Xwayland is on a Wayland desktop): the window comes up on Wayland, and the lock
# lamps are left out rather than showing the X server's state, which follows only the keys
# typed into X programs.
#   e2e_wayland_test.sh <q804-config>
# Exits 77 (skipped) when Weston or Qt's Wayland platform plugin is missing.
set -uo pipefail

program=${1:?usage: e2e_wayland_test.sh <q804-config>}
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
e2e_require weston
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
e2e_workspace 20

weston --backend=headless-backend.so --socket=q804-wayland --idle-time=0 \
    >"$work/weston.log" 2>&1 &
wait_for test -S "$XDG_RUNTIME_DIR/q804-wayland" || fail "weston did not start"

WAYLAND_DISPLAY=q804-wayland QT_QPA_PLATFORM=wayland "$program" --simulate \
    >"$work/program.out" 2>&1 &
configurator=$!
wait_for log_has_at_least "shown" 1 || fail "the window did not come up on Wayland"
log_has_at_least "lock-lamps hidden" 1 || fail "the lock lamps showed on a native Wayland window"
grep -qi "xcb\|could not load the qt platform plugin" "$work/program.out" &&
    fail "the program did not run natively on Wayland"
WAYLAND_DISPLAY=q804-wayland QT_QPA_PLATFORM=wayland timeout 30 "$program" /kill
wait "$configurator"
rc=$?
((rc == 0)) || fail "the program ended with $rc"

if ((failures > 0)); then
    echo "--- weston"
    tail -20 "$work/weston.log"
fi
e2e_end "Wayland end to end: all checks passed"
