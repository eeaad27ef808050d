#!/usr/bin/env bash
# Install what is missing, build and run the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
start=$(date +%s)
"$root/scripts/setup.sh" "$root/build" Debug
built=$(date +%s)
export QT_QPA_PLATFORM=offscreen
. "$root/scripts/test_tmpdir.sh"
runtime="$(mktemp -d)"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
trap 'rm -rf "$runtime" $test_tmpdir' EXIT
cd "$root/build"
status=0
ctest --output-on-failure -j "$(nproc)" --timeout 600 || status=$?
echo "tests: build $((built - start)) s, tests $(($(date +%s) - built)) s"
exit "$status"
