#!/usr/bin/env bash
# Installs what is missing on a Debian bookworm machine, then configures and
# builds. Usage: scripts/setup.sh <build-dir> <build-type> [target]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
build_type="${2:-Release}"
target="${3:-all}"

packages=(qt6-base-dev qt6-svg-dev qt6-translations-l10n libqt6svg6 libsqlite3-dev libsqlitecpp-dev
  libssl-dev libzip-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev cmake
  ninja-build ccache xvfb xauth openbox imagemagick poppler-utils clang libclang-rt-14-dev ca-certificates ledger)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages need root: run as root or install: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "$target" = packages ] && exit 0

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
jobs="$(nproc)"
# A CI build keeps line tables only: enough for a stack trace, and much
# less for the compiler and the linker to write.
debug_flags=()
[ "${CI:-}" = true ] && debug_flags=(-DCMAKE_CXX_FLAGS_DEBUG=-g1)
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "${debug_flags[@]}" > /dev/null
cmake --build "$build_dir" -j "$jobs" --target "$target"
