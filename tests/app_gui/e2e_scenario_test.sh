#!/usr/bin/env bash
# One user's session with the configurator, end to end, on the simulated keyboard: under a
# virtual X display with a real notification area (trayer), driven by xdotool through the
# tray icon's menu, the main window and the assignment editor. It starts hidden, meets the
# keyboard, opens by itself, remaps a key, records a macro, sets the lighting and paints
# keys, switches profile, backs up, loses and finds the keyboard, restores and quits; what
# the keyboard then holds is read back with q804ctl.
#   e2e_scenario_test.sh <q804-config> <q804ctl> <q804-x-screen-grab>
# A screenshot of the whole screen is taken at each step, into $Q804_E2E_SHOTS when set
# (docs/screenshots), else into a temporary folder. Exits 77 (skipped) when a tool is missing.
set -uo pipefail

program=${1:?usage: e2e_scenario_test.sh <q804-config> <q804ctl> <q804-x-screen-grab>}
ctl=${2:?usage: e2e_scenario_test.sh <q804-config> <q804ctl> <q804-x-screen-grab>}
grab=${3:?usage: e2e_scenario_test.sh <q804-config> <q804ctl> <q804-x-screen-grab>}
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
e2e_begin 15 "$@"
state="$work/keyboard.state"
backup="$work/backup.fwc"
shots=${Q804_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
skins="$(dirname "$program")/Skins"
step=0

# Waits for one more line than there were when `mark` was called.
mark() { marked=$(log_count "$1"); }
wait_log() { wait_for log_has_at_least "$1" $((marked + 1)); }
main_window() { xdotool search --onlyvisible --name "^Veltrano Q804 RGB$" | head -1; }

# The whole screen, numbered in the order of the steps.
shot() {
    step=$((step + 1))
    sleep 0.4  # the last repaint
    "$grab" "$shots/$(printf 'e2e-%02d-%s.png' "$step" "$1")" || fail "no screenshot for $1"
}

# The centre of a control, "x y", from the generated skin layout: the script clicks where
# the program places it.
centre() {
    local line
    line=$(grep -m1 "^$2=" "$skins/$1.ini") || {
        echo "no $2 in $1.ini" >&2
        return 1
    }
    IFS=, read -r x y w h <<<"${line#*=}"
    echo "$((x + w / 2)) $((y + h / 2))"
}
click_control() {  # window, skin file, control
    local at
    at=$(centre "$2" "$3") || return 1
    # shellcheck disable=SC2086  # "x y"
    xdotool mousemove --window "$1" $at click 1
    sleep 0.3
}

# The tray icon: the program's small window inside the panel.
tray_icon() {
    xdotool search --class q804-config 2>/dev/null | while read -r w; do
        geometry=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ {print $2}')
        width=${geometry%x*}
        if ((width > 0 && width < 64)); then
            echo "$w"
            break
        fi
    done
}
# Opens the tray icon's menu and walks it with the keyboard: Open, About, Exit, then the
# "Simulated keyboard" submenu (Plug in, Unplug, ...).
tray_menu() {
    local icon
    icon=$(tray_icon)
    [[ -n "$icon" ]] || {
        fail "no tray icon window found"
        return 1
    }
    xdotool mousemove --window "$icon" 8 8 click 3
    sleep 0.6
    xdotool key --delay 120 "$@"
    sleep 0.3
}
sim_plug() { tray_menu Down Down Down Down Right Return; }
sim_unplug() { tray_menu Down Down Down Down Right Down Return; }
tray_exit() { tray_menu Down Down Down Return; }

# A visible window of the program other than the main window (an editor, a file dialog).
other_window() {
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null | while read -r w; do
        name=$(xdotool getwindowname "$w" 2>/dev/null)
        [[ "$name" == "Veltrano Q804 RGB" ]] && continue
        geometry=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ {print $2}')
        width=${geometry%x*}
        if ((width > 200)); then
            echo "$w"
            break
        fi
    done
}
find_other() { other=$(other_window); [[ -n "$other" ]]; }
# Types a path into the toolkit's file dialog (its name field has the focus), takes the
# step's screenshot and accepts.
answer_file_dialog() {
    if wait_for find_other; then
        xdotool windowfocus --sync "$other" 2>/dev/null
        sleep 0.3
        xdotool type --delay 20 "$1"
        shot "$2"
        xdotool key Return
    else
        fail "no file dialog showed"
    fi
}

"$ctl" sim new "$state" >/dev/null || fail "could not make the keyboard's state file"

trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
    >"$work/trayer.log" 2>&1 &
sleep 1

# 1. Started at login (/Start): only the tray icon shows.
"$program" /Start --simulate="$state" >"$work/first.out" 2>&1 &
pid=$!
wait_for log_has_at_least "tray 141" 1 || fail "the keyboard never showed in the tray icon"
window_hidden || fail "the window showed although started with /Start"
shot started-hidden

# 2. The keyboard leaves and comes back through the tray menu's simulated keyboard; a
#    program started with /Start stays in the tray.
mark "tray 128"
sim_unplug
wait_log "tray 128" || fail "unplugging did not change the tray icon"
mark "tray 141"
sim_plug
wait_log "tray 141" || fail "plugging in did not change the tray icon"
window_hidden || fail "the window showed on the keyboard's arrival after /Start"
shot plugged-in-tray

# 3. Started without /Start with the keyboard present: the window opens by itself.
timeout 30 "$program" /Kill
wait "$pid"
mark "shown"
"$program" --simulate="$state" >"$work/second.out" 2>&1 &
pid=$!
wait_log "shown" || fail "the window did not open by itself on the keyboard's arrival"
wait_for window_visible || fail "the auto-opened window is not on screen"
main=$(main_window)
shot auto-opened

# 4. Caps Lock becomes Left Ctrl: its key opens the editor, Left Ctrl is captured, OK, Apply.
if [[ -n "$main" ]]; then
    click_control "$main" Main KEY_03A
    if wait_for find_other; then
        editor=$other
        click_control "$editor" Composite FUNC_KEY_INPUT
        xdotool windowfocus --sync "$editor" 2>/dev/null
        xdotool key control
        sleep 0.3
        shot remap-editor
        click_control "$editor" Composite CONTROL_OK
    else
        fail "the key's editor did not open"
    fi
    mark "apply ok"
    click_control "$main" Main CONTROL2_APPLY
    wait_log "apply ok" || fail "Apply after the remap did not finish"
    shot remapped
fi

# 5. A macro recorded in the macro manager: Add, Record, h i Return typed, Stop, OK, Apply.
if [[ -n "$main" ]]; then
    click_control "$main" Main FUNC_MACRO
    if wait_for find_other; then
        editor=$other
        click_control "$editor" Composite FUNC_MACRO_ADD
        click_control "$editor" Composite FUNC_MACRO_RECORD
        xdotool windowfocus --sync "$editor" 2>/dev/null
        xdotool key --delay 150 h i Return
        sleep 0.3
        shot macro-recording
        click_control "$editor" Composite FUNC_MACRO_RECORD
        shot macro-recorded
        click_control "$editor" Composite CONTROL_OK
    else
        fail "the macro manager did not open"
    fi
    mark "apply ok"
    click_control "$main" Main CONTROL2_APPLY
    wait_log "apply ok" || fail "Apply after the macro did not finish"
fi

# 6. Lighting: the view on, the first effect, brighter; then the per-key effect (the list's
#    last) and the brush painting W, A, S and D.
if [[ -n "$main" ]]; then
    click_control "$main" Main CONTROL_DengStaPic
    click_control "$main" Main CONTROL_XGcombox
    xdotool key Home Return
    sleep 0.5
    click_control "$main" Main CONTROL_Add
    click_control "$main" Main CONTROL_Add
    shot lighting
    click_control "$main" Main CONTROL_XGcombox
    xdotool key End Return
    sleep 0.5
    click_control "$main" Main CONTROL_USERgjStaPic1
    for key in KEY_011 KEY_01E KEY_01F KEY_020; do
        click_control "$main" Main "$key"
    done
    shot per-key-painted
fi

# 7. Profile 2.
if [[ -n "$main" ]]; then
    click_control "$main" Main FUNC_PROFILE2
    wait_for grep -q "^lighting 2 effect" "$log" || fail "the window did not switch to profile 2"
    shot profile-2
fi

# 8. Backup through the window's menu (Restore, Backup) into a profile file.
if [[ -n "$main" ]]; then
    mark "backup $backup"
    click_control "$main" Main CONTROL_MENU
    xdotool key Down Down Return
    answer_file_dialog "$backup" backup-dialog
    wait_log "backup $backup" || fail "the backup was not written"
    [[ -s "$backup" ]] || fail "no backup file"
fi

# 9. Unplugged: the window goes to the tray. Plugged in again: the icon says so, and a click
#    on it opens the window.
mark "hidden"
sim_unplug
wait_log "hidden" || fail "unplugging did not send the window away"
wait_for window_hidden || fail "the window stayed on screen without its keyboard"
shot unplugged
mark "tray 141"
sim_plug
wait_log "tray 141" || fail "plugging in again did not change the tray icon"
icon=$(tray_icon)
[[ -n "$icon" ]] && xdotool mousemove --window "$icon" 8 8 click 1
wait_for window_visible || fail "the tray icon did not open the window after the replug"
main=$(main_window)
shot replugged

# 10. A change the backup does not have: Caps Lock of profile 1 back to its factory function
#     (the editor's Clear). Then the backup is restored, which must bring Left Ctrl back.
if [[ -n "$main" ]]; then
    click_control "$main" Main FUNC_PROFILE1
    sleep 1
    click_control "$main" Main KEY_03A
    if wait_for find_other; then
        editor=$other
        click_control "$editor" Composite CONTROL_CLEAR
        click_control "$editor" Composite CONTROL_OK
    else
        fail "the key's editor did not open after the replug"
    fi
    mark "apply ok"
    click_control "$main" Main CONTROL2_APPLY
    wait_log "apply ok" || fail "Apply after clearing Caps Lock did not finish"
    shot caps-lock-cleared
fi

# 11. Restore the backup.
if [[ -n "$main" ]]; then
    mark "restore ok"
    click_control "$main" Main CONTROL_MENU
    xdotool key Down Return
    answer_file_dialog "$backup" restore-dialog
    wait_log "restore ok" || fail "the restore did not finish"
    shot restored
fi

# 12. Quit from the tray menu.
mark "quit"
tray_exit
wait_log "quit" || fail "Exit did not quit"
wait "$pid"
rc=$?
((rc == 0)) || fail "the program ended with $rc"
[[ -z "$(tray_icon)" ]] || fail "the tray icon outlived the program"
shot quit

# What the keyboard holds now, read by the command-line tool once the program has gone.
q() { "$ctl" --simulate="$state" "$@"; }
q info --json >"$work/info.json" 2>&1 || fail "q804ctl info failed"
q lighting show --profile 1 --json >"$work/lighting1.json" 2>&1 || fail "q804ctl lighting failed"
q macro list --json >"$work/macros.json" 2>&1 || fail "q804ctl macro list failed"
"$ctl" sim dump "$state" --json >"$work/dump.json" 2>&1 || fail "q804ctl sim dump failed"
"$ctl" sim new "$work/fresh.state" >/dev/null && "$ctl" sim dump "$work/fresh.state" --json >"$work/fresh.json"
# Profile 1 was clicked last; a restore leaves the keyboard on its profile.
grep -q '"current_profile": 1' "$work/info.json" || fail "the keyboard is not on profile 1"
grep -q '"effect": 20, "brightness": 5' "$work/lighting1.json" ||
    fail "profile 1 does not have the per-key effect at full brightness"
grep -q '"name": "Macro #1", "actions": 6' "$work/macros.json" ||
    fail "the recorded macro is not h, i, Return pressed and released"
# The first profile's key table against a factory-fresh keyboard's, 3-byte records: Caps
# Lock (a key with usage 0x39) now sends the Left Ctrl modifier, and G9, where the macro
# manager opened, plays macro 1.
first_region() { grep -o "\"$1\": \[\"[0-9a-f]*\"" "$2" | sed 's/.*\["//; s/"$//'; }
now=$(first_region key_tables "$work/dump.json")
was=$(first_region key_tables "$work/fresh.json")
changed=""
for ((i = 0; i < ${#was}; i += 6)); do
    [[ "${now:i:6}" != "${was:i:6}" ]] && changed+="${was:i:6}>${now:i:6} "
done
[[ "$changed" == *"020239>020101 "* ]] || fail "Caps Lock is not Left Ctrl on the keyboard: $changed"
[[ "$changed" == *">0501"* ]] || fail "no key plays macro 1 on the keyboard: $changed"
[[ "$(first_region colours "$work/dump.json")" != "$(first_region colours "$work/fresh.json")" ]] ||
    fail "the first profile's per-key colours are the factory ones"

e2e_end "end-to-end scenario: all checks passed; screenshots in $shots"
