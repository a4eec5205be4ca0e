#!/usr/bin/env bash
# Builds Kestrum, its output libraries and kestrum-analyze, and opens Kestrum
# on the virtual output library. It shares its
# optimised build tree (build/ci) with scripts/test.sh, so whichever runs
# second builds only what the first did not.
set -euo pipefail
cd "$(dirname "$0")/.."

# Say so before a long build when no display is named at all; the program
# itself also tells a display that is named but cannot be opened.
platform="${QT_QPA_PLATFORM:-}"
platform="${platform%%:*}"
missing=""
case "$platform" in
    ""|xcb) [[ -n "${DISPLAY:-}" || ( -z "$platform" && -n "${WAYLAND_DISPLAY:-}" ) ]] || missing="DISPLAY is not set" ;;
    wayland) [[ -n "${WAYLAND_DISPLAY:-}" ]] || missing="WAYLAND_DISPLAY is not set" ;;
esac
if [[ -n "$missing" ]]; then
    echo "kestrum: no display found ($missing); run it under a virtual framebuffer, e.g. 'xvfb-run -a scripts/run.sh', or with QT_QPA_PLATFORM=vnc for a VNC viewer on port 5900" >&2
    exit 1
fi

scripts/install-deps.sh
cmake --preset ci >/dev/null
# The output libraries and the analyser too: the README uses them next.
targets=(kestrum kestrum_virtual_output)
available="$(cmake --build --preset ci --target help)"
for target in kestrum_gstreamer_output kestrum_st2110_output kestrum-analyze; do
    if grep -q "^$target:" <<<"$available"; then targets+=("$target"); fi
done
cmake --build --preset ci --target "${targets[@]}"
exec build/ci/bin/kestrum "$@"
