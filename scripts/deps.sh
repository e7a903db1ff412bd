# Sourced by the build scripts: installs the Debian packages the project needs, only those
# that are missing, so a machine that has them all builds without touching apt; and
# configures build folders the same way for every script.

# What building and running the two programs needs. The test libraries are among them so
# that the run command's build folder is configured as the test command's and can be reused
# by it.
Q804_RUN_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-wayland
    libhidapi-dev libudev-dev libx11-dev
    usb.ids linux-libc-dev
)
# What the tests need besides: virtual X displays with a notification area of each kind for
# the desktop tests (XEmbed: trayer; StatusNotifierItem: a watcher and a standalone host on a
# session bus), a headless Wayland compositor, clang for the sanitizer and fuzzer builds, the
# packaging tools.
Q804_TEST_PACKAGES=(
    xvfb xauth xdotool trayer dbus libglib2.0-bin haskell-status-notifier-item-utils
    haskell-gtk-sni-tray-utils
    weston
    clang libclang-rt-14-dev
    dpkg-dev desktop-file-utils lintian appstream devscripts bash-completion
)

# q804_ensure_packages [PACKAGE...]: the run packages and any others named.
q804_ensure_packages() {
    local missing=()
    local pkg
    for pkg in "${Q804_RUN_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null | grep -qx installed; then
            missing+=("$pkg")
        fi
    done
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    local sudo=()
    if ((EUID != 0)); then
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# The full build's settings, shared by the run and test commands so that one folder serves both.
Q804_MAIN_BUILD=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)

q804_jobs() {
    nproc 2>/dev/null || echo 2
}

# q804_configure BUILD_DIR [CMAKE_ARGS...]: configures a build folder with Ninja, which
# schedules the two cores better than make; a folder made earlier with another generator
# keeps it, since CMake cannot change a folder's generator.
q804_configure() {
    local dir=$1
    shift
    local generator=()
    if [[ ! -f $dir/CMakeCache.txt ]] && command -v ninja >/dev/null; then
        generator=(-G Ninja)
    fi
    cmake -S . -B "$dir" "${generator[@]}" "$@"
}

# q804_stage NAME: prints a stage's heading with the time the stage before it took, so that
# a log shows where a run's time goes.
q804_stage() {
    local now=$SECONDS
    if [[ -n ${q804_stage_name:-} ]]; then
        printf -- '-- %s took %d s\n' "$q804_stage_name" $((now - q804_stage_start))
    fi
    q804_stage_name=$1
    q804_stage_start=$now
    [[ -n $1 ]] && printf '== %s\n' "$1"
    return 0
}
