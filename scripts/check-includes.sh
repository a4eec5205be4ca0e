#!/usr/bin/env bash
# Fails on an include that points the wrong way between the layers:
#   app -> dialog -> playout, signal -> platform; outputs -> the output
#   library contract, outputs/common, platform/com and platform/kernel.
#   video/ (the table of levels) is below them all and includes none of them.
# The dialog's own members that live in playout/ and signal/ (start, stop,
# pump, worker, senders) are the one deliberate upward reference: they and
# only they include dialog/kestrum_dlg.h. Qt appears in platform/ui only.
set -euo pipefail
cd "$(dirname "$0")/.."

failures=0
report() {
    echo "wrong-way include: $1" >&2
    failures=$((failures + 1))
}

# forbid <folder> <extended regex of included paths> <why>
forbid() {
    local folder="$1" pattern="$2" why="$3"
    while IFS= read -r hit; do
        [[ -n "$hit" ]] && report "$hit ($why)"
    done < <(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" "$folder" \
                 --include='*.h' --include='*.cpp' 2>/dev/null || true)
}

# The dialog's members in playout/ and signal/: the files that may see it.
dialog_members=(playout/playout.cpp playout/pump.cpp signal/senders.cpp)
is_member() {
    local file="$1" member
    for member in "${dialog_members[@]}"; do [[ "$file" == "$member" ]] && return 0; done
    return 1
}

forbid platform 'app/|dialog/|playout/|signal/|outputs/|res/' "the platform layer knows nothing above it"
forbid video 'app/|dialog/|playout/|signal/|outputs/|platform/|analyze/|res/|Q[A-Z]' "the levels table needs only the standard library"
forbid outputs 'app/|dialog/|signal/|res/|platform/ui/|Q[A-Z]' "output libraries see only the contract and the platform's com and kernel"
forbid outputs 'playout/[^o]|playout/o[^u]' "of playout/, output libraries see only output_library.h"
forbid signal 'app/|playout/|res/|platform/ui/|Q[A-Z]' "signal builders are pure"
forbid playout 'app/|res/|platform/ui/|Q[A-Z]' "playout rules are pure"
forbid dialog 'app/|Q[A-Z]' "the dialog is below the application and draws through the dialog framework"
for folder in app res; do forbid "$folder" 'Q[A-Z]' "Qt belongs to platform/ui"; done

# Only the dialog's members may include the dialog from playout/ and signal/.
while IFS=: read -r file line _; do
    is_member "$file" || report "$file:$line (only the dialog's member files include dialog/)"
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"dialog/' playout signal \
             --include='*.h' --include='*.cpp' 2>/dev/null || true)

if [[ $failures -gt 0 ]]; then
    echo "$failures wrong-way include(s)" >&2
    exit 1
fi
echo "includes point the right way"
