#!/usr/bin/env bash
# Install what is missing, build (Release) and start the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh" "$root/build-release" Release kalventora
exec "$root/build-release/bin/kalventora" "$@"
