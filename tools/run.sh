#!/usr/bin/env bash
# Installs what is needed, builds the program, creates a demo catalogue database
# (embedded Firebird, no server) and shows it.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
build=${VENDRA_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENDRA_BUILD_TESTS=OFF
cmake --build "$build" -j"$(nproc)"

demo=${VENDRA_DEMO_DIR:-$PWD/demo}
mkdir -p "$demo/DB"
if [ ! -f "$demo/DB/price.fdb" ]; then
  "$build/tools/vendra-admin" create-db "$demo/DB/price.fdb"
fi
"$build/tools/vendra-admin" show-db "$demo/DB/price.fdb"
