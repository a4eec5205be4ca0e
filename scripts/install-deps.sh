#!/usr/bin/env bash
# Installs the Debian packages Kestrum builds and tests with, only those that
# are missing, so a second run costs nothing.
#   install-deps.sh          what building and running needs
#   install-deps.sh --test   also what the test suites need
#   install-deps.sh --windows  what the Windows build and its tests under wine need
#   install-deps.sh --screenshot  that, and what scripts/windows-screenshot.sh needs
#   install-deps.sh --load   what scripts/ci-under-load.sh needs (CPU load)
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev libxcb1-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev)
# The GStreamer output library: the engine, its RTP payloaders, UDP, Matroska,
# the X window and PulseAudio sinks.
packages+=(libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
           gstreamer1.0-x gstreamer1.0-pulseaudio)
# kestrum-analyze reads capture files and live interfaces through libpcap.
packages+=(libpcap-dev)
# The ST 2110 output's NMOS node: HTTP on Boost.Beast, JSON bodies.
packages+=(libboost-dev nlohmann-json3-dev)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(clang libclang-rt-14-dev ffmpeg dpkg-dev desktop-file-utils)
    # The .deb's checks: Debian's own package checker and the AppStream validator.
    packages+=(lintian appstream)
    # Loopback receivers, senders, a private X display and sound server for
    # the GStreamer output's end-to-end tests.
    packages+=(gstreamer1.0-tools xvfb pulseaudio pulseaudio-utils)
    # The analyser's HTML report is opened and photographed in a headless browser.
    packages+=(chromium)
    # A PTP grandmaster and follower (ptp4l) in network namespaces the ST 2110
    # output's tests make with ip(8).
    packages+=(linuxptp iproute2)
    # npm, to install AMWA's SDP checker (sdpoker) below, where no Node.js brings it.
    command -v npm >/dev/null || packages+=(npm)
    # The NMOS node's tests: the AMWA JSON schemas checked by Python's validator.
    packages+=(python3-jsonschema)
fi
if [[ "${1:-}" == "--windows" || "${1:-}" == "--screenshot" ]]; then
    # GoogleTest is built from the sources googletest puts in /usr/src; the
    # dialog suites and the end-to-end test need an X display for wine's windows,
    # and wine's own fonts (its dialog faces), which it only recommends.
    packages=(cmake ninja-build googletest g++-mingw-w64-x86-64 wine wine64 fonts-wine xvfb)
    # The MSI: wixl builds it from the WiX source, msitools reads it back.
    packages+=(wixl msitools)
fi
if [[ "${1:-}" == "--load" ]]; then
    packages=(git stress-ng)
fi
if [[ "${1:-}" == "--screenshot" ]]; then
    # Finding the window and saving the screen as PNG.
    packages+=(xdotool imagemagick)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
echo "Installing: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [[ "${1:-}" == "--test" ]]; then
    # The SDP checker the ST 2110 SDP tests run (tests/rtp), in the user's
    # cache, never in the tree.
    sdpoker_dir="${XDG_CACHE_HOME:-$HOME/.cache}/kestrum/sdpoker"
    if [[ ! -x "$sdpoker_dir/node_modules/.bin/sdpoker" ]]; then
        mkdir -p "$sdpoker_dir"
        npm install --prefix "$sdpoker_dir" --no-audit --no-fund --silent sdpoker@0.1.0 ||
            echo "sdpoker not installed: the SDP checker tests will be skipped"
    fi
fi
