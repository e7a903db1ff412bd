#!/usr/bin/env bash
# The Debian package built from this build tree: what it holds, what it depends on, that its
# desktop entries are valid and, where the machine allows (root, dpkg, the package not
# installed already), that it installs, runs from where it is installed and removes cleanly.
# Debian's own checkers judge it too: lintian, appstreamcli, desktop-file-validate and
# hardening-check, any error or warning of theirs a failure.
#
#   tests/packaging/package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
package=$(ls "$work"/out/*.deb)
echo "package: $(basename "$package")"

# The program's id for the desktop, as the build names its files.
app_id=org.q804config.Configurator
contents=$(dpkg-deb -c "$package" | awk '{print $6}')
size=$(stat -c %s "$package")
echo "package size: $size bytes"
((size < 5 * 1024 * 1024)) || fail "the package is $size bytes, over 5 MB"
for path in \
    ./usr/bin/q804-config \
    ./usr/bin/q804ctl \
    ./usr/share/veltrano-q804/Lang0409.ini \
    ./usr/share/veltrano-q804/Lang0804.ini \
    ./usr/share/veltrano-q804/Help/index.html \
    ./usr/share/veltrano-q804/Skins/Main.ini \
    ./usr/share/veltrano-q804/Skins/main_back.jpg \
    ./usr/share/veltrano-q804/Skins/main_back@2x.jpg \
    ./usr/share/veltrano-q804/Skins/UserDengColor_3.userd \
    ./usr/share/applications/$app_id.desktop \
    ./usr/share/metainfo/$app_id.metainfo.xml \
    ./etc/xdg/autostart/$app_id.desktop \
    ./usr/share/doc/q804-config/copyright \
    ./usr/share/doc/q804-config/changelog.gz \
    ./usr/lib/udev/rules.d/70-veltrano-q804.rules \
    ./usr/share/icons/hicolor/16x16/apps/$app_id.png \
    ./usr/share/icons/hicolor/48x48/apps/$app_id.png \
    ./usr/share/icons/hicolor/256x256/apps/$app_id.png \
    ./usr/share/man/man1/q804-config.1.gz \
    ./usr/share/man/man1/q804ctl.1.gz \
    ./usr/share/bash-completion/completions/q804ctl; do
    grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done
if grep -E '_tests$|_bench$|fuzz_|q804-skingen|q804-skinshot' <<<"$contents"; then
    fail "the package holds build tools or tests"
fi

depends=$(dpkg-deb -f "$package" Depends)
echo "depends: $depends"
for library in libc6 libqt6widgets6 libqt6gui6 libhidapi-hidraw0; do
    grep -q "$library" <<<"$depends" || fail "Depends does not name $library"
done
dpkg-deb -e "$package" "$work/control"
grep -q "udevadm control --reload-rules" "$work/control/postinst" || fail "postinst reloads no rules"
grep -q "udevadm trigger" "$work/control/postinst" || fail "postinst triggers nothing"

dpkg-deb -x "$package" "$work/root"
# desktop-file-validate exits 0 on warnings; any line it prints is a finding.
for entry in usr/share/applications/$app_id.desktop etc/xdg/autostart/$app_id.desktop; do
    said=$(desktop-file-validate "$work/root/$entry" 2>&1) || fail "desktop-file-validate $entry: $said"
    [[ -z $said ]] || fail "desktop-file-validate $entry: $said"
    grep -qx 'TryExec=q804-config' "$work/root/$entry" || fail "$entry has no TryExec"
    grep -q '^Name\[zh_CN\]=' "$work/root/$entry" || fail "$entry has no Chinese name"
done
# An X desktop matches the window to its entry by the class the program gives its window.
grep -qx 'StartupWMClass=q804-config' "$work/root/usr/share/applications/$app_id.desktop" ||
    fail "the menu entry does not name the window's class"
autostart=$work/root/etc/xdg/autostart/$app_id.desktop
grep -qx 'Exec=q804-config /Start' "$autostart" || fail "the autostart entry does not start hidden"
grep -qx "/etc/xdg/autostart/$app_id.desktop" "$work/control/conffiles" ||
    fail "the autostart entry is not a conffile"
said=$(appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $said"
grep -qE '^[EW]:' <<<"$said" && fail "appstreamcli validate: $said"
grep -q '<modalias>usb:v0C45p5004d\*</modalias>' "$work/root/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "the metainfo does not name the keyboard's modalias"
# Control-flow protection is left out: Debian 12's start-up objects (crt1.o) carry no CET
# mark, so no program linked there gets one (hardening-check says "no" of /usr/bin/ls too).
for program in q804-config q804ctl; do
    hardening-check --nocfprotection "$work/root/usr/bin/$program" >"$work/hardening.log" 2>&1 ||
        { cat "$work/hardening.log" >&2; fail "hardening-check $program"; }
done
# lintian's info tags stay (--pedantic shows them); errors and warnings fail.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps.sh installs it)"
lintian --pedantic -I --tag-display-limit 0 "$package" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
! grep -qE '^[EW]:' "$work/lintian.log" || fail "lintian reports errors or warnings"
gzip -t "$work/root/usr/share/man/man1/q804ctl.1.gz"
# Each page's date parses; q804ctl's names every command with its --help, the environment
# and the files.
for page in q804-config q804ctl; do
    date=$(zcat "$work/root/usr/share/man/man1/$page.1.gz" | awk -F'"' '/^\.TH/ { print $2 }')
    date -d "$date" >/dev/null 2>&1 || fail "$page.1's date '$date' does not parse"
    zcat "$work/root/usr/share/man/man1/$page.1.gz" | grep -q '^\.SH ENVIRONMENT' ||
        fail "$page.1 has no ENVIRONMENT"
done
man_page=$(zcat "$work/root/usr/share/man/man1/q804ctl.1.gz")
grep -q '^\.SH FILES' <<<"$man_page" || fail "q804ctl.1 has no FILES"
for command in $("$work/root/usr/bin/q804ctl" --help | awk '/^Commands:/ { on = 1; next } on && NF == 0 { exit } on { print $1 }'); do
    grep -q "^\.SS \"q804ctl $command\"" <<<"$man_page" || fail "q804ctl.1 leaves out $command"
done
for text in 'macro:ID\[:LOOPS\]' '\\-\\-firmware' '\\-\\-replace' 'loops = N'; do
    grep -q -- "$text" <<<"$man_page" || fail "q804ctl.1 leaves out $text"
done
# The programs and the package carry one version, the project's.
version=$(dpkg-deb -f "$package" Version)
for program in q804-config q804ctl; do
    said=$("$work/root/usr/bin/$program" --version) || fail "$program --version failed"
    [[ $said == "$program $version" ]] || fail "$program --version says '$said', the package $version"
done
bash -n "$work/root/usr/share/bash-completion/completions/q804ctl"

# A package removed but not purged (its conffile kept) is no reason to skip: the run below
# installs over it and purges it.
status=$(dpkg-query -W -f='${db:Status-Status}' q804-config 2>/dev/null || true)
if ((EUID != 0)) || ! command -v dpkg >/dev/null || [[ -n $status && $status != config-files ]]; then
    echo "install check skipped (needs root and a machine without the package installed)"
    exit 0
fi
autostart_path=/etc/xdg/autostart/$app_id.desktop
# Whatever happens below, the machine is left without the package.
trap 'dpkg -P q804-config >/dev/null 2>&1; rm -rf "$work"' EXIT

# The same package one version on, for the upgrade.
mkdir -p "$work/next"
dpkg-deb -R "$package" "$work/next/root"
sed -i "s/^Version: .*/Version: $version+next/" "$work/next/root/DEBIAN/control"
dpkg-deb -Zgzip -z1 -b "$work/next/root" "$work/next/q804-config-next.deb" >/dev/null

dpkg -i "$package" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg -i"; }
installed_ok=1
{
    # The installed programs find their data under /usr/share, far from the build tree.
    export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
    mkdir -p "$HOME"
    /usr/bin/q804ctl sim new "$work/kb.state" >/dev/null
    /usr/bin/q804ctl --simulate="$work/kb.state" lighting show --json >/dev/null
    ! ldd /usr/bin/q804-config | grep -q "not found"
    [[ -f /usr/share/veltrano-q804/Skins/Main.ini ]]
} || installed_ok=0
((installed_ok)) || fail "the installed programs do not run"

# An administrator turns the login start off; the upgrade keeps that.
echo "Hidden=true" >>"$autostart_path"
dpkg -i --force-confold "$work/next/q804-config-next.deb" </dev/null >"$work/upgrade.log" 2>&1 ||
    { cat "$work/upgrade.log" >&2; fail "dpkg -i (upgrade)"; }
grep -qx "Hidden=true" "$autostart_path" || fail "the upgrade lost the edit of $autostart_path"

dpkg -r q804-config >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "dpkg -r"; }
for path in /usr/bin/q804-config /usr/bin/q804ctl /usr/share/veltrano-q804 \
    /usr/lib/udev/rules.d/70-veltrano-q804.rules "/usr/share/metainfo/$app_id.metainfo.xml"; do
    [[ ! -e $path ]] || fail "$path is left after dpkg -r"
done
grep -qx "Hidden=true" "$autostart_path" || fail "dpkg -r did not keep the edited $autostart_path"
dpkg -P q804-config >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "dpkg -P"; }
[[ ! -e $autostart_path ]] || fail "$autostart_path is left after dpkg -P"
! dpkg-query -W q804-config >/dev/null 2>&1 || fail "dpkg still knows q804-config after dpkg -P"
echo "installed, ran, upgraded keeping the edited autostart entry, removed and purged cleanly"
