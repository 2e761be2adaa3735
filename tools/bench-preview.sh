#!/usr/bin/env bash
# The cost of the preview pane: processor shares of `marbleflow /p` and of the
# X server over 10 seconds, for a small and a large parent window, each the
# median of three runs (build it first; needs Xvfb, xdotool, x11-utils).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/xvfb.sh"
start_xvfb 1920x1080x24
hz="$(getconf CLK_TCK)"

# Clock ticks a process has used, user and system.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

median() { sort -n | sed -n 2p; }

for geometry in 152x112+0+0 1900x1000+0+0; do
    client=()
    server=()
    for n in 1 2 3; do
        start_program parent xmessage -name "marbleflowbench$n" -geometry "$geometry" ' ' >/dev/null 2>&1
        parent=""
        for _ in $(seq 100); do
            parent="$(xdotool search --onlyvisible --classname "marbleflowbench$n" 2>/dev/null | head -n1 || true)"
            [ -n "$parent" ] && break
            sleep 0.1
        done
        [ -n "$parent" ] || { echo "no parent window" >&2; exit 1; }
        start_program run "$root/build/marbleflow" /p "$parent"
        sleep 1  # past the start
        c0=$(ticks "$run_pid"); s0=$(ticks "$xvfb_pid")
        sleep 10
        c1=$(ticks "$run_pid"); s1=$(ticks "$xvfb_pid")
        end_program parent
        wait "$run_pid" || true
        run_pid=""
        client+=("$(awk "BEGIN { printf \"%.1f\", 100 * ($c1 - $c0) / $hz / 10 }")")
        server+=("$(awk "BEGIN { printf \"%.1f\", 100 * ($s1 - $s0) / $hz / 10 }")")
    done
    echo "$geometry: marbleflow /p $(printf '%s\n' "${client[@]}" | median)% of a core," \
         "X server $(printf '%s\n' "${server[@]}" | median)% (medians of ${client[*]} and ${server[*]})"
done
