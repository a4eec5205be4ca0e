#!/usr/bin/env bash
# Builds and runs the suites under the sanitizers: all of them under
# AddressSanitizer with UndefinedBehaviorSanitizer, the ones without the
# dialog under ThreadSanitizer.
#   sanitizers.sh [asan-ubsan] [tsan]   (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
presets=("$@")
[[ ${#presets[@]} -eq 0 ]] && presets=(asan-ubsan tsan)
for preset in "${presets[@]}"; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
