#!/usr/bin/env bash
# Runs CI as it runs on a submission, from fresh clones of this checkout's
# HEAD, one run after another, each beside `stress-ng --cpu N` (started here
# and ended by its process id), to show that the suites hold on a busy
# machine. The run and stress-ng are pinned to the same processors
# (taskset), so on a many-core host they compete as on a small machine. Each
# run's output goes to <folder>/run-<k>.log; the script stops at the first
# red run.
#   ci-under-load.sh [runs] [cpu workers] [processors]
#     3 runs beside 2 workers on processors 0-1 when not given; 0 workers: a
#     quiet run; processors as taskset -c takes them (0-1, 11,12)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
workers="${2:-2}"
cpus="${3:-0-1}"
if ! [[ "$runs" =~ ^[1-9][0-9]*$ && "$workers" =~ ^[0-9]+$ && "$cpus" =~ ^[0-9,-]+$ ]]; then
    echo "usage: $0 [runs] [cpu workers] [processors]" >&2
    exit 2
fi
scripts/install-deps.sh --load
taskset -c "$cpus" true || { echo "$0: cannot pin to processors $cpus" >&2; exit 2; }

source_dir="$PWD"
folder="$(mktemp -d /tmp/kestrum-ci-load.XXXXXX)"
stress_pid=""
stop_stress() {
    if [[ -n "$stress_pid" ]]; then
        kill -TERM "$stress_pid" 2>/dev/null || true
        wait "$stress_pid" 2>/dev/null || true
        stress_pid=""
    fi
}
trap stop_stress EXIT

beside="beside stress-ng --cpu $workers, both"
[[ "$workers" -gt 0 ]] || beside="quiet,"
echo "Runs of .ci/run $beside on processors $cpus ($(taskset -c "$cpus" nproc) of $(nproc --all)), in $folder"
for run in $(seq 1 "$runs"); do
    clone="$folder/clone-$run"
    git clone -q "$source_dir" "$clone"
    if [[ "$workers" -gt 0 ]]; then
        taskset -c "$cpus" stress-ng --cpu "$workers" --quiet </dev/null >/dev/null 2>&1 &
        stress_pid=$!
    fi
    start=$SECONDS
    status=0
    (cd "$clone" && CI=true taskset -c "$cpus" bash .ci/run </dev/null) >"$folder/run-$run.log" 2>&1 || status=$?
    stop_stress
    echo "run $run: exit $status in $((SECONDS - start)) s ($folder/run-$run.log)"
    grep '^== CI stage: .* took' "$folder/run-$run.log" || true
    if [[ "$status" -ne 0 ]]; then
        tail -n 40 "$folder/run-$run.log"
        exit 1
    fi
    rm -rf "$clone"
done
