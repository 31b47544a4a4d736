#!/usr/bin/env bash
# Screenshots of the main window on a 1024×768 and a 1600×1000 screen under Xvfb, on a demo
# catalogue: as a fresh profile opens it, filling the screen (less the frame), a leaf group
# with its stock and kit parts, the same with the discount switch off (Ctrl+S), with the tree hidden (F2), the
# special offers window (Ctrl+A), the reference data dialog and the open-file dialog of the
# menu "Настройки"; then the same at 200 % (QT_SCALE_FACTOR=2 on a 2048×1536 screen). Each
# screen runs openbox as its window manager. Needs xvfb-run, openbox, ImageMagick's import
# and xdotool.
#   tools/window-screenshots.sh [OUTPUT_FOLDER]      (default: screenshots/)
# VENDRA_BUILD_DIR names the build folder (default: build); VENDRA_DEMO_DB the demo database
# (default: the one tools/run.sh makes, demo/DB/price.fdb).
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${VENDRA_BUILD_DIR:-build}")
out=$(realpath -m "${1:-screenshots}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

db=${VENDRA_DEMO_DB:-$PWD/demo/DB/price.fdb}
[ -f "$db" ] || { echo "no demo database at $db: tools/run.sh makes one" >&2; exit 1; }
# A copy a day after the first: the customer's number (from the demo site's discount package)
# and a rate set, so that no first-day dialog covers the window.
cp "$db" "$work/price.fdb"
site=$(dirname "$(dirname "$db")")/site
[ -f "$site/discount.zip" ] &&
  "$build/tools/vendra-admin" install-discount --db "$work/price.fdb" "$site/discount.zip" >/dev/null
"$build/tools/vendra-admin" set-rate "$work/price.fdb" 41.25 >/dev/null
db=$work/price.fdb

# Settings of this run only: the window starts with its design layout.
export XDG_CONFIG_HOME=$work/config

session() {
  local size=$1 width=${1%x*} height=${1#*x} k=${QT_SCALE_FACTOR:-1} name=$1
  [ "$k" = 1 ] || name=$((width / k))x$((height / k))-200
  shoot() { import -window root "$out/$name-$1.png"; echo "$out/$name-$1.png"; }
  # Positions at the design's scale, in screen pixels.
  at() { echo $(($1 * k)) $(($2 * k)); }
  # A light window manager, so that the window has its frame and title bar as on a desktop.
  openbox --sm-disable >/dev/null 2>&1 &
  local window_manager=$!
  sleep 1
  "$build/program/vendra" "/DATABASE=$db" &
  local pid=$! window=
  for _ in $(seq 50); do
    window=$(xdotool search --name "Вендра-прайс" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "the main window did not appear" >&2; kill "$pid"; exit 1; }
  sleep 1.5
  shoot 0-first-start
  # The screen less the window manager's frame (its title bar and borders).
  xdotool windowmove "$window" 0 0
  xdotool windowsize "$window" $((width - 2)) $((height - ${VENDRA_FRAME_HEIGHT:-24}))
  sleep 1.5
  shoot 1-main-window
  # Down the first theme to a leaf group; the detail panes follow 300 ms later.
  xdotool mousemove --window "$window" $(at 40 "${TREE_Y:-132}") click 1; sleep 0.5
  xdotool key Down Right Down Right Down Right Down Right Down; sleep 1.5
  shoot 2-leaf-group
  xdotool key ctrl+s; sleep 1
  shoot 3-discount-switch-off
  xdotool key F2; sleep 0.8
  shoot 4-tree-hidden
  xdotool key F2 ctrl+s; sleep 0.5
  xdotool key ctrl+a; sleep 2
  shoot 5-special-offers
  xdotool key Escape; sleep 0.8
  # The menu "Настройки" (at the left of the menu bar), then its first item "Справочники".
  xdotool mousemove --window "$window" $(at 45 9) click 1; sleep 0.5
  xdotool key Down Return; sleep 1
  shoot 6-reference-data
  xdotool key Escape; sleep 0.5
  # "Подключить спец.предложение..." in the same menu opens the file dialog.
  xdotool mousemove --window "$window" $(at 45 9) click 1; sleep 0.5
  xdotool key Up Up Return; sleep 1.5
  shoot 7-file-dialog
  xdotool key Escape; sleep 0.5
  kill "$pid"
  wait "$pid" || true
  kill "$window_manager"
  wait "$window_manager" || true
}

if [ -n "${VENDRA_SCREENSHOT_SIZE:-}" ]; then
  session "$VENDRA_SCREENSHOT_SIZE"
else
  for size in 1024x768 1600x1000; do
    VENDRA_SCREENSHOT_SIZE=$size VENDRA_DEMO_DB=$db \
      xvfb-run -a -s "-screen 0 ${size}x24" "$0" "$out"
  done
  VENDRA_SCREENSHOT_SIZE=2048x1536 VENDRA_DEMO_DB=$db QT_SCALE_FACTOR=2 \
    xvfb-run -a -s "-screen 0 2048x1536x24" "$0" "$out"
fi
