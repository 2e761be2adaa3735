# What the host session scripts (daemon-session.sh, mate-session.sh) share:
# a private Xvfb in the session's folder, and ending what a session saved.
# Sourced, after tools/processes.sh.

# Starts Xvfb with ARGS (e.g. "-screen 0 640x480x24") on a display number it
# picks itself, saved as WORK/xvfb.pid; writes ":N" to WORK/display once it
# listens, or exits with a message.
start_session_xvfb() {
    local work="$1" number=""
    shift
    # -displayfd: Xvfb picks a free display number and writes it once it listens.
    start_program xvfb Xvfb -displayfd 3 -nolisten tcp -noreset "$@" 3>"$work/display.fd" >"$work/xvfb.log" 2>&1
    save_program xvfb "$work/xvfb.pid"
    for _ in $(seq 100); do
        number="$(cat "$work/display.fd" 2>/dev/null || true)"
        [[ "$number" =~ ^[0-9]+$ ]] && [ "$(tail -c1 "$work/display.fd")" = "" ] && break
        sleep 0.1
    done
    [[ "$number" =~ ^[0-9]+$ ]] || { echo "Xvfb did not start (display '$number')" >&2; exit 1; }
    echo ":$number" >"$work/display"
}

# Ends each program saved as WORK/NAME.pid, in the order given.
end_session() {
    local work="$1" name
    shift
    for name in "$@"; do
        if [ -e "$work/$name.pid" ]; then
            load_program "$name" "$work/$name.pid" 1 && end_program "$name"
            rm -f "$work/$name.pid"
        fi
    done
}
