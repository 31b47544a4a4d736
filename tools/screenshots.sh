#!/usr/bin/env bash
# Screenshots of the main window on a demo catalogue under Xvfb: the window as it opens, a
# subgroup selected, a type-ahead search result, the whole-catalogue search result, the tree
# hidden, the about box, the special offers, each tab of the reference data dialog, and the
# offers exported to a workbook (its cells as the workbook reader sees them, drawn as text);
# then the update wizard against a local supplier site: its three pages, a download in
# progress and its final message; then requests: products added with Insert, the request
# window, its printed PDF, the request sent to a local site, the history and a repeat; last, on
# a 1024 x 768 screen, the first day of the installed program (cmake --install into a temporary
# prefix, a fresh HOME): its empty catalogue, the first-day dialog, the first update from a
# local site (the list with none ticked, the download) and the priced catalogue after it, Help
# where nothing opens the guide, and the start-up box for a database in a missing folder under
# the Russian locale. Each screen runs openbox as its window manager. Needs xvfb-run, openbox,
# ImageMagick's import and xdotool, isql-fb, python3-openpyxl and pdftoppm.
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
  # With the customer number (from the discount package) and a rate, no first-day dialog.
  "$build/tools/vendra-admin" set-rate "$db" 41.25 >/dev/null
fi

# Settings of this run only: the window starts with its design layout.
export XDG_CONFIG_HOME=$work/config

shoot() { import -window root "$out/$1.png"; echo "$out/$1.png"; }

# A light window manager in the Xvfb session, so that windows get the frames, title bars and
# placement that a desktop gives them; stopped by its pid when the session ends.
start_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  window_manager=$!
  sleep 1
}
stop_window_manager() {
  kill "$window_manager" 2>/dev/null || true
  wait "$window_manager" 2>/dev/null || true
}

# Starts the program (the command given, by default the build's program on the demo
# database) and waits for its window: sets pid and window.
start_program() {
  if [ $# -eq 0 ]; then set -- "$build/program/vendra" "/DATABASE=$db"; fi
  "$@" &
  pid=$!
  for _ in $(seq 50); do
    window=$(xdotool search --name "Вендра-прайс" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "the main window did not appear" >&2; kill "$pid"; exit 1; }
  xdotool windowmove "$window" 0 0
}

# Ends the program started last; one that does not end within 10 s (a box of the start-up
# that nobody answers) is killed, so that the script never hangs.
stop_program() {
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

session() {
  start_program
  xdotool windowsize "$window" 1180 820
  sleep 1.5
  shoot 1-main-window
  # A subgroup: the third group of the first branch, two levels down.
  xdotool mousemove --window "$window" 60 150 click 1; sleep 0.3
  xdotool key Down Down Right Down Right Down; sleep 1.2
  shoot 2-subgroup
  # Type-ahead in the product grid.
  xdotool mousemove --window "$window" 500 300 click 1; sleep 0.3
  xdotool type --delay 120 "EN-0008"; sleep 1.5
  shoot 3-type-ahead
  xdotool key Escape; sleep 0.3
  # The whole-catalogue search box.
  xdotool mousemove --window "$window" 283 68 click 1; sleep 0.2
  xdotool type --delay 80 "фильтр"; xdotool key Return; sleep 2
  shoot 4-catalogue-search
  xdotool key F2; sleep 0.5
  shoot 5-tree-hidden
  xdotool key F2; sleep 0.3
  # The version panel at the right end of the status bar opens the about box.
  xdotool mousemove --window "$window" 880 810 click 1; sleep 1
  shoot 6-about-box
  xdotool key Return; sleep 0.3
  # The special offers (Ctrl+A from the product grid), centred on the screen.
  xdotool mousemove --window "$window" 500 300 click 1; sleep 0.3
  xdotool key ctrl+a; sleep 1.5
  shoot 7-special-offers
  # Their grid's context menu exports them; the save dialog takes a file of this run.
  xdotool mousemove --window "$window" 500 300 click 3; sleep 0.5
  shoot 8-offers-context-menu
  # "Экспорт данных в Excel", the third item (after "Копировать" and "Выделить все").
  xdotool key Down Down Down Return; sleep 1
  xdotool key ctrl+a; xdotool type --delay 20 "$work/offers.xlsx"; xdotool key Return; sleep 1.5
  shoot 9-export-saved
  xdotool key Return; sleep 0.3
  xdotool key Escape; sleep 0.5
  # The reference data: the first item of the first menu, opening on the personal data.
  xdotool mousemove --window "$window" 35 10 click 1; sleep 0.4
  xdotool key Down Return; sleep 1
  shoot 10-reference-personal-data
  xdotool key ctrl+Tab; sleep 0.4
  shoot 11-reference-rate
  xdotool key ctrl+Tab; sleep 0.4
  shoot 12-reference-supplier
  xdotool key Escape; sleep 0.3
  stop_program
  update_session
}

# Serves a folder as the supplier's site on a free port (further options go to serve): sets
# server and address.
start_site() {
  local dir=$1
  shift
  rm -f "$work/serve.out"
  "$build/tools/supplier/vendra-supplier" serve "$dir" --port 0 "$@" >"$work/serve.out" &
  server=$!
  for _ in $(seq 50); do grep -q http "$work/serve.out" && break; sleep 0.1; done
  address=$(sed -n 's/.* at //p' "$work/serve.out")
}
stop_site() {
  kill "$server"
  wait "$server" 2>/dev/null || true
}

# A local supplier's site in folder $1 with a demo catalogue for customer 4711, served at
# $2 KiB/s: sets server and address.
serve_demo_site() {
  "$build/tools/supplier/vendra-supplier" demo "$1" --products 2000 --customer 4711 >/dev/null
  start_site "$1" --throttle "$2"
  "$build/tools/supplier/vendra-supplier" manifest "$1" --base "$address" >/dev/null
}

# The update wizard against a slow local site that offers a fresh catalogue and stock.
update_session() {
  serve_demo_site "$work/site" 16
  # Fresh window settings: the offers window that the first session left switched on stays shut.
  XDG_CONFIG_HOME=$work/config-update VENDRA_SUPPLIER_SITE=$address start_program
  sleep 1
  # "Настройки", then its last item "Проверить наличие обновлений...".
  xdotool mousemove --window "$window" 35 10 click 1; sleep 0.5
  xdotool key Up Return; sleep 1
  shoot 14-update-start-page
  # Positions within the wizard, wherever the window manager placed it.
  wizard=$(xdotool search --onlyvisible --name "Обновление данных" | head -1)
  # "Далее>" is the wizard's default button.
  next_button() { xdotool key Return; }
  next_button; sleep 2
  shoot 15-update-list
  # Tick both packages.
  xdotool mousemove --window "$wizard" 111 53 click 1; sleep 0.2
  xdotool mousemove --window "$wizard" 111 71 click 1; sleep 0.3
  shoot 16-update-list-ticked
  next_button; sleep 1.5
  shoot 17-update-download
  # Both packages come in at the site's slow rate, then the import and the final message.
  sleep 10
  shoot 18-update-done
  xdotool key Return; sleep 3
  # The program started anew after the update; end every instance this session started.
  for w in $(xdotool search --name "Вендра-прайс" 2>/dev/null); do
    p=$(xdotool getwindowpid "$w" 2>/dev/null || true)
    [ -n "$p" ] && kill "$p" 2>/dev/null || true
  done
  stop_program
  stop_site
  sleep 1 # the instance started anew stores its settings as it ends
}
# Requests: products added with Insert, the request window, its printed PDF (as PNG), the
# request sent to a local supplier site, the history and a repeated request.
request_session() {
  site=$work/orders-site
  mkdir -p "$site"
  start_site "$site"
  # Prices at a rate, so that the request has totals.
  echo "update main_info set rate = 41.25; commit;" | isql-fb -q "$db" >/dev/null
  # The printout goes to the user's documents folder: one of this run.
  mkdir -p "$work/home-requests/Documents"
  HOME=$work/home-requests XDG_DOCUMENTS_DIR=$work/home-requests/Documents \
    XDG_CONFIG_HOME=$work/config-requests VENDRA_SUPPLIER_SITE=$address start_program
  xdotool windowsize "$window" 1180 820
  sleep 1.5
  # The first products of the list; the third twice.
  xdotool mousemove --window "$window" 500 300 click 1; sleep 0.3
  xdotool key Home Insert Down Insert Down Insert Insert Down Down Insert; sleep 0.8
  shoot 20-product-list-requested
  xdotool key F9; sleep 1.5
  shoot 21-request-window
  local request_window
  request_window=$(xdotool getactivewindow)
  xdotool key ctrl+p; sleep 2
  # Without a PDF viewer a box says where the file went; it is answered so that the request
  # window has the keys again.
  if [ "$(xdotool getactivewindow)" != "$request_window" ]; then
    shoot 22-request-printed-message
    xdotool key Return; sleep 0.5
  fi
  pdf=$(ls -t "$work"/home-requests/Documents/*.pdf 2>/dev/null | head -1 || true)
  if [ -n "$pdf" ]; then
    pdftoppm -png -r 70 -f 1 -l 1 -singlefile "$pdf" "$out/22-request-pdf"
    echo "$out/22-request-pdf.png"
  else
    echo "no request PDF was printed" >&2
  fi
  xdotool key ctrl+Return; sleep 2
  shoot 23-request-sent
  xdotool key Return; sleep 0.5
  xdotool key Escape; sleep 0.5
  # "Заявка", then its second item "История заявок...".
  xdotool mousemove --window "$window" 113 8 click 1; sleep 0.5
  xdotool key Down Down Return; sleep 1.5
  shoot 24-request-history
  xdotool key ctrl+r; sleep 1
  shoot 25-request-repeated
  xdotool key Escape; sleep 0.3
  stop_program
  stop_site
  "$build/tools/supplier/vendra-supplier" requests "$site/orders"
}
# The installed program's first day on a 1024 x 768 screen: no configuration, no database yet.
# It makes its empty catalogue and asks for the customer number and the rate; then the
# update wizard fetches the supplier's packages from a local site and the program restarts.
first_day() {
  cmake --build "$build" --target vendra vendra-admin vendrafn vendra_package_files >/dev/null
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  serve_demo_site "$work/first-site" 64
  start_program env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" \
    VENDRA_SUPPLIER_SITE="$address" "$work/prefix/bin/vendra"
  sleep 3
  shoot 30-first-day-dialog
  # The customer number has the focus; Tab leads to the rate; Return saves.
  xdotool type --delay 60 "4711"; xdotool key Tab; xdotool type --delay 60 "41.25"; sleep 0.5
  shoot 31-first-day-filled
  xdotool key Return; sleep 1.5
  shoot 32-first-update-start-page
  wizard=$(xdotool search --onlyvisible --name "Обновление данных" | head -1)
  # "Далее>" is the wizard's default button.
  next_button() { xdotool key Return; }
  tick_both() {
    xdotool mousemove --window "$wizard" 111 53 click 1; sleep 0.2
    xdotool mousemove --window "$wizard" 111 71 click 1; sleep 0.3
  }
  next_button; sleep 2
  # The first day ticks the offered packages; with none ticked, "Далее>" says so and stays.
  shoot 33-first-update-list
  tick_both
  next_button; sleep 1
  shoot 33-first-update-nothing-ticked
  xdotool key Return; sleep 0.5
  tick_both
  next_button; sleep 0.6
  shoot 34-first-update-download
  sleep 11
  shoot 34-first-update-done
  # Then the question whether to show the changes after the restart: "Да".
  xdotool key Return; sleep 1.5
  shoot 34-first-update-changes-question
  xdotool key Return; sleep 4
  shoot 35-first-day-priced
  # Help where no program opens the guide: where it is, and the offer to copy its path.
  xdotool mousemove 400 300 click 1; sleep 0.5
  xdotool key F1; sleep 4
  shoot 36-help-without-browser
  xdotool key Escape; sleep 0.3
  for w in $(xdotool search --name "Вендра-прайс" 2>/dev/null); do
    p=$(xdotool getwindowpid "$w" 2>/dev/null || true)
    [ -n "$p" ] && kill "$p" 2>/dev/null || true
  done
  stop_program
  stop_site
  # A database named on the command line in a folder that does not exist, under the Russian
  # locale: the start-up box in Russian, blaming the command line.
  mkdir -p "$work/locale"
  if localedef -i ru_RU -f UTF-8 "$work/locale/ru_RU.UTF-8" 2>/dev/null; then
    env -u XDG_CONFIG_HOME HOME="$work/home" LOCPATH="$work/locale" LANG=ru_RU.UTF-8 \
      LC_ALL=ru_RU.UTF-8 "$work/prefix/bin/vendra" "/DATABASE=$work/nowhere/price.fdb" &
    pid=$!
    sleep 4
    shoot 37-startup-missing-folder
    stop_program
  fi
}
# The exported workbook's cells, as openpyxl reads them, drawn as a text page.
draw_workbook() {
  [ -f "$work/offers.xlsx" ] || { echo "no workbook was exported" >&2; return 1; }
  /usr/bin/python3 - "$work/offers.xlsx" >"$work/offers.txt" <<'PY'
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = list(sheet.iter_rows(max_row=14))
for title, cell in zip(rows[0], rows[1] if len(rows) > 1 else rows[0]):
    letter = title.column_letter
    print(f"{letter}: {title.value!r:16} bold={title.font.b}  width={sheet.column_dimensions[letter].width:5.1f}"
          f"  format={cell.number_format!r}")
print()
for row in rows[1:]:
    print(" | ".join(f"{str(c.value)[:22]:22}" for c in row))
PY
  # One label a line (a label takes a few KiB of text at most); "%" would start an escape.
  local lines=()
  while IFS= read -r line; do lines+=("label:${line//%/%%} "); done <"$work/offers.txt"
  /usr/bin/convert -background white -font DejaVu-Sans-Mono -pointsize 13 "${lines[@]}" \
    -append -bordercolor white -border 10 "$out/13-exported-workbook.png"
  echo "$out/13-exported-workbook.png"
}

if [ "${VENDRA_SCREENSHOT_SESSION:-}" = 1 ]; then
  start_window_manager
  trap 'stop_window_manager; rm -rf "$work"' EXIT
  session
  request_session
  # The export is driven through fixed screen positions: when it did not happen, the other
  # shots still stand.
  draw_workbook || echo "no workbook shot this time" >&2
elif [ "${VENDRA_SCREENSHOT_SESSION:-}" = first-day ]; then
  start_window_manager
  trap 'stop_window_manager; rm -rf "$work"' EXIT
  first_day
else
  VENDRA_SCREENSHOT_SESSION=1 VENDRA_DEMO_DB=$db xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$out"
  VENDRA_SCREENSHOT_SESSION=first-day VENDRA_DEMO_DB=$db xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$out"
fi
