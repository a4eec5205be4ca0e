#!/usr/bin/env bash
# Builds and runs every suite under AddressSanitizer with
# UndefinedBehaviorSanitizer, and under ThreadSanitizer (Qt's own event
# hand-off, which it cannot see, is suppressed in tests/tsan-qt.supp).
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
