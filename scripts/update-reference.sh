#!/usr/bin/env bash
# Rewrites the golden output-stream references in tests/ref from what the
# program sends now, checks them once more, and shows what changed. Run it
# only when a change to the output stream is intended; read the diff and
# commit the files with the change that caused it.
#   update-reference.sh              builds in build/ci, as scripts/test.sh does
#   KESTRUM_BUILD_DIR=dir update-reference.sh   builds in another folder
#   update-reference.sh --icon       instead redraws res/kestrum.ico, the
#                                    Windows build's icon file, after a change
#                                    to the icon's images (res/icon_mainframe.cpp)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
build="${KESTRUM_BUILD_DIR:-build/ci}"
cmake --preset ci -B "$build" >/dev/null
if [[ "${1:-}" == --icon ]]; then
    cmake --build "$build" --target kestrum_write_ico
    "$build/bin/kestrum_write_ico" res/kestrum.ico
    "$build/bin/kestrum_write_ico" --check res/kestrum.ico
    git diff --stat -- res/kestrum.ico
    exit 0
fi
cmake --build "$build" --target kestrum_reference_tests
registry="$(cd "$build/bin/comreg" && pwd)"
run() {
    KESTRUM_COM_REGISTRY="$registry" QT_QPA_PLATFORM=offscreen \
        "$build/bin/kestrum_reference_tests" --gtest_filter='Playouts/StreamReferenceTest.*' --gtest_brief=1 "$@"
}
KESTRUM_UPDATE_REFERENCE=1 run
run   # the files just written must also match
git diff --stat -- tests/ref
git status --short -- tests/ref | grep '^??' || true   # files new to git
