#!/usr/bin/env bash
# Screenshots of the main window on a demo catalogue under Xvfb: the window as it opens, a
# subgroup selected, a type-ahead search result, the whole-catalogue search result, the tree
# hidden and the about box. Needs xvfb-run, ImageMagick's import and xdotool.
#   tools/screenshots.sh [OUTPUT_FOLDER]      (default: screenshots/)
# VENDRA_BUILD_DIR names the build folder (default: build); VENDRA_DEMO_DB an existing demo
# database to show instead of building a new one with 2,000 products.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${VENDRA_BUILD_DIR:-build}")
out=$(realpath -m "${1:-screenshots}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

db=${VENDRA_DEMO_DB:-}
if [ -z "$db" ]; then
  db=$work/DB/price.fdb
  mkdir -p "$work/DB" "$work/packages"
  "$build/tools/supplier/vendra-supplier" demo "$work/packages" --products 2000 --customer 4711 >/dev/null
  "$build/tools/vendra-admin" create-db "$db" >/dev/null
  "$build/tools/vendra-admin" import-catalogue --db "$db" "$work/packages/update.zip" >/dev/null
  "$build/tools/vendra-admin" import-stock --db "$db" "$work/packages/nalquan.zip" >/dev/null
  "$build/tools/vendra-admin" install-discount --db "$db" "$work/packages/discount.zip" >/dev/null
fi

# Settings of this run only: the window starts with its design layout.
export XDG_CONFIG_HOME=$work/config

shoot() { import -window root "$out/$1.png"; echo "$out/$1.png"; }

session() {
  "$build/app/vendra" "/DATABASE=$db" &
  pid=$!
  for _ in $(seq 50); do
    window=$(xdotool search --name "Вендра-прайс" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "the main window did not appear" >&2; kill "$pid"; exit 1; }
  xdotool windowmove "$window" 0 0
  xdotool windowsize "$window" 1180 820
  sleep 1.5
  shoot 1-main-window
  # A subgroup: the third group of the first branch, two levels down.
  xdotool mousemove 60 150 click 1; sleep 0.3
  xdotool key Down Down Right Down Right Down; sleep 1.2
  shoot 2-subgroup
  # Type-ahead in the product grid.
  xdotool mousemove 500 300 click 1; sleep 0.3
  xdotool type --delay 120 "EN-0008"; sleep 1.5
  shoot 3-type-ahead
  xdotool key Escape; sleep 0.3
  # The whole-catalogue search box.
  xdotool mousemove 283 68 click 1; sleep 0.2
  xdotool type --delay 80 "фильтр"; xdotool key Return; sleep 2
  shoot 4-catalogue-search
  xdotool key F2; sleep 0.5
  shoot 5-tree-hidden
  xdotool key F2; sleep 0.3
  # The version panel at the right end of the status bar opens the about box.
  xdotool mousemove 1000 810 click 1; sleep 1
  shoot 6-about-box
  xdotool key Return; sleep 0.3
  kill "$pid"
  wait "$pid" || true
}
if [ "${VENDRA_SCREENSHOT_SESSION:-}" = 1 ]; then
  session
else
  VENDRA_SCREENSHOT_SESSION=1 VENDRA_DEMO_DB=$db xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$out"
fi
