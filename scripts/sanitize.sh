#!/usr/bin/env bash
# Builds the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer
# in a build tree of its own and runs it (fuzz targets and the benchmark left
# out, and the screen tours, which only lay out windows). Any report stops the
# test that made it.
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
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
debug_flags=()
[ "${CI:-}" = true ] && debug_flags=(-DCMAKE_CXX_FLAGS_DEBUG=-g1)
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${debug_flags[@]}" \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DKALVENTORA_BUILD_TESTS=ON -DKALVENTORA_BUILD_BENCH=OFF -DKALVENTORA_BUILD_FUZZ=OFF > /dev/null
start=$(date +%s)
cmake --build "$build_dir" -j "$jobs"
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
