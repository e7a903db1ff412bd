#!/usr/bin/env bash
# The Debian package built from this build tree: what it holds, what it depends on, that its
# desktop entries are valid and, where the machine allows (root, dpkg, the package not
# installed already), that it installs, runs from where it is installed and removes cleanly.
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

contents=$(dpkg-deb -c "$package" | awk '{print $6}')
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
    ./usr/share/applications/q804-config.desktop \
    ./etc/xdg/autostart/q804-config-autostart.desktop \
    ./usr/lib/udev/rules.d/70-veltrano-q804.rules \
    ./usr/share/icons/hicolor/16x16/apps/q804-config.png \
    ./usr/share/icons/hicolor/48x48/apps/q804-config.png \
    ./usr/share/icons/hicolor/256x256/apps/q804-config.png \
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
desktop-file-validate "$work/root/usr/share/applications/q804-config.desktop"
desktop-file-validate "$work/root/etc/xdg/autostart/q804-config-autostart.desktop"
grep -qx 'Exec=q804-config /Start' "$work/root/etc/xdg/autostart/q804-config-autostart.desktop" ||
    fail "the autostart entry does not start hidden"
gzip -t "$work/root/usr/share/man/man1/q804ctl.1.gz"
# The programs and the package carry one version, the project's.
version=$(dpkg-deb -f "$package" Version)
for program in q804-config q804ctl; do
    said=$("$work/root/usr/bin/$program" --version) || fail "$program --version failed"
    [[ $said == "$program $version" ]] || fail "$program --version says '$said', the package $version"
done
bash -n "$work/root/usr/share/bash-completion/completions/q804ctl"

if ((EUID != 0)) || ! command -v dpkg >/dev/null || dpkg -s q804-config >/dev/null 2>&1; then
    echo "install check skipped (needs root and a machine without the package installed)"
    exit 0
fi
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
dpkg -r q804-config >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "dpkg -r"; }
((installed_ok)) || fail "the installed programs do not run"
for path in /usr/bin/q804-config /usr/bin/q804ctl /usr/share/veltrano-q804 \
    /usr/lib/udev/rules.d/70-veltrano-q804.rules /etc/xdg/autostart/q804-config-autostart.desktop; do
    [[ ! -e $path ]] || fail "$path is left after dpkg -r"
done
echo "installed, ran and removed cleanly"
