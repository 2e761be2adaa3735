#!/usr/bin/env bash
# Processor use of the display mode beside the full-screen run's, on a private
# 1280 x 1024 Xvfb (after tools/run-tests.sh, which installs xdotool): each way
# of running is started RUNS times (default 5) and
# measured for SECONDS (default 5) after a 2-second warm-up, from /proc (the
# program's own time and the X server's, which scales the frame); prints the
# medians. A benchmark, not a test: the figures vary with the machine.
#   tools/bench-display-mode.sh [RUNS] [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$root/build/marbleflow"
runs="${1:-5}"
seconds="${2:-5}"
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 100); do grep -q . "$work/display" && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" XDG_CONFIG_HOME="$work" XDG_RUNTIME_DIR="$work"
hz="$(getconf CLK_TCK)"

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Prints "program% server%" for one run of the given arguments.
measure() {
    "$program" "$@" 2>/dev/null &
    local pid=$!
    sleep 2
    local p0 x0 p1 x1
    p0="$(ticks "$pid")"; x0="$(ticks "$xvfb")"
    sleep "$seconds"
    p1="$(ticks "$pid")"; x1="$(ticks "$xvfb")"
    kill -TERM "$pid"
    wait "$pid" || true
    awk -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v hz="$hz" -v s="$seconds" \
        'BEGIN { printf "%.1f %.1f\n", 100 * p / hz / s, 100 * x / hz / s }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

xev -geometry 400x300+0+0 -name preview >/dev/null 2>&1 &
pids+=("$!")
sleep 1
preview="$(xdotool search --sync --name '^preview$' | head -n1)"

printf '%-40s %10s %10s\n' "run (median of $runs x ${seconds} s)" "program %" "Xvfb %"
while IFS='|' read -r name arguments; do
    : >"$work/figures"
    for _ in $(seq "$runs"); do
        # shellcheck disable=SC2086
        measure $arguments >>"$work/figures"
    done
    printf '%-40s %10s %10s\n' "$name" "$(cut -d' ' -f1 "$work/figures" | median)" \
        "$(cut -d' ' -f2 "$work/figures" | median)"
done <<END
full screen (/s), 1280 x 1024|/s
display mode on the root, 1280 x 1024|--root
display mode, 400 x 300 preview|--root --window-id $preview
END
