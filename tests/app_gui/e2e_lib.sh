# shellcheck shell=bash
# Sourced by the end-to-end scripts, which run the real program under a virtual X display
# with a real notification area:
#   source e2e_lib.sh
#   e2e_begin WAIT_SECONDS "$@"
# skips the script (exit 77) when xvfb-run, trayer or xdotool is missing, runs it again
# inside xvfb-run, and gives it temporary folders for every per-user path ($work, $log is
# the shell log). Then fail, wait_for (up to WAIT_SECONDS), log_count, log_has_at_least,
# window_visible and window_hidden are there to use, and e2e_end reports and exits.
# Scripts that bring their own display use e2e_require and e2e_workspace alone.

# e2e_require TOOL...: skips the script (exit 77) when one of them is missing.
e2e_require() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
            exit 77
        fi
    done
}

# e2e_workspace WAIT_SECONDS: the temporary per-user folders and the shell log.
e2e_workspace() {
    e2e_wait_tenths=$(($1 * 10))
    work=$(mktemp -d)
    trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
    mkdir -m 700 "$work/runtime"
    export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
    export XDG_RUNTIME_DIR="$work/runtime" Q804_SHELL_LOG="$work/shell.log"
    unset QT_QPA_PLATFORM
    mkdir -p "$HOME"
    log="$work/shell.log"
    failures=0
}

e2e_begin() {
    local wait_seconds=$1
    shift
    e2e_require xvfb-run trayer xdotool
    if [[ -z "${Q804_E2E_INSIDE:-}" ]]; then
        export Q804_E2E_INSIDE=1
        exec xvfb-run -a -s "-screen 0 1600x900x24" bash "$0" "$@"
    fi
    e2e_workspace "$wait_seconds"
}

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# Waits for a condition (a command), up to the wait e2e_begin was given.
wait_for() {
    local i
    for ((i = 0; i < e2e_wait_tenths; i++)); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}
# How many lines of the shell log are exactly the text.
log_count() {
    local n
    n=$(grep -c -x -- "$1" "$log" 2>/dev/null)
    echo "${n:-0}"
}
log_has_at_least() { (($(log_count "$1") >= $2)); }
window_visible() { xdotool search --onlyvisible --name "^Veltrano Q804 RGB$" >/dev/null 2>&1; }
window_hidden() { ! window_visible; }

# e2e_end MESSAGE: on failures, shows the shell log and the program's output and exits 1;
# else prints the message.
e2e_end() {
    if ((failures > 0)); then
        echo "--- shell log"
        cat "$log"
        echo "--- program output"
        cat "$work"/*.out
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "$1"
}
