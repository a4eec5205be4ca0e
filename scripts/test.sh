#!/usr/bin/env bash
# Builds Kestrum with warnings as errors and runs every test suite. It shares
# its optimised build tree (build/ci) with scripts/run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/check-includes.sh
scripts/install-deps.sh --test
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci
