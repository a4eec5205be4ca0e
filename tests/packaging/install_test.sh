#!/usr/bin/env bash
# Installs the build into a scratch prefix (and, with "deb", packs the .deb)
# and checks what a desktop user gets: the program on the PATH finds its
# libraries and its output library's registration, the menu entry is valid,
# and the icon is there.
#   install_test.sh <build dir> install|deb
set -euo pipefail
build="$1"
what="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

check_tree() {
    local root="$1"
    local program="$root/bin/kestrum"
    [[ -L "$program" ]] || fail "$program is not a link"
    [[ -x "$(readlink -f "$program")" ]] || fail "$program does not lead to the program"
    local lib="$(dirname "$(readlink -f "$program")")"
    local servers=("$lib"/comreg/*.server)
    [[ -f "${servers[0]}" ]] || fail "no registration beside the program in $lib/comreg"
    local server
    for server in "$lib"/comreg*/*.server; do
        local library
        library="$(head -n1 "$server")"
        [[ -f "$(dirname "$server")/$library" ]] || fail "$server names $library, which is not installed"
    done
    # Starting it proves the runtime path: it finds its own libraries.
    local version
    version="$(env -u LD_LIBRARY_PATH "$program" --version)" || fail "the installed program does not start"
    [[ "$version" == kestrum* ]] || fail "unexpected --version answer: $version"
    # The dialog comes up on the installed virtual output: found through the
    # registration beside the program, not through this build's.
    local err="$scratch/stderr"
    env -u LD_LIBRARY_PATH -u KESTRUM_COM_REGISTRY QT_QPA_PLATFORM=offscreen "$program" >/dev/null 2>"$err" &
    local pid=$!
    sleep 2
    kill -0 "$pid" 2>/dev/null || fail "the installed program ended at once: $(cat "$err")"
    kill -TERM "$pid"
    local status=0
    wait "$pid" || status=$?
    [[ "$status" -eq 0 ]] || fail "the installed program exited with $status: $(cat "$err")"
    ! grep -q "cannot create class" "$err" || fail "the installed program did not find its output: $(cat "$err")"
    local desktop="$root/share/applications/kestrum.desktop"
    [[ -f "$desktop" ]] || fail "no menu entry"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fail "the menu entry is not valid"
    fi
    local size
    for size in 16 32 48 256; do
        local icon="$root/share/icons/hicolor/${size}x${size}/apps/kestrum.png"
        [[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' ')" == "89504e470d0a1a0a" ]] || fail "$icon is not a PNG"
    done
}

case "$what" in
install)
    cmake --install "$build" --prefix "$scratch/usr" >/dev/null
    check_tree "$scratch/usr"
    ;;
deb)
    (cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null) || fail "cpack failed"
    deb=("$scratch"/out/kestrum_*.deb)
    [[ -f "${deb[0]}" ]] || fail "no .deb was made"
    depends="$(dpkg-deb -f "${deb[0]}" Depends)"
    [[ "$depends" == *libqt6widgets6* ]] || fail "the package does not depend on Qt Widgets: $depends"
    dpkg-deb -x "${deb[0]}" "$scratch/root"
    check_tree "$scratch/root/usr"
    ;;
*)
    fail "usage: install_test.sh <build dir> install|deb"
    ;;
esac
echo "PASS: $what"
