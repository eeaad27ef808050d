#!/usr/bin/env bash
# Builds the fuzz tree with clang, or runs one target for a bounded time.
#   run_fuzz.sh build <build-dir>
#   run_fuzz.sh run <build-dir> <target> <seconds>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mode="$1"
build="$2"

if [ "$mode" = build ]; then
  launcher=()
  command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" > /dev/null
  exec cmake --build "$build" -j 3
fi

target="$3"
seconds="$4"
work="$build/work/$target"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
log="$work/log.txt"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
"$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=512 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "$here/corpus/$target" \
  > "$log" 2>&1 || status=$?
executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
crashes="$(find "$work/artifacts" -type f | wc -l)"
echo "fuzz $target: ${executions:-0} executions in ${seconds} s, $crashes crashes"
if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
  tail -60 "$log"
  exit 1
fi
rm -rf "$work/corpus"
