#!/usr/bin/env bash
# A private Xvfb for the scripts that show a window without a display. Sourced:
# sets $work (a temporary folder) and an exit trap that ends $run_pid (the
# script's own program, when it sets one), the server and the folder.

work="$(mktemp -d)"
xvfb_pid=""
run_pid=""
cleanup() {
    [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb with one screen of $1 (e.g. 1280x1024x24) and exports its DISPLAY.
start_xvfb() {
    # -displayfd: Xvfb picks a free display number and writes it once it listens.
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "$1" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        grep -q . "$work/display" 2>/dev/null && break
        sleep 0.1
    done
    if ! grep -q . "$work/display" 2>/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=":$(head -n1 "$work/display")"
}
