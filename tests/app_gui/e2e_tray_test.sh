#!/usr/bin/env bash
# The configurator as a user meets it: under a virtual X display with a real notification
# area (trayer), started twice, opened from its tray icon, stopped with /Kill, and started
# again after a crash that left its socket behind; then once more with no notification area.
#   e2e_tray_test.sh <q804-config>
# Exits 77 (skipped) when xvfb-run or trayer is missing.
set -uo pipefail

program=${1:?usage: e2e_tray_test.sh <q804-config>}
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
e2e_begin 30 "$@"

trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
    >"$work/trayer.log" 2>&1 &
tray_panel=$!
sleep 1

# 1. First start with /Start: the icon is in the notification area, the window hidden.
"$program" /Start --simulate >"$work/first.out" 2>&1 &
first=$!
wait_for log_has_at_least "tray 141" 1 || fail "the keyboard never showed in the tray icon"
grep -qx "tray-missing" "$log" && fail "Qt found no notification area"
window_hidden || fail "the window showed although started with /Start"

# 2. A double click on the tray icon opens the window (its first menu item, Open).
icon=$(xdotool search --class q804-config | while read -r w; do
    geometry=$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {print $2}')
    width=${geometry%x*}
    if ((width > 0 && width < 64)); then echo "$w"; break; fi
done)
if [[ -z "$icon" ]]; then
    fail "no tray icon window found"
else
    xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 80 1
    wait_for window_visible || fail "the tray icon's Open did not show the window"
fi

# 3. Cancel hides it again.
main=$(xdotool search --onlyvisible --name "Veltrano Q804 RGB" | head -1)
if [[ -n "$main" ]]; then
    # The Cancel button of the main skin (CONTROL_CANCEL).
    xdotool mousemove --window "$main" 898 452 click 1
    wait_for window_hidden || fail "Cancel did not hide the window"
fi

# 3b. A single click on the icon opens the window too, as hosts without double clicks need;
#     Cancel hides it again.
if [[ -n "$icon" && -n "$main" ]]; then
    xdotool mousemove --window "$icon" 8 8 click 1
    wait_for window_visible || fail "a single click on the tray icon did not show the window"
    xdotool mousemove --window "$main" 898 452 click 1
    wait_for window_hidden || fail "Cancel did not hide the window after the single click"
fi

# 4. A second launch hands over and ends at once with 0; the first shows its window.
opens=$(log_count "message 5350 4F50454E")
timeout 30 "$program" --simulate
rc=$?
((rc == 0)) || fail "the second launch ended with $rc"
wait_for log_has_at_least "message 5350 4F50454E" $((opens + 1)) ||
    fail "the first instance got no open request"
wait_for window_visible || fail "the hand-over did not show the window"
[[ $(log_count "start") == 1 ]] || fail "the second launch started a configurator"

# 5. /Kill (any case) ends the first instance and returns only once it has quit.
timeout 30 "$program" /KILL
rc=$?
((rc == 0)) || fail "/Kill ended with $rc"
grep -qx "quit" "$log" || fail "/Kill returned before the first instance quit"
wait "$first"
rc=$?
((rc == 0)) || fail "the first instance ended with $rc"

# 6. A crashed instance leaves its socket file; the next start takes over.
"$program" /Start --simulate >"$work/crashed.out" 2>&1 &
crashed=$!
wait_for log_has_at_least "tray 141" 2 || fail "the instance to crash did not start"
kill -9 "$crashed"
wait "$crashed" 2>/dev/null
[[ -S "$XDG_RUNTIME_DIR/TR62M30C-$(id -u)" ]] || fail "no stale socket was left to recover from"
"$program" /Start --simulate >"$work/third.out" 2>&1 &
third=$!
wait_for log_has_at_least "listening $XDG_RUNTIME_DIR/TR62M30C-$(id -u)" 3 ||
    fail "the start after a crash did not take the socket over"
wait_for log_has_at_least "tray 141" 3 || fail "the start after a crash did not come up"
opens=$(log_count "message 5350 4F50454E")
timeout 30 "$program"
wait_for log_has_at_least "message 5350 4F50454E" $((opens + 1)) ||
    fail "the instance after the crash got no hand-over"
timeout 30 "$program" /kill
wait "$third"

# 7. Without a notification area (the panel is gone) the window shows at start once the
#    wait for an area is over (1 s here, not a login's 30 s), the user is told why once, and
#    Cancel minimises it instead of hiding it where nothing could reach it.
kill "$tray_panel"
wait "$tray_panel" 2>/dev/null
sleep 0.5
Q804_TRAY_GRACE_SECONDS=1 "$program" /Start --simulate >"$work/no-tray.out" 2>&1 &
lonely=$!
wait_for log_has_at_least "tray-missing" 1 || fail "no start noticed the missing notification area"
wait_for log_has_at_least "message-box MAIN_NO_TRAY_NOTICE" 1 || fail "the user was not told"
notice=""
wait_for_notice() {
    notice=$(xdotool search --onlyvisible --pid "$lonely" 2>/dev/null | while read -r w; do
        [[ "$(xdotool getwindowname "$w")" == "Veltrano Q804 RGB" ]] || { echo "$w"; break; }
    done)
    [[ -n "$notice" ]]
}
if wait_for wait_for_notice; then
    xdotool key --window "$notice" Return
fi
wait_for window_visible || fail "without a notification area the window did not show"
main=$(xdotool search --onlyvisible --name "Veltrano Q804 RGB" | head -1)
if [[ -n "$main" ]]; then
    xdotool mousemove --window "$main" 898 452 click 1
    wait_for log_has_at_least "minimised" 1 || fail "Cancel did not minimise the window"
    # No window manager here to iconify it: what matters is that it was never unmapped.
    window_visible || fail "Cancel hid the window with no notification area to come back from"
fi
timeout 30 "$program" /kill
wait "$lonely"
[[ $(log_count "message-box MAIN_NO_TRAY_NOTICE") == 1 ]] || fail "the notice showed more than once"

e2e_end "end-to-end: all checks passed"
