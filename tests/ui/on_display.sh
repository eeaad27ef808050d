#!/usr/bin/env bash
# Runs a command on a virtual screen of the given size with a window manager,
# for the tests that capture windows as a person would see them.
# Usage: on_display.sh <width>x<height> <command> [arguments...]
set -euo pipefail
size="$1"
shift
exec xvfb-run -a -s "-screen 0 ${size}x24 -nolisten tcp" bash -c '
  openbox --sm-disable > /dev/null 2>&1 &
  manager=$!
  sleep 1
  status=0
  "$@" || status=$?
  kill "$manager" 2> /dev/null || true
  exit "$status"' on_display "$@"
