#!/usr/bin/env bash
# The program as a process: its answers on the command line, its one-line
# hint when no display can be reached, its one line for an argument it does
# not take, and a clean exit on SIGTERM that the log records.
#   program_test.sh <kestrum> <case>
set -u
program="$1"
case_name="$2"
out="$(mktemp)"
err="$(mktemp)"
# The program's log goes here, not into the home folder of whoever runs this.
export XDG_STATE_HOME="$(mktemp -d)"
trap 'rm -f "$out" "$err"; rm -rf "$XDG_STATE_HOME"' EXIT

fail() {
    echo "FAIL ($case_name): $*"
    echo "--- stdout"; cat "$out"
    echo "--- stderr"; cat "$err"
    exit 1
}

expect() {  # expect <exit code> <stream file> <extended regex>
    [[ "$status" -eq "$1" ]] || fail "exit code $status, expected $1"
    grep -Eq "$3" "$2" || fail "no line matches: $3"
}

case "$case_name" in
help)
    "$program" --help >"$out" 2>"$err"; status=$?
    expect 0 "$out" '^Usage: kestrum'
    # Every variable a user sets is named, so --help (and the manual page made
    # beside it) is enough to configure the program.
    for variable in KESTRUM_COM_REGISTRY KESTRUM_WORKER_PRIORITY KESTRUM_VIRTUAL_OUTPUTS KESTRUM_VIRTUAL_CONFIG \
                    KESTRUM_VIRTUAL_CAPTURE KESTRUM_VIRTUAL_CAPTURE_FRAMES KESTRUM_VIRTUAL_QUIET KESTRUM_GST_OUTPUTS \
                    KESTRUM_GST_CONFIG KESTRUM_GST_QUIET KESTRUM_ST2110_OUTPUTS KESTRUM_ST2110_CONFIG KESTRUM_ST2110_QUIET; do
        grep -q "$variable" "$out" || fail "--help does not name $variable"
    done
    ;;
version)
    "$program" --version >"$out" 2>"$err"; status=$?
    expect 0 "$out" '^kestrum [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$'
    ;;
unknown-argument)
    # One line that says what was wrong, exit status 2, and no dialog.
    "$program" --foo >"$out" 2>"$err"; status=$?
    expect 2 "$err" "^kestrum: unknown argument '--foo' \(kestrum --help lists what it takes\)$"
    [[ "$(wc -l <"$err")" -eq 1 ]] || fail "more than one line on stderr"
    [[ ! -s "$out" ]] || fail "something on stdout"
    ;;
no-display)
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >"$out" 2>"$err"; status=$?
    expect 1 "$err" '^kestrum: no display found \(DISPLAY is not set\); run it under a virtual framebuffer'
    ;;
absent-display)
    # Set, but nothing listens there: the same hint, not the toolkit's abort.
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:64999 "$program" >"$out" 2>"$err"; status=$?
    expect 1 "$err" "^kestrum: no display found \(cannot open display ':64999'\); run it under"
    ;;
sigterm)
    # The dialog is up; SIGTERM closes it as its close box would, and the
    # program ends normally, without the toolkit's runtime-folder warning.
    env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen "$program" >"$out" 2>"$err" &
    pid=$!
    sleep 2
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; status=$?; fail "the program ended before the signal (exit code $status)"; }
    kill -TERM "$pid"
    for _ in $(seq 1 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        fail "still running 20 s after SIGTERM"
    fi
    wait "$pid"; status=$?
    [[ "$status" -eq 0 ]] || fail "exit code $status after SIGTERM, expected 0"
    if grep -q XDG_RUNTIME_DIR "$err"; then fail "the toolkit warned about XDG_RUNTIME_DIR"; fi
    # The run is in the log, marked with its start and a UTC time stamp.
    log="$XDG_STATE_HOME/kestrum/kestrum.log"
    [[ -f "$log" ]] || fail "no log at $log"
    grep -Eq "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z kestrum [0-9.]+ started, process $pid\$" "$log" ||
        fail "the log does not mark the start: $(cat "$log")"
    ;;
*)
    echo "unknown case: $case_name" >&2
    exit 2
    ;;
esac
echo "ok ($case_name)"
