#!/usr/bin/env bash
# Builds Kestrum for 64-bit Windows with mingw-w64 (the mingw preset, into
# build/mingw) and runs its suites under wine, in a fresh wine prefix of the
# build tree's own (build/mingw/wineprefix). One wineserver is kept for the
# whole run, so each later program starts in a fraction of a second; it is
# stopped at the end. All of it runs under a private X server (xvfb-run).
# Then the Windows Installer package: built, and installed, run end to end,
# upgraded and removed under wine in a fresh prefix of its own
# (tests/packaging/windows_msi_test.sh, in build/mingw/msi_test).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --windows
# The dialog suites show real windows, so everything of wine's runs on a
# private X server: its desktop process takes the display it starts with.
if [[ -z "${KESTRUM_WINDOWS_X_SERVER:-}" ]]; then
    export KESTRUM_WINDOWS_X_SERVER=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

cmake --preset mingw >/dev/null
cmake --build --preset mingw
cmake --build --preset mingw --target msi

export WINEPREFIX="$PWD/build/mingw/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
# No menu builder: the prefix is a test's, and wine would write menu entries
# and icons for it into the home folder of whoever runs this.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A server left over from an interrupted run would outlive its prefix.
[[ -d "$WINEPREFIX" ]] && { wineserver -k 2>/dev/null || true; }
rm -rf "$WINEPREFIX"
wineboot -i
# The server wineboot started lingers a moment; a persistent one starts once
# it has gone.
wineserver -w
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# The first program of a server session starts wine's services, which inherit
# its output and outlive it; started here with no output, they cannot hold a
# test's output open after the test has ended.
wine wineboot </dev/null >/dev/null 2>&1
# Windows are wine's own, not the X window manager's: a private X server has
# none, and wine would wait for one on every window it hides.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1

ctest --preset mingw

# The suites' server is done; the package gets a prefix and server of its own.
wineserver -k 2>/dev/null || true
tests/packaging/windows_msi_test.sh build/mingw build/mingw/bin/kestrum_e2e_driver.exe
