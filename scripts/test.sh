#!/usr/bin/env bash
# Builds everything and runs every test: the full build (GUI tests offscreen), then the core
# tests and the window's broken-skin starts again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the threaded tests under ThreadSanitizer, then every fuzz
# target for 5 s, from the seeds that find regressions (Q804_FUZZ_SECONDS overrides; a
# longer search is run by hand). The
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

q804_stage "Full build's tests"
ctest --test-dir build --output-on-failure -j "$jobs"

q804_stage "Core tests and broken-skin starts under AddressSanitizer and UndefinedBehaviorSanitizer"
CC=clang CXX=clang++ q804_configure build-asan "${sanitized[@]}" -DQ804_BUILD_GUI=ON \
    -DQ804_SANITIZE=address,undefined
cmake --build build-asan -j "$jobs" --target q804_tests_core q804_tests_sanitized
ctest --test-dir build-asan -L 'core|sanitized' --output-on-failure -j "$jobs"

q804_stage "Threaded tests under ThreadSanitizer"
CC=clang CXX=clang++ q804_configure build-tsan "${sanitized[@]}" -DQ804_SANITIZE=thread
cmake --build build-tsan -j "$jobs" --target q804_tests_threaded
ctest --test-dir build-tsan -L threaded --output-on-failure -j "$jobs"

q804_stage "Fuzzing every reader"
bash scripts/fuzz.sh "${Q804_FUZZ_SECONDS:-5}"
q804_stage ""
echo "== Every test passed in $SECONDS s"
