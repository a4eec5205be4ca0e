#!/usr/bin/env bash
# Installs the build into a scratch prefix (and, with "deb", packs the .deb)
# and checks what a desktop user gets: the program on the PATH finds its
# libraries and its output library's registration, the menu entry and the
# AppStream description are valid, the icon and the manual page are there.
# The .deb must also satisfy lintian (no tag of any level), carry no
# maintainer script, and name the package's version in its changelog.
#   install_test.sh <build dir> install|deb [every-tag|errors-and-warnings]
set -euo pipefail
build="$1"
what="$2"
lintian_level="${3:-every-tag}"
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
    env -u LD_LIBRARY_PATH -u KESTRUM_COM_REGISTRY XDG_STATE_HOME="$scratch/state" QT_QPA_PLATFORM=offscreen \
        "$program" >/dev/null 2>"$err" &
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
    command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (scripts/install-deps.sh --test)"
    desktop-file-validate "$desktop" || fail "the menu entry is not valid"
    local metainfo=("$root"/share/metainfo/*.metainfo.xml)
    [[ -f "${metainfo[0]}" ]] || fail "no AppStream description"
    command -v appstreamcli >/dev/null || fail "appstreamcli is missing (scripts/install-deps.sh --test)"
    appstreamcli validate --no-net "${metainfo[0]}" >"$scratch/appstream" 2>&1 ||
        fail "the AppStream description is not valid: $(cat "$scratch/appstream")"
    # The analyser is on the PATH and starts: its libraries (libpcap) resolve.
    local analyze="$root/bin/kestrum-analyze"
    [[ -x "$analyze" ]] || fail "$analyze is not installed"
    local status=0
    env -u LD_LIBRARY_PATH "$analyze" >/dev/null 2>"$scratch/analyze" || status=$?
    [[ "$status" -eq 2 ]] || fail "the installed analyser, given no input, exited with $status: $(cat "$scratch/analyze")"
    ! grep -q "error while loading shared libraries" "$scratch/analyze" || fail "the analyser does not start: $(cat "$scratch/analyze")"
    local program
    for program in kestrum kestrum-analyze; do
        local page="$root/share/man/man1/$program.1.gz"
        gzip -t "$page" 2>/dev/null || fail "no compressed manual page $page"
        zcat "$page" | grep -q "^\.TH ${program^^} 1 " || fail "$page is not the manual page of $program(1)"
    done
    local doc="$root/share/doc/kestrum"
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
        fail "no machine-readable copyright file in $doc"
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
    [[ "$depends" == *libpcap* ]] || fail "the package does not depend on libpcap, which kestrum-analyze needs: $depends"
    dpkg-deb -x "${deb[0]}" "$scratch/root"
    check_tree "$scratch/root/usr"
    # The newest changelog entry and AppStream release are this version.
    version="$(dpkg-deb -f "${deb[0]}" Version)"
    zcat "$scratch/root/usr/share/doc/kestrum/changelog.gz" | head -n 1 | grep -qF "kestrum ($version)" ||
        fail "the changelog's newest entry is not $version (packaging/linux/changelog)"
    grep -qF "<release version=\"$version\"" "$scratch/root/usr/share/metainfo/"*.metainfo.xml ||
        fail "the AppStream description has no release $version"
    # The private libraries in lib/kestrum need no ldconfig, and nothing else
    # asks for a maintainer script.
    control="$(dpkg-deb --ctrl-tarfile "${deb[0]}" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')"
    [[ "$control" == "control md5sums " ]] || fail "the control archive holds more than control and md5sums: $control"
    command -v lintian >/dev/null || fail "lintian is missing (scripts/install-deps.sh --test)"
    # lintian leaves scratch files of its own (mldbm-elf-*) in TMPDIR: ours.
    mkdir "$scratch/lintian-tmp"
    export TMPDIR="$scratch/lintian-tmp"
    # lintian refuses nothing as root, but says so; its own tags are what count,
    # every one of them (the few false ones are overridden, with the reason, in
    # packaging/linux/lintian-overrides).
    if [[ "$lintian_level" == every-tag ]]; then
        lintian --display-info --pedantic --display-experimental --fail-on error,warning,info,pedantic,experimental \
            --tag-display-limit 0 "${deb[0]}" >"$scratch/lintian" 2>&1 ||
            fail "lintian reports tags on the .deb:
$(cat "$scratch/lintian")"
        ! grep -qE '^[EWIPX]: ' "$scratch/lintian" || fail "lintian reports tags on the .deb:
$(cat "$scratch/lintian")"
    else
        # A sanitizer's build is not what ships: not hardened, and its strings
        # lie otherwise, so the overrides may go unused.
        lintian --fail-on error,warning --suppress-tags unused-override --tag-display-limit 0 "${deb[0]}" \
            >"$scratch/lintian" 2>&1 || fail "lintian reports errors or warnings on the .deb:
$(cat "$scratch/lintian")"
    fi
    [[ -s "$scratch/lintian" ]] && cat "$scratch/lintian"
    ;;
*)
    fail "usage: install_test.sh <build dir> install|deb"
    ;;
esac
echo "PASS: $what"
