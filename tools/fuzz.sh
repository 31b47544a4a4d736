#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, libFuzzer and the address and undefined
# behaviour sanitizers, and runs each for a bounded time on its seed corpus.
#   tools/fuzz.sh [SECONDS_PER_TARGET]   (default 15)
# A crash, a leak or a sanitizer report fails the script and leaves the input that caused it
# in the build folder (crash-*, leak-*). Inputs found on the way stay in a scratch corpus, so
# the seeds in the tree do not change.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-15}
build=$(realpath -m "${VENDRA_FUZZ_BUILD_DIR:-build-fuzz}")
seeds=$PWD/tests/fuzz/corpus
# Leaks inside libzip itself are suppressed by name; the full unwind lets the name be seen
# through libzip's frames.
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
CXX=clang++ cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

for target in text_reader_fuzz ini_reader_fuzz package_member_fuzz zip_archive_fuzz; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target: ${seconds} s"
  log="$build/$target.log"
  if ! (cd "$build" && "./$target" -max_total_time="$seconds" -max_len=65536 \
          -rss_limit_mb=2048 -print_final_stats=1 "$corpus" "$seeds/$target") >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$target failed; its input is in $build" >&2
    exit 1
  fi
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" || true
done
