#!/usr/bin/env bash
# Performance figures of the build the README's commands make (build/), each
# beside its floor or target:
#   the engine's instructions per pass for every preset, every effect and every
#   view alone, presentFrame's instructions per call, and the processor time
#   from start to the first frame.
# Instruction counts come from valgrind (exact and repeatable on a shared
# machine); processor time is the median of several runs. Not a test: it
# asserts nothing.
#
#   bash tools/bench.sh            everything
#   bash tools/bench.sh presets    one group: presets, effects, views, present, startup
#   bash tools/bench.sh --portable presets
#                                  the same with the portable presentation
#                                  (the render tool's --no-gathers)
#
# Each measurement is one function; a new one is a function and a line in main.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
render="$root/build/marbleflow-render"
# Passes counted: per pass = (Ir(1 + passes) - Ir(1)) / passes, so that start-up cancels out.
passes=60
startupRuns=7

# $work, removed at exit with the programs started here; start_xvfb.
source "$root/tools/xvfb.sh"
# An empty settings folder: the defaults of a fresh account, no picture.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"

# Everything random held still, seed picture 1 in the canvas: one effect or view alone.
still=(--set canvasSeedPicture=1 --set randEffect=0 --set randPallete=0 --set randView=0
       --set drawRandShape=0 --set effectRate=0)

need_tools() {
    if ! command -v valgrind >/dev/null; then
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get install -y -qq --no-install-recommends valgrind >/dev/null
    fi
    [ -x "$render" ] || { echo "no $render: run bash tools/setup.sh first" >&2; exit 1; }
    local type
    type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$root/build/CMakeCache.txt")"
    echo "build/: ${type:-no build type}"
}

# Instructions of one render-tool run.
instructions() {
    valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$render" --seed 1 "$@" 2>&1 |
        sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' | tr -d ,
}

# Options every per-pass case runs with (--portable adds --no-gathers).
case_options=()

# Millions of instructions per pass of one render-tool case.
per_pass() {
    local one many
    one="$(instructions --frames 1 "${case_options[@]}" "$@")"
    many="$(instructions --frames $((passes + 1)) "${case_options[@]}" "$@")"
    awk -v a="$one" -v b="$many" -v n="$passes" 'BEGIN { printf "%.2f", (b - a) / n / 1e6 }'
}

# name measured floor: a row of the table, with the ratio to the floor (target 1.2x).
row() {
    awk -v name="$1" -v m="$2" -v f="$3" \
        'BEGIN { r = m / f; printf "%-12s %8.2f M %8.2f M %6.2fx %s\n", name, m, f, r, (r <= 1.2 ? "" : "over 1.2x") }'
}

header() {
    printf "\n%s\n%-12s %10s %10s %7s\n" "$1" case measured floor ratio
}

bench_presets() {
    local floors=(6.3 6.3 3.1 4.2 5.6 5.7 4.5 3.9 4.7 10.1 7.2)
    header "Instructions per pass, presets (--preset K)"
    for k in $(seq 0 10); do
        row "preset $k" "$(per_pass --preset "$k")" "${floors[$k]}"
    done
}

bench_effects() {
    local floors=(1.3 1.5 3.1 2.6 6.1 3.2 4.7 2.9)
    header "Instructions per pass, effects alone (with presentation)"
    for e in $(seq 1 8); do
        row "effect $e" "$(per_pass "${still[@]}" --set viewNumber=0 --set effectNumber="$e")" "${floors[$((e - 1))]}"
    done
}

bench_views() {
    local floors=(4.5 5.3 4.3 5.3)
    header "Instructions per pass, views alone (with presentation)"
    for v in $(seq 1 4); do
        row "view $v" "$(per_pass "${still[@]}" --set effectNumber=0 --set viewNumber="$v")" "${floors[$((v - 1))]}"
    done
}

# presentFrame alone: callgrind collects only inside it, over `calls` passes;
# the portable path too where the vector path is taken.
present_calls() {
    local calls=11 collected
    collected="$(valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        --toggle-collect='presentFrame(BITMAP*)' "$render" --seed 1 --preset 0 --frames $calls "$@" 2>&1 |
        sed -n 's/.*Collected *: *\([0-9]*\).*/\1/p')"
    awk -v c="$collected" -v n=$calls 'BEGIN { printf "%.3f", c / n / 1e6 }'
}

bench_present() {
    header "Instructions per call, presentFrame (640 x 480, into a memory screen)"
    row "present" "$(present_calls)" 1.2
    row "portable" "$(present_calls --no-gathers)" 1.2
}

# Start to first frame: the render tool's start-up and one pass, as processor
# time (user + system, median of several runs) and as instructions.
startup_row() {
    local name="$1" times=() t median
    shift
    for _ in $(seq $startupRuns); do
        t="$( { TIMEFORMAT='%U %S'; time "$render" --seed 1 --frames 1 "$@" >/dev/null; } 2>&1 | tail -n1)"
        times+=("$(awk -v u="${t% *}" -v s="${t#* }" 'BEGIN { printf "%.0f", (u + s) * 1000 }')")
    done
    median="$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((startupRuns + 1) / 2))p")"
    printf "%-12s %8s ms %8s ms %8.1f M   (runs: %s)\n" "$name" "$median" 100 \
        "$(awk -v i="$(instructions --frames 1 "$@")" 'BEGIN { print i / 1e6 }')" "${times[*]}"
}

# The full-screen run on the private Xvfb: millions of instructions from the
# start to the end of its first pass (callgrind dumps after each pass; the
# first dump holds the start-up and that pass), into $work/first-frame.
fullscreen_first_frame() {
    valgrind --tool=callgrind --dump-after='runPass()' --callgrind-out-file="$work/run.%p" \
        "$root/build/marbleflow" /s >/dev/null 2>&1 &
    run_pid=$!
    for _ in $(seq 300); do
        compgen -G "$work/run.*.1" >/dev/null && break
        sleep 0.1
    done
    kill -TERM "$run_pid" 2>/dev/null || true
    wait "$run_pid" 2>/dev/null || true
    run_pid=""
    local first
    first="$(compgen -G "$work/run.*.1" | head -n1 || true)"
    [ -n "$first" ] && sed -n 's/^summary: *//p' "$first" | awk '{ printf "%.1f", $1 / 1e6 }' >"$work/first-frame"
}

bench_startup() {
    printf "\n%s\n%-12s %10s %10s %10s\n" "Start to first frame (render tool, --frames 1)" case processor target instructions
    startup_row "no picture"
    # The heaviest first frame: the relief view's cylinder table and the tangent projection.
    startup_row "preset 9" --preset 9
    if command -v Xvfb >/dev/null; then
        [ -n "$xvfb_pid" ] || start_xvfb 1280x1024x24
        fullscreen_first_frame
        printf "%-12s %11s %10s %8s M   (the full-screen run on a 1280 x 1024 Xvfb, no picture)\n" \
            "full screen" "" "" "$(cat "$work/first-frame" 2>/dev/null || echo "?")"
    fi
}

main() {
    need_tools
    if [ "${1:-}" = --portable ]; then
        case_options=(--no-gathers)
        echo "portable presentation (--no-gathers)"
        shift
    fi
    local groups=("$@")
    [ ${#groups[@]} -eq 0 ] && groups=(presets effects views present startup)
    for g in "${groups[@]}"; do
        "bench_$g"
    done
}

main "$@"
