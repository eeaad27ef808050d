#!/usr/bin/env bash
# Runs the suite again with the store, the rules, the parsers and their tests
# under AddressSanitizer and UndefinedBehaviorSanitizer (the interface is not
# instrumented, and its tests reach the store's code instrumented), in a build
# tree of its own. The fuzz targets, the benchmarks and the restore crash test
# are left to the normal run, and the screen tours, which only lay out windows.
# Any report stops the test that made it.
# Usage: scripts/sanitize.sh [build-dir] [jobs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build-sanitize}"
jobs="${2:-$(nproc)}"

# The packages the normal build needs (installed when missing).
"$root/scripts/setup.sh" "$build_dir" Debug packages

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
debug_flags=()
[ "${CI:-}" = true ] && debug_flags=(-DCMAKE_CXX_FLAGS_DEBUG=-g1)
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${debug_flags[@]}" \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DKALVENTORA_SANITIZE=ON \
  -DKALVENTORA_BUILD_TESTS=ON -DKALVENTORA_BUILD_BENCH=OFF -DKALVENTORA_BUILD_FUZZ=OFF > /dev/null
start=$(date +%s)
# Only the programs this pass runs.
cmake --build "$build_dir" -j "$jobs" --target app_tests ui_tests
built=$(date +%s)

export QT_QPA_PLATFORM=offscreen
. "$root/scripts/test_tmpdir.sh"
runtime="$(mktemp -d)"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
trap 'rm -rf "$runtime" $test_tmpdir' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
cd "$build_dir"
status=0
ctest -j "$jobs" -LE 'fuzz|sanitize_slow|screen_tour' --output-on-failure --timeout 600 || status=$?
echo "sanitizers: build $((built - start)) s, tests $(($(date +%s) - built)) s"
exit "$status"
