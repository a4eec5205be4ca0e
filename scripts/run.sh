#!/usr/bin/env bash
# Builds Kestrum and opens it on the virtual output library.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
exec build/dev/bin/kestrum "$@"
