#!/usr/bin/env bash
# Installs what is needed, builds the program, makes a demo catalogue database (embedded
# Firebird, no server) filled through the real package imports, and starts the program on it.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
build=${VENDRA_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENDRA_BUILD_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target vendra vendra-admin vendra-supplier

demo=${VENDRA_DEMO_DIR:-$PWD/demo}
products=${VENDRA_DEMO_PRODUCTS:-100000}
database="$demo/DB/price.fdb"
if [ ! -f "$database" ]; then
  mkdir -p "$demo/DB"
  echo "Writing a demo catalogue of $products products..."
  "$build/tools/supplier/vendra-supplier" demo "$demo/packages" --products "$products"
  "$build/tools/vendra-admin" create-db "$database"
  "$build/tools/vendra-admin" import-catalogue --db "$database" "$demo/packages/update.zip"
  "$build/tools/vendra-admin" import-stock --db "$database" "$demo/packages/nalquan.zip"
  "$build/tools/vendra-admin" install-discount --db "$database" "$demo/packages/discount.zip"
  "$build/tools/vendra-admin" set-rate "$database" 41.25
fi
"$build/tools/vendra-admin" show-db "$database"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/app/vendra" "/DATABASE=$database"
fi
# No display: run the program under a virtual one and keep screenshots of what it showed.
echo
echo "No display here: running the program under Xvfb, screenshots go to $demo/screenshots"
VENDRA_BUILD_DIR=$build VENDRA_DEMO_DB=$database tools/screenshots.sh "$demo/screenshots"
echo "On a desktop, start it with: $build/app/vendra /DATABASE=$database"
