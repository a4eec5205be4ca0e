#!/usr/bin/env bash
# Builds Kestrum for 64-bit Windows with mingw-w64 (the mingw preset, into
# build/mingw) and runs its suites under wine, in a fresh wine prefix of the
# build tree's own (build/mingw/wineprefix). One wineserver is kept for the
# whole run, so each later program starts in a fraction of a second; it is
# stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --windows

cmake --preset mingw >/dev/null
cmake --build --preset mingw

export WINEPREFIX="$PWD/build/mingw/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
wineboot -i
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT

ctest --preset mingw
