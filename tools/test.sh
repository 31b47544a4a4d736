#!/usr/bin/env bash
# Installs what is needed, builds everything, runs the fuzz targets for a bounded time, then
# the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
build=${VENDRA_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
# Any CMake generator must do: the default one (make) creates no output folders by itself.
cmake -S . -B "$build-default-generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENDRA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build-default-generator" --target app_test_locales vendra_app_core
# The readers of outside input under libFuzzer and the sanitizers, briefly.
tools/fuzz.sh "${VENDRA_FUZZ_SECONDS:-15}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600
