#!/usr/bin/env bash
# Builds everything and runs every test: the full build (GUI tests offscreen), then the core
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer, then the threaded tests
# under ThreadSanitizer, then every fuzz target for 30 s (Q804_FUZZ_SECONDS overrides). The
# full build's folder is the run command's, so a build made by `scripts/run.sh` is reused. The
# sanitizer builds use clang, which compiles them in about half the time g++ takes, and make
# only the test programs they run. Each stage says how long it took (docs/building.md).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
q804_ensure_packages "${Q804_TEST_PACKAGES[@]}"

jobs=$(q804_jobs)
export QT_QPA_PLATFORM=offscreen
# The sanitizer folders run each test program whole: it starts once instead of once a test.
sanitized=(-DCMAKE_BUILD_TYPE=Debug -DQ804_BUILD_GUI=OFF -DQ804_BUILD_BENCHMARKS=OFF
    -DQ804_WITH_HIDAPI=OFF -DQ804_TEST_WHOLE_PROGRAMS=ON)

q804_stage "Full build"
q804_configure build "${Q804_MAIN_BUILD[@]}"
cmake --build build -j "$jobs"

q804_stage "Full build's tests, the AddressSanitizer build beside them"
# The desktop tests spend much of their time waiting for windows and timers. The sanitizer
# build takes the cores they leave idle: it runs at idle priority, so the tests always come
# first and their timing stays as it is alone.
CC=clang CXX=clang++ q804_configure build-asan "${sanitized[@]}" -DQ804_SANITIZE=address,undefined \
    >/dev/null
set -m  # the build in a process group of its own, so that a failure stops all of it
chrt --idle 0 cmake --build build-asan -j "$jobs" --target q804_tests_core \
    >build-asan/background-build.log 2>&1 &
asan_build=$!
set +m
trap 'kill -- -$asan_build 2>/dev/null || true' EXIT
ctest --test-dir build --output-on-failure -j "$jobs"

q804_stage "Core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
if ! wait "$asan_build"; then
    tail -n 80 build-asan/background-build.log
    echo "the AddressSanitizer build failed (log: build-asan/background-build.log)"
    exit 1
fi
trap - EXIT
ctest --test-dir build-asan -L core --output-on-failure -j "$jobs"

q804_stage "Threaded tests under ThreadSanitizer"
CC=clang CXX=clang++ q804_configure build-tsan "${sanitized[@]}" -DQ804_SANITIZE=thread
cmake --build build-tsan -j "$jobs" --target q804_tests_threaded
ctest --test-dir build-tsan -L threaded --output-on-failure -j "$jobs"

q804_stage "Fuzzing every reader"
bash scripts/fuzz.sh ${Q804_FUZZ_SECONDS:+"$Q804_FUZZ_SECONDS"}
q804_stage ""
echo "== Every test passed in $SECONDS s"
