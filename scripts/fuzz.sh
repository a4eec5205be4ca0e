#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one for a while on a copy of its
# seed corpus (fuzz/corpus/<target>). Fails when any target finds a crash, a
# leak, a time-out or a broken invariant; the inputs that did it are kept in
# build/fuzz/artifacts.
#   fuzz.sh [seconds]   seconds per target, 60 when not given
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [seconds per target]" >&2
    exit 2
fi

targets=(output_records_fuzzer anc_packet_fuzzer anc_line_fuzzer anc_rtp_fuzzer analyze_capture_fuzzer
         analyze_sdp_fuzzer analyze_capture_files_fuzzer analyze_matroska_fuzzer)
build_dir=build/fuzz

if ! grep -q KESTRUM_BUILD_FUZZERS CMakeLists.txt; then
    echo "The top-level CMakeLists.txt does not offer KESTRUM_BUILD_FUZZERS; fuzz/ is not built." >&2
    exit 2
fi

scripts/install-deps.sh --test

if cmake --list-presets=configure 2>/dev/null | grep -q '^ *"fuzz"'; then
    cmake --preset fuzz >/dev/null
else
    cmake -S . -B "$build_dir" -G Ninja \
        -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKESTRUM_BUILD_UI=OFF -DKESTRUM_BUILD_TESTS=OFF -DKESTRUM_BUILD_BENCH=OFF \
        -DKESTRUM_BUILD_FUZZERS=ON \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
        >/dev/null
fi
cmake --build "$build_dir" --parallel 2 --target "${targets[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$build_dir/artifacts"
mkdir -p "$artifacts"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=()
for target in "${targets[@]}"; do
    echo "== $target: ${seconds} s"
    corpus="$work/$target"
    mkdir -p "$corpus"
    cp fuzz/corpus/"$target"/* "$corpus"/
    # One process: the machines that run this have few cores to share.
    if ! "$build_dir/bin/$target" \
            -max_total_time="$seconds" \
            -timeout=30 \
            -rss_limit_mb=2048 \
            -print_final_stats=1 \
            -artifact_prefix="$artifacts/$target-" \
            "$corpus"; then
        failed+=("$target")
    fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "Fuzzing found faults in: ${failed[*]}; inputs in $artifacts" >&2
    exit 1
fi
echo "No faults found."
