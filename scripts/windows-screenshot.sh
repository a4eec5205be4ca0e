#!/usr/bin/env bash
# Shows the Windows program under wine and saves a picture of it: builds the
# mingw preset if needed, starts build/mingw/bin/kestrum.exe, waits for its
# window, saves a PNG and closes the program again.
#   windows-screenshot.sh [file.png]     default build/mingw/kestrum-windows.png
# With DISPLAY set, the dialog appears on that display and only its window is
# saved; without, on a private Xvfb display whose whole screen is saved.
# It uses a wine prefix of its own (build/mingw/wineprefix-screenshot), so a
# wine server the test runs keep does not decide where windows appear.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/mingw/kestrum-windows.png}")"
scripts/install-deps.sh --screenshot

[[ -f build/mingw/CMakeCache.txt ]] || cmake --preset mingw >/dev/null
nice -n 5 cmake --build build/mingw -j2 --target kestrum kestrum_virtual_output
exe="$PWD/build/mingw/bin/kestrum.exe"
[[ -f "$exe" ]] || { echo "windows-screenshot: the build made no kestrum.exe" >&2; exit 1; }

export WINEPREFIX="$PWD/build/mingw/wineprefix-screenshot"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"  # no Mono, Gecko or menu entries
# The build's own registration folder: no regsvr32 needed for a picture.
export KESTRUM_COM_REGISTRY="$PWD/build/mingw/bin/comreg"

xvfb=""
program=""
finish() {
    [[ -n "$program" ]] && kill "$program" 2>/dev/null
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null
    true
}
trap finish EXIT
own_display=0
if [[ -z "${DISPLAY:-}" ]]; then
    own_display=1
    display_file="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 640x400x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 300); do
        [[ -s "$display_file" ]] && break
        sleep 0.1
    done
    [[ -s "$display_file" ]] || { echo "windows-screenshot: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n 1 "$display_file")"
    rm -f "$display_file"
fi

[[ -d "$WINEPREFIX" ]] || { echo "Making the wine prefix $WINEPREFIX"; wineboot -i >/dev/null 2>&1; wineserver -w; }
# A private display has no window manager: wine then draws the caption and
# frame itself. On the user's display the window manager does.
managed=Y
(( own_display )) && managed=N
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f </dev/null >/dev/null 2>&1

wine "$exe" </dev/null >/dev/null 2>&1 &
program=$!
window=""
for _ in $(seq 600); do
    window="$(xdotool search --onlyvisible --name '^Kestrum$' 2>/dev/null | head -n 1 || true)"
    [[ -n "$window" ]] && break
    kill -0 "$program" 2>/dev/null || { echo "windows-screenshot: kestrum.exe ended before its window appeared" >&2; exit 1; }
    sleep 0.1
done
[[ -n "$window" ]] || { echo "windows-screenshot: no window captioned Kestrum within a minute" >&2; exit 1; }
# The window is mapped before its controls have painted; a second is plenty.
sleep 1

mkdir -p "$(dirname "$out")"
if (( own_display )); then
    import -window root "$out"
else
    import -window "$window" "$out"
fi
echo "Saved $out"

# Close it as the window manager would (WM_CLOSE), then wait for the end.
wine taskkill /im kestrum.exe >/dev/null 2>&1 || true
for _ in $(seq 100); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$program" 2>/dev/null; then
    echo "windows-screenshot: kestrum.exe did not close; ending it" >&2
else
    wait "$program" || true
    program=""
fi
