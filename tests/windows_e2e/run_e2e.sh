#!/usr/bin/env bash
# The Windows program end to end under wine: installs the build into a fresh
# folder (the ZIP's contents), registers the virtual output there with
# register.cmd, lets kestrum_e2e_driver play it through the dialog, and
# removes the registration again with unregister.cmd.
#   run_e2e.sh <build dir> <cmake> <driver.exe>
# The wine prefix is the build tree's own (scripts/windows.sh makes it). The
# program gets an X display of its own (Xvfb), so no desktop is needed and
# none is disturbed.
set -euo pipefail
build="$(cd "$1" && pwd)"
cmake="$2"
driver="$3"
work="$build/windows_e2e"
folder="$work/Kestrum"

export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
unset KESTRUM_COM_REGISTRY

for tool in wine winepath Xvfb; do
    command -v "$tool" >/dev/null || { echo "run_e2e: $tool is missing (scripts/install-deps.sh --windows)" >&2; exit 1; }
done

rm -rf "$work"
mkdir -p "$work"
"$cmake" --install "$build" --prefix "$folder" >/dev/null

xvfb=""
registered=0
finish() {
    local status=$?
    if (( registered )); then
        echo "== unregister.cmd"
        wine cmd /c "$(windows_path "$folder/unregister.cmd")" </dev/null || status=1
    fi
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null
    exit "$status"
}
trap finish EXIT
windows_path() { winepath -w "$1" 2>/dev/null; }

# Xvfb picks a free display and writes its number to the descriptor given.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 300); do
    [[ -s "$work/display" ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
[[ -s "$work/display" ]] || { echo "run_e2e: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

echo "== register.cmd"
wine cmd /c "$(windows_path "$folder/register.cmd")" </dev/null
registered=1

echo "== driver"
wine "$driver" "$(windows_path "$folder/kestrum.exe")" "$(windows_path "$work")" </dev/null

# Passed: the capture's picture file is large and of no further use.
rm -f "$work"/capture/*.y4m
