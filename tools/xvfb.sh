#!/usr/bin/env bash
# A private Xvfb for the scripts that show a window without a display. Sourced:
# sets $work (a temporary folder) and an exit trap that ends the program
# started as "run" (the script's own, when it starts one with start_program),
# the server and the folder.

source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
work="$(mktemp -d)"
xvfb_pid=""
run_pid=""
cleanup() {
    end_program run
    end_program xvfb
    rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb with one screen of $1 (e.g. 1280x1024x24) and exports its DISPLAY.
start_xvfb() {
    # -displayfd: Xvfb picks a free display number and writes it once it listens.
    : >"$work/display"
    start_program xvfb Xvfb -displayfd 3 -nolisten tcp -screen 0 "$1" 3>"$work/display" >"$work/xvfb.log" 2>&1
    local number=""
    for _ in $(seq 100); do
        # A whole line of digits: a partial one is not a display number yet.
        number="$(cat "$work/display")"
        [[ "$number" =~ ^[0-9]+$ ]] && [ -z "$(tail -c1 "$work/display")" ] && break
        number=""
        sleep 0.1
    done
    if [ -z "$number" ]; then
        echo "Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=":$number"
}
