# shellcheck shell=bash
# Sourced by the benchmark scripts: starts Xvfb on a display number no other X server holds
# (another may run on this machine) and waits until it answers. Sets `display` and `xvfb`
# (its process id, for the caller's clean-up); exits 2 when no server comes up.
start_xvfb() {
    for tool in Xvfb xdotool; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
    done
    display=
    for n in $(shuf -i 90-189); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            display=:$n
            break
        fi
    done
    [ -n "$display" ] || { echo "no free X display number" >&2; exit 2; }
    Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    # shellcheck disable=SC2034 # for the caller's clean-up
    xvfb=$!
    for _ in $(seq 100); do
        if DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    echo "Xvfb did not start on $display" >&2
    exit 2
}
