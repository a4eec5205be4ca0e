#!/usr/bin/env bash
# Runs a Windows program under wine in the prefix of the build tree that
# holds it (<build>/wineprefix, made by scripts/windows.sh), quietly.
# CMake hands programs over as absolute paths below <build>/.
set -euo pipefail
program="$1"
if [[ -z "${WINEPREFIX:-}" ]]; then
    dir=$(cd "$(dirname "$program")" && pwd)
    while [[ "$dir" != / && ! -f "$dir/CMakeCache.txt" ]]; do dir=$(dirname "$dir"); done
    export WINEPREFIX="$dir/wineprefix"
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
exec wine "$@"
