#!/usr/bin/env bash
# The Windows Installer package under wine, in a fresh prefix of its own, as
# an administrator would use it:
#   0. the package: its product version, the files' versions in its File
#      table;
#   1. msiexec /i <msi> /qn: the files in Program Files\Kestrum, each with
#      its version block, the program's manifest naming Windows 10 and 11,
#      the runtime's licence notices, the virtual output's class registered
#      (InprocServer32, ThreadingModel), the Start menu shortcut, and no
#      menu entry of wine's in the home folder;
#   2. the end-to-end run (kestrum_e2e_driver) against the installed program;
#   3. a later version (same files, the fourth version field raised) replaces
#      it: one product remains; the earlier one is then refused;
#   4. msiexec /x <msi> /qn: no file, shortcut or registry key left.
# Then the ZIP's register.cmd: it waits for a key only when started from
# Explorer, and says when it lacks administrator rights.
#   windows_msi_test.sh <mingw build dir> <driver.exe>
# Needs the msi target built (cmake --build build/mingw --target msi).
set -euo pipefail
# Wine's windows need an X display: a private one (scripts/windows.sh runs
# everything under one already).
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
build="$(cd "$1" && pwd)"
driver="$2"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$build/msi_test"
class_key='HKLM\Software\Classes\CLSID\{2934125D-8DB2-483F-BCFC-0FEE30F2E533}'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

for tool in wine wineboot wineserver winepath msiinfo wixl msibuild x86_64-w64-mingw32-gcc; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh --windows)"
done
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
msi="$build/kestrum-$version-win64.msi"
[[ -f "$msi" ]] || fail "$msi is missing: cmake --build $build --target msi"
product_version() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductVersion\t//p'; }
# Windows Installer compares three fields: the package's has three, and the
# files their own four (packaging/windows/build_msi.cmake).
[[ "$(product_version "$msi")" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
    fail "the package's ProductVersion $(product_version "$msi") is not a.b.c"
file_table="$(msiinfo export "$msi" File | tr -d '\r')"
for file in kestrum.exe libkestrum_com.dll libkestrum_kernel.dll libkestrum_virtual_output.dll; do
    awk -F'\t' -v f="$file" -v v="$version" '$1 == f && $5 == v && $6 == "1033" { found = 1 } END { exit !found }' \
        <<<"$file_table" || fail "the File table lists $file without version $version: $file_table"
done

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"  # no Mono, Gecko or menu entries
unset KESTRUM_COM_REGISTRY
# Where wine's menu builder would write menu entries and icons: a folder of
# the test's, which must stay empty.
export XDG_DATA_HOME="$work/xdg/data" XDG_CONFIG_HOME="$work/xdg/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"

trap 'wineserver -k 2>/dev/null || true' EXIT

step "fresh wine prefix"
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
wineserver -p
wine wineboot </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1

windows_path() { winepath -w "$1" 2>/dev/null; }
# `reg query` without the carriage returns; fails when the key is missing.
reg_query() { wine reg query "$@" </dev/null 2>/dev/null | tr -d '\r'; }
drive_c="$WINEPREFIX/drive_c"
folder="$drive_c/Program Files/Kestrum"
installed_files=(kestrum.exe libkestrum_com.dll libkestrum_kernel.dll libkestrum_virtual_output.dll
    third-party-notices.txt)
# The licences of the statically linked runtime, as a folder holds them.
check_notices() {
    local notices="$1/third-party-notices.txt"
    [[ -f "$notices" ]] || fail "no third-party-notices.txt in $1"
    local text
    for text in libstdc++ libgcc winpthreads 'GCC RUNTIME LIBRARY EXCEPTION' 'GNU GENERAL PUBLIC LICENSE' \
        'Lockless Inc.' 'Permission is hereby granted' 'ZPL-2.1'; do
        grep -qF "$text" "$notices" || fail "$notices does not name $text"
    done
}

# Per machine it goes to the common Start menu; wine puts it in the user's.
shortcuts() { find "$drive_c/ProgramData" "$drive_c/users" -iname 'Kestrum.lnk' 2>/dev/null; }
products() { reg_query "$uninstall_key" /s | grep -c 'DisplayName *REG_SZ *Kestrum$' || true; }

step "msiexec /i $(basename "$msi") /qn"
wine msiexec /i "$(windows_path "$msi")" /qn </dev/null || fail "msiexec /i failed with $?"
for file in "${installed_files[@]}"; do
    [[ -f "$folder/$file" ]] || fail "$file is not installed in Program Files\\Kestrum"
done
cmp -s "$folder/kestrum.exe" "$build/bin/kestrum.exe" || fail "the installed kestrum.exe is not the build's"
server="$(reg_query "$class_key\\InprocServer32")" || fail "the class is not registered"
grep -q '(Default) *REG_SZ *C:\\Program Files\\Kestrum\\libkestrum_virtual_output.dll$' <<<"$server" ||
    fail "InprocServer32 does not name the installed DLL: $server"
grep -q 'ThreadingModel *REG_SZ *Both$' <<<"$server" || fail "no ThreadingModel Both: $server"
[[ -n "$(shortcuts)" ]] || fail "no Start menu shortcut"
[[ "$(products)" == 1 ]] || fail "$(products) products named Kestrum are installed"
check_notices "$folder"
# What Windows reads from the installed files: a version block each, and
# the program's manifest declaring Windows 10 and 11.
x86_64-w64-mingw32-gcc -o "$work/file_facts.exe" "$source_dir/tests/packaging/windows_file_facts.c" -lversion ||
    fail "cannot build windows_file_facts.exe"
facts() { wine "$work/file_facts.exe" "$(windows_path "$folder/$1")" </dev/null 2>/dev/null | tr -d '\r'; }
for file in kestrum.exe libkestrum_com.dll libkestrum_kernel.dll libkestrum_virtual_output.dll; do
    said="$(facts "$file")"
    grep -qx "version $version" <<<"$said" || fail "$file has no version block of $version: $said"
    grep -qx "original $file" <<<"$said" || fail "$file's version block names another file: $said"
done
grep -q '^manifest .*<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' <<<"$(facts kestrum.exe)" ||
    fail "kestrum.exe's manifest does not declare Windows 10 and 11: $(facts kestrum.exe)"
left="$(find "$work/xdg" -type f)"
[[ -z "$left" ]] || fail "wine's menu builder wrote into the home folder: $left"

step "end to end against the installed program"
# The driver judges the playout on the real clock, and a busy machine can
# cost it frames or the first look at the list: a second run decides.
run_driver() {
    rm -rf "$work/e2e"
    mkdir -p "$work/e2e"
    wine "$driver" "$(windows_path "$folder/kestrum.exe")" "$(windows_path "$work/e2e")" </dev/null
}
if ! run_driver; then
    step "the end-to-end run failed once; once more"
    run_driver || fail "the end-to-end run failed twice on the installed program"
fi
rm -f "$work"/e2e/capture/*.y4m

step "a later version replaces it"
IFS=. read -r major minor patch tweak <<<"$version"
later="$major.$minor.$patch.$((tweak + 1))"
"${CMAKE_COMMAND:-cmake}" -D WXS="$source_dir/packaging/windows/kestrum.wxs.in" \
    -D FILES="$build/packaging/windows/msi-files" -D OUTPUT="$work/kestrum-$later-win64.msi" \
    -D VERSION="$later" -D WIXL="$(command -v wixl)" -D MSIBUILD="$(command -v msibuild)" \
    -P "$source_dir/packaging/windows/build_msi.cmake" || fail "could not build version $later"
wine msiexec /i "$(windows_path "$work/kestrum-$later-win64.msi")" /qn </dev/null || fail "msiexec /i of $later failed"
[[ "$(products)" == 1 ]] || fail "after the upgrade $(products) products named Kestrum are installed"
later_product="$(product_version "$work/kestrum-$later-win64.msi")"
reg_query "$uninstall_key" /s | grep -q "DisplayVersion *REG_SZ *$later_product$" ||
    fail "version $later ($later_product) is not the one installed"
[[ -f "$folder/kestrum.exe" ]] && reg_query "$class_key\\InprocServer32" >/dev/null ||
    fail "the upgrade left the program or its class registration out"
[[ "$later_product" != "$(product_version "$msi")" ]] ||
    fail "$later and $version have the same product version: Windows Installer would not tell them apart"

step "the earlier version is refused over the later"
status=0
wine msiexec /i "$(windows_path "$msi")" /qn </dev/null || status=$?
[[ "$status" != 0 ]] || fail "msiexec /i of $version over $later succeeded: a silent downgrade"
[[ "$(products)" == 1 ]] && reg_query "$uninstall_key" /s | grep -q "DisplayVersion *REG_SZ *$later_product$" ||
    fail "after the refused downgrade $later is not the one installed"

step "msiexec /x /qn"
wine msiexec /x "$(windows_path "$work/kestrum-$later-win64.msi")" /qn </dev/null || fail "msiexec /x failed with $?"
[[ ! -e "$folder" ]] || fail "Program Files\\Kestrum is still there: $(ls -A "$folder")"
! reg_query "$class_key" >/dev/null || fail "the class registration is still there: $(reg_query "$class_key" /s)"
! reg_query 'HKLM\Software\Kestrum' >/dev/null || fail "HKLM\\Software\\Kestrum is still there"
[[ -z "$(shortcuts)" ]] || fail "the Start menu shortcut is still there: $(shortcuts)"
[[ "$(products)" == 0 ]] || fail "a product named Kestrum is still installed"

step "the ZIP's register.cmd"
zip_folder="$work/zip"
"${CMAKE_COMMAND:-cmake}" --install "$build" --prefix "$zip_folder" >/dev/null
check_notices "$zip_folder"
register="$(windows_path "$zip_folder/register.cmd")"
# What cmd's CMDCMDLINE holds when Explorer starts the script, and in a console.
explorer_line="C:\\windows\\system32\\cmd.exe /c \"\"$register\" \""
console_line='"C:\windows\system32\cmd.exe"'
run_register() {  # <CMDCMDLINE> <output file>; from $zip_folder/cwd; register.cmd's exit code
    local code=0
    (cd "$zip_folder/cwd" && CMDCMDLINE="$1" wine cmd /c "$register" </dev/null >"$2" 2>&1) || code=$?
    ! grep -q 'Syntax error' "$2" || fail "register.cmd does not parse: $(cat "$2")"
    return "$code"
}
mkdir -p "$zip_folder/cwd"
status=0
run_register "$explorer_line" "$work/explorer.txt" || status=$?
[[ "$status" == 0 ]] || fail "register.cmd failed with $status: $(cat "$work/explorer.txt")"
grep -qi 'press any key' "$work/explorer.txt" || fail "register.cmd did not wait when started from Explorer"
reg_query "$class_key\\InprocServer32" >/dev/null || fail "register.cmd did not register the class"
# From a script (no console of its own, as here) it neither waits nor stumbles.
wine cmd /c "$(windows_path "$zip_folder/unregister.cmd")" </dev/null >"$work/script.txt" 2>&1 ||
    fail "unregister.cmd failed: $(cat "$work/script.txt")"
[[ "$(tr -d '\r' <"$work/script.txt")" == "Unregistered Kestrum's virtual output: "* ]] ||
    fail "unregister.cmd said more than it did: $(cat "$work/script.txt")"
! reg_query "$class_key" >/dev/null || fail "unregister.cmd left the class registration"
# Without administrator rights: "net session" refused, as for a normal
# account (wine grants it), by a stand-in net.exe in the working folder,
# which cmd searches before the system's.
printf 'int main(void) { return 2; }\n' >"$work/net.c"
x86_64-w64-mingw32-gcc -o "$zip_folder/cwd/net.exe" "$work/net.c" || fail "cannot build the stand-in net.exe"
status=0
run_register "$console_line" "$work/console.txt" || status=$?
[[ "$status" == 5 ]] || fail "register.cmd without administrator rights ended with $status, not 5"
grep -q 'needs administrator rights' "$work/console.txt" || fail "register.cmd did not say it lacks administrator rights"
! grep -qi 'press any key' "$work/console.txt" || fail "register.cmd waited for a key in a console"
! reg_query "$class_key" >/dev/null || fail "register.cmd registered without administrator rights"
echo "PASS: the MSI installs, runs, upgrades and is removed without a trace"
