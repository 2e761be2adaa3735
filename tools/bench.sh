#!/usr/bin/env bash
# Performance figures of the build the README's commands make (build/), each
# beside its floor or target:
#   the engine's instructions per pass for every preset, every effect and every
#   view alone, presentFrame's instructions per call, the processor time
#   from start to the first frame, and the processor shares under Xvfb (ours
#   and the X server's) of the full-screen run and of the display mode, with
#   the server's two scaling filters compared.
# Instruction counts come from valgrind (exact and repeatable on a shared
# machine); processor time and shares are medians of several runs. Not a
# test: it asserts nothing.
#
#   bash tools/bench.sh            everything
#   bash tools/bench.sh presets    one group: presets, effects, views, present, startup,
#                                  fullscreen, cheap, window, preview, filters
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

# The display under Xvfb: processor shares from /proc, ours and the X
# server's, as medians of $RUNS runs (default 5) of $SECONDS_MEASURED seconds
# (default 5) each after a 2-second warm-up.
shareRuns="${RUNS:-5}"
shareSeconds="${SECONDS_MEASURED:-5}"
hz="$(getconf CLK_TCK)"

# Clock ticks a process has used, user and system.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The stored settings of the display's runs (not the render tool's): "presets" (a random preset each run), "random"
# (a fresh account: random palettes, shapes, effects and views, no picture) or
# "cheap" (nothing random, no shapes: the engine's work is little more than
# the presentation, so the figures show the display's own part).
settings() {
    local dir="$work/display-config/Quorvane" preset=0 random=1
    mkdir -p "$dir"
    case "$1" in
    presets) preset=1 ;;
    cheap) random=0 ;;
    esac
    printf '%s\n' "[Marbleflow Screensaver]" "Image Path=" "randPallete=$random" "drawRandShape=$random" \
        "randEffect=$random" "randView=$random" "fastChange=0" "usePreset=$preset" \
        >"$dir/Marbleflow Screensaver.conf"
}

# An Xvfb with one screen of $1 (e.g. 1280x1024), started unless one of that size runs.
xvfb_of() {
    if [ "${xvfb_size:-}" != "$1" ]; then
        [ -n "$xvfb_pid" ] && { kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true; }
        xvfb_pid=""
        start_xvfb "$1x24"
        xvfb_size="$1"
    fi
}

# Appends "own% server%" of one run of the program with the given arguments to
# $work/shares. Its settings are those of `settings`, its lock in $work.
share() {
    XDG_CONFIG_HOME="$work/display-config" XDG_RUNTIME_DIR="$work" "$root/build/marbleflow" "$@" 2>/dev/null &
    run_pid=$!
    sleep 2
    local p0 x0 p1 x1
    p0="$(ticks "$run_pid")"
    x0="$(ticks "$xvfb_pid")"
    sleep "$shareSeconds"
    p1="$(ticks "$run_pid")"
    x1="$(ticks "$xvfb_pid")"
    kill -TERM "$run_pid"
    wait "$run_pid" || true
    run_pid=""
    awk -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v hz="$hz" -v s="$shareSeconds" \
        'BEGIN { printf "%.1f %.1f\n", 100 * p / hz / s, 100 * x / hz / s }' >>"$work/shares"
}

# $shareRuns runs of the program with the given arguments into $work/shares (emptied first).
shares_of() {
    : >"$work/shares"
    for _ in $(seq "$shareRuns"); do share "$@"; done
}

# One row: the medians of $work/shares beside the targets $2 (own) and $3 (server).
share_row() {
    local own server
    own="$(cut -d' ' -f1 "$work/shares" | median)"
    server="$(cut -d' ' -f2 "$work/shares" | median)"
    printf '%-40s %6s %% %6s %% %6s %% %6s %%   (%s runs)\n' "$1" "$own" "$2" "$server" "$3" "$(wc -l <"$work/shares")"
}

share_header() {
    printf "\n%s (medians of %s s each)\n%-40s %8s %8s %8s %8s\n" "$1" "$shareSeconds" case own target server target
}

bench_fullscreen() {
    share_header "Full-screen run (/s) on a 1280 x 1024 Xvfb, 60 passes a second"
    xvfb_of 1280x1024
    settings presets
    shares_of /s
    share_row "a random preset each run" 3 5
    cp "$work/shares" "$work/presets"
    settings random
    shares_of /s
    share_row "the random mode (a fresh account)" 3 5
    cat "$work/presets" >>"$work/shares"
    share_row "both together" 3 5
}

bench_cheap() {
    share_header "Full-screen run with a cheap engine load (nothing random, no shapes)"
    xvfb_of 1280x1024
    settings cheap
    shares_of /s
    share_row "1280 x 1024" 3 5
}

bench_window() {
    share_header "Display mode on the root window of a 1280 x 1024 Xvfb (--root)"
    xvfb_of 1280x1024
    settings random
    shares_of --root
    share_row "the random mode" 3 5
    settings cheap
    shares_of --root
    share_row "cheap engine load" 3 5
}

bench_preview() {
    share_header "Display mode in a 400 x 300 preview (--root --window-id)"
    xvfb_of 1280x1024
    xev -geometry 400x300+0+0 -name preview >/dev/null 2>&1 &
    local xev_pid=$! preview
    preview="$(xdotool search --sync --name '^preview$' | head -n1)"
    settings random
    shares_of --root --window-id "$preview"
    share_row "the random mode" 3 5
    kill "$xev_pid"
}

# The server's nearest and bilinear filters (MARBLEFLOW_SCALE_FILTER forces
# one) at a whole and two fractional scales, with the cheap engine load; and
# the look of each: the same picture of the render tool scaled by ImageMagick's
# point (nearest) and triangle (bilinear) filters, a 240 x 160 piece of the
# middle shown twice as large, into build/bench-filters/.
bench_filters() {
    share_header "The X server's scaling filters, full-screen run with the cheap engine load"
    local shots="$root/build/bench-filters" size filter
    mkdir -p "$shots"
    "$render" --seed 1 --preset 0 --frames 400 --png "$work/frame.png" >/dev/null
    for size in 1280x1024 1920x1080 3840x2160; do
        xvfb_of "$size"
        settings cheap
        for filter in nearest bilinear; do
            MARBLEFLOW_SCALE_FILTER="$filter" shares_of /s
            share_row "$size, $filter" - -
        done
        local w="${size%x*}" h="${size#*x}"
        local shown="$((h * 4 / 3))x$h"
        [ $((w * 3)) -lt $((h * 4)) ] && shown="${w}x$((w * 3 / 4))"
        for filter in point triangle; do
            convert "$work/frame.png" -filter "$filter" -resize "$shown!" -gravity center -crop 240x160+0+0 \
                +repage "$work/$filter.png"
        done
        convert "$work/point.png" "$work/triangle.png" +append -filter point -resize 200% \
            "$shots/$size-nearest-bilinear.png"
    done
    echo "the look of each (nearest left, bilinear right): $shots"
}

main() {
    need_tools
    if [ "${1:-}" = --portable ]; then
        case_options=(--no-gathers)
        echo "portable presentation (--no-gathers)"
        shift
    fi
    local groups=("$@")
    [ ${#groups[@]} -eq 0 ] && groups=(presets effects views present startup fullscreen cheap window preview filters)
    for g in "${groups[@]}"; do
        "bench_$g"
    done
}

main "$@"
