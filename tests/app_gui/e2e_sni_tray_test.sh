#!/usr/bin/env bash
# The configurator at a login where the panel comes after the programs of the autostart, on
# a StatusNotifierItem tray (the protocol of KDE Plasma, and of GNOME with its AppIndicator
# extension) and on an XEmbed one (trayer): started with /Start before any notification area
# exists, it waits quietly and puts its icon there once one comes; it comes back after the
# panel restarts; the tray menu keeps its item ids between openings.
#   e2e_sni_tray_test.sh <q804-config>
# Exits 77 (skipped) when a tool is missing (scripts/deps.sh installs them).
set -uo pipefail

program=${1:?usage: e2e_sni_tray_test.sh <q804-config>}
# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
e2e_require dbus-run-session gdbus status-notifier-watcher gtk-sni-tray-standalone
# A session bus of its own, which the virtual display's programs share.
if [[ -z "${Q804_E2E_BUS:-}" ]]; then
    export Q804_E2E_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
fi
e2e_begin 20 "$@"

watcher_get() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher \
        --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierWatcher "$1" 2>/dev/null
}
# The first registered item, as "SERVICE PATH"; nothing when none is.
registered_item() {
    local items entry
    items=$(watcher_get RegisteredStatusNotifierItems) || return 1
    entry=$(grep -o "'[^']*'" <<<"$items" | head -1 | tr -d "'")
    [[ -n "$entry" ]] || return 1
    if [[ $entry == */* ]]; then
        echo "${entry%%/*} /${entry#*/}"
    else
        echo "$entry /StatusNotifierItem"
    fi
}
item_registered() { registered_item >/dev/null; }
start_panel() {
    status-notifier-watcher >>"$work/watcher.log" 2>&1 &
    watcher=$!
    sleep 0.5
    gtk-sni-tray-standalone >>"$work/host.log" 2>&1 &
    host=$!
}
stop_panel() {
    kill "$host" "$watcher" 2>/dev/null
    wait "$host" "$watcher" 2>/dev/null
}

# 1. Started with /Start before any notification area; the panel comes 3 s later.
"$program" /Start --simulate >"$work/sni.out" 2>&1 &
configurator=$!
wait_for log_has_at_least "tray-waiting" 1 || fail "the start did not wait for a notification area"
sleep 3
start_panel
wait_for item_registered || fail "no item was registered once the panel came"
window_hidden || fail "a window showed although started with /Start"
grep -qx "tray-missing" "$log" && fail "the start said there was no notification area"
grep -q "MAIN_NO_TRAY_NOTICE" "$log" && fail "the user was told of a missing notification area"

# 2. The panel restarts (plasmashell does): the item is registered again.
first=$(registered_item)
stop_panel
wait_for log_has_at_least "tray-gone" 1 || fail "the panel's going was not noticed"
start_panel
wait_for item_registered || fail "the item did not come back after the panel restarted"

# 3. The menu read twice keeps its ids; "Open", by the id read before the opening, opens.
read -r service path <<<"$(registered_item)"
menu=$(gdbus call --session --dest "$service" --object-path "$path" \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu |
    grep -o "'/[^']*'" | tr -d "'")
layout() {
    gdbus call --session --dest "$service" --object-path "$menu" \
        --method com.canonical.dbusmenu.GetLayout 0 -- -1 "@as []"
}
ids() { layout | grep -o "<([0-9]*, {'[^']*': <[^>]*>, [^}]*}" | tr '\n' ' '; }
before=$(layout)
open_id=$(grep -o "([0-9]*, {[^}]*'label': <'[^']*'>" <<<"$before" | grep -i "open" |
    grep -o "^([0-9]*" | tr -d '(' | head -1)
ids_before=$(ids)
gdbus call --session --dest "$service" --object-path "$menu" \
    --method com.canonical.dbusmenu.AboutToShow 0 >/dev/null
ids_after=$(ids)
[[ -n "$ids_before" && "$ids_before" == "$ids_after" ]] ||
    fail "the menu's ids changed between openings: '$ids_before' then '$ids_after'"
if [[ -z "$open_id" ]]; then
    fail "no Open item in the menu: $before"
else
    gdbus call --session --dest "$service" --object-path "$menu" \
        --method com.canonical.dbusmenu.Event "$open_id" clicked '<0>' 0 >/dev/null
    wait_for window_visible || fail "Open, by the id read before, did not show the window"
fi
timeout 30 "$program" /kill
wait "$configurator"
stop_panel

# 4. The same order with an XEmbed tray (trayer) coming 3 s after the start.
rm -f "$log"
"$program" /Start --simulate >"$work/xembed.out" 2>&1 &
configurator=$!
wait_for log_has_at_least "tray-waiting" 1 || fail "the XEmbed start did not wait"
sleep 3
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
    >"$work/trayer.log" 2>&1 &
tray_panel=$!
wait_for log_has_at_least "tray-back" 1 || fail "the icon did not come into the XEmbed tray"
window_hidden || fail "a window showed although started with /Start (XEmbed)"
grep -q "MAIN_NO_TRAY_NOTICE" "$log" && fail "the user was told of a missing tray (XEmbed)"
timeout 30 "$program" /kill
wait "$configurator"
kill "$tray_panel" 2>/dev/null

e2e_end "end-to-end on late notification areas: all checks passed"
