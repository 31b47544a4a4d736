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
customer=4711
database="$demo/DB/price.fdb"
# The supplier's packages: the catalogue and the stock are in the demo catalogue already; the
# customer's own settings (the customer number, the rate, the personal discounts) are left to
# the first start, as a customer meets them.
if [ ! -f "$demo/site/update.zip" ]; then
  echo "Writing the supplier's demo packages of $products products..."
  "$build/tools/supplier/vendra-supplier" demo "$demo/site" --products "$products" --customer "$customer"
fi
if [ ! -f "$database" ]; then
  mkdir -p "$demo/DB"
  "$build/tools/vendra-admin" create-db "$database.part"
  "$build/tools/vendra-admin" import-catalogue --db "$database.part" "$demo/site/update.zip"
  "$build/tools/vendra-admin" import-stock --db "$database.part" "$demo/site/nalquan.zip"
  mv "$database.part" "$database"
fi
"$build/tools/vendra-admin" show-db "$database"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # No display: the screenshot sessions run the program under Xvfb, on a catalogue of their
  # own and on the installed program's first day.
  echo
  echo "No display here: running the program under Xvfb, screenshots go to $demo/screenshots"
  VENDRA_BUILD_DIR=$build tools/screenshots.sh "$demo/screenshots"
  echo "On a desktop, run tools/run.sh again."
  exit 0
fi

# The supplier's site on this computer, for the first-day dialog's update; stopped on exit.
served="$demo/serve.out"
"$build/tools/supplier/vendra-supplier" serve "$demo/site" --port 0 >"$served" &
site=$!
trap 'kill "$site" 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 50); do grep -q http "$served" && break; sleep 0.1; done
address=$(sed -n 's/.* at //p' "$served")
"$build/tools/supplier/vendra-supplier" manifest "$demo/site" --base "$address" >/dev/null
echo
echo "The demo's customer number is $customer; the rate is yours to choose (e.g. 41.25)."
echo "Its personal discounts: $demo/site/discount.zip (Настройки, Подключить спец.предложение...)."
VENDRA_SUPPLIER_SITE=$address "$build/program/vendra" "/DATABASE=$database"
