#!/usr/bin/env bash
# Performance figures of the build the README's commands make (build/), each
# beside its floor or target:
#   the engine's instructions per pass for every preset, every effect and every
#   view alone, presentFrame's instructions per call, the processor time
#   from start to the first frame, the engine's share of a core with no
#   display, the processor shares under Xvfb (ours and the X server's) of the
#   full-screen run and of the display mode, with the server's two scaling
#   filters compared, the native Wayland path's shares on a headless sway
#   beside the Xwayland path's, the cost of a picture's reload, big pictures' start-up
#   instructions and memory, and the resident size over a night of reloads
#   (soak, about a quarter of an hour; not in the default set).
# Instruction counts come from valgrind (exact and repeatable on a shared
# machine); processor time and shares are medians of several runs. Not a
# test: it asserts nothing.
#
#   bash tools/bench.sh            everything
#   bash tools/bench.sh presets    one group: presets, effects, views, present, startup,
#                                  engine, fullscreen, cheap, window, rates, preview,
#                                  filters, wayland, reload, pictures, soak
#   bash tools/bench.sh --portable presets
#                                  the same on the portable path, the
#                                  painters' own loops (the render tool's --no-gathers)
#   bash tools/bench.sh --simd NAME presets
#                                  the same on one vector target ("scalar": the
#                                  painters' own loops); marbleflow-render
#                                  --version lists them. Valgrind runs no
#                                  AVX-512, so its figures come from AVX2.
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
trap 'end_program sway; cleanup' EXIT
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
    if [ ! -x /usr/bin/time ]; then
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get install -y -qq --no-install-recommends time >/dev/null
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

# Options every per-pass case runs with (--portable adds --no-gathers, --simd NAME itself).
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
    start_program run valgrind --tool=callgrind --dump-after='runPass()' --callgrind-out-file="$work/run.%p" \
        "$root/build/marbleflow" /s >/dev/null 2>&1
    for _ in $(seq 300); do
        compgen -G "$work/run.*.1" >/dev/null && break
        sleep 0.1
    done
    end_program run 10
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

# A photographic picture (a plasma fractal: noise at every scale, as a camera
# photo has, not a flat fill) of $2 x $3 as 8-bit PPM at $1, made in strips
# of at most 16 MP, seeds $4, $4 + 1, ... (ImageMagick's memory limits would
# send a bigger one to its disk cache, which takes many minutes).
fractal() {
    local out="$1" w="$2" h="$3" seed="${4:-1}" rows strip y=0
    rows=$((16000000 / w))
    printf 'P6\n%d %d\n255\n' "$w" "$h" >"$out"
    while [ "$y" -lt "$h" ]; do
        strip=$((h - y < rows ? h - y : rows))
        convert -size "${w}x${strip}" -seed "$seed" plasma:fractal -depth 8 "ppm:$work/strip.ppm"
        tail -c $((w * strip * 3)) "$work/strip.ppm" >>"$out"
        y=$((y + strip))
        seed=$((seed + 1))
    done
    rm -f "$work/strip.ppm"
}

# The cost of one load of the picture at $1 in instructions: the first load
# (a decode, what every reload cost before reloads kept the laid picture) and
# the median of the reloads of the unchanged file after it, each counted by
# callgrind inside loadCanvasImage alone (one dump per call).
load_costs() {
    local out="$work/loads" dumps=()
    local load='loadCanvasImage(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&, int)'
    rm -rf "$out" && mkdir -p "$out"
    valgrind --tool=callgrind --toggle-collect="$load" --dump-after="$load" \
        --callgrind-out-file="$out/cg" "$render" --seed 1 --image "$1" --frames 200 \
        --set randEffect=1 --set changePeriod=10 >/dev/null 2>&1
    mapfile -t dumps < <(cd "$out" && ls -v cg.[0-9]* | sed "s|^|$out/|")
    local first rest=()
    first="$(sed -n 's/^summary: *//p' "${dumps[0]}")"
    for d in "${dumps[@]:1}"; do
        rest+=("$(sed -n 's/^summary: *//p' "$d")")
    done
    local median
    median="$(printf '%s\n' "${rest[@]}" | sort -n | sed -n "$(((${#rest[@]} + 1) / 2))p")"
    printf "%-14s %10.1f M %10.3f M  (%d reloads)\n" "$2" "$(awk -v i="$first" 'BEGIN { print i / 1e6 }')" \
        "$(awk -v i="$median" 'BEGIN { print i / 1e6 }')" "${#rest[@]}"
}

bench_reload() {
    printf "\n%s\n%-14s %12s %12s\n" "One picture load, instructions (target for a reload of an unchanged file: near 0)" \
        case decode reload
    fractal "$work/two.ppm" 1600 1200 1
    convert "$work/two.ppm" "$work/two.png"
    load_costs "$work/two.png" "2 MP PNG"
    fractal "$work/six.ppm" 3000 2000 2
    cjpeg -quality 90 "$work/six.ppm" >"$work/six.jpg"
    load_costs "$work/six.jpg" "6 MP JPEG"
    rm -f "$work"/two.* "$work"/six.*
}

# name file target-instructions target-MB: the render tool's start with the
# picture (one pass; none for a file of "-"): instructions, peak resident size
# and that size beyond the file's own bytes, against the targets ("-" for none).
picture_row() {
    local name="$1" image=() ir peak size=0 beyond
    [ "$2" != - ] && image=(--image "$2") && size="$(stat -c %s "$2")"
    ir="$(instructions --frames 1 "${image[@]}")"
    peak="$(/usr/bin/time -f %M "$render" --seed 1 --frames 1 "${image[@]}" 2>&1 >/dev/null | tail -n1)"
    beyond="$(awk -v p="$peak" -v s="$size" 'BEGIN { printf "%.1f", (p * 1024 - s) / 1048576 }')"
    printf "%-16s %8.1f M %6s M %7.1f MB %7.1f MB %6s MB %8.1f MB\n" "$name" "$(awk -v i="$ir" 'BEGIN { print i / 1e6 }')" \
        "$3" "$(awk -v p="$peak" 'BEGIN { print p / 1024 }')" "$beyond" "$4" "$(awk -v s="$size" 'BEGIN { print s / 1048576 }')"
}

# How far the fitted picture of a JPEG decoded scaled lies from the fit of
# its full decode (djpeg's, the same library at full size, read through the
# BMP loader, which keeps the fit's rows and columns exactly): the share of
# canvas pixels that differ, the mean and the largest difference in grey
# level. A scaled decode gives each 8 x 8 block's (or smaller area's) mean
# where the fit of the full decode picks one pixel of it.
scaling_rounding() {
    local jpeg="$1" full="$work/full.bmp"
    djpeg -bmp "$jpeg" >"$full"
    "$render" --seed 1 --frames 0 --image "$jpeg" --canvas "$work/scaled.pgm"
    "$render" --seed 1 --frames 0 --image "$full" --canvas "$work/exact.pgm"
    local differing largest mean
    differing="$(compare -metric AE "$work/scaled.pgm" "$work/exact.pgm" null: 2>&1 || true)"
    largest="$(convert "$work/scaled.pgm" "$work/exact.pgm" -compose difference -composite \
        -format '%[fx:round(maxima*255)]' info:)"
    mean="$(convert "$work/scaled.pgm" "$work/exact.pgm" -compose difference -composite \
        -format '%[fx:mean*255]' info:)"
    printf "%-16s %s of %d canvas pixels differ (%.1f %%), by %.2f grey levels on average, %s at most\n" "$2" \
        "$differing" $((640 * 480)) "$(awk -v d="$differing" 'BEGIN { print d * 100 / (640 * 480) }')" "$mean" "$largest"
    rm -f "$full" "$work/scaled.pgm" "$work/exact.pgm"
}

bench_pictures() {
    printf "\n%s\n%-16s %10s %8s %10s %10s %9s %10s\n" \
        "Big pictures: the start with the picture (--frames 1); peak resident size, and beyond the file's bytes" \
        case instructions target resident beyond target file
    picture_row "no picture" - - -
    fractal "$work/p24.ppm" 6000 4000 1
    cjpeg -quality 75 "$work/p24.ppm" >"$work/p24q75.jpg"
    cjpeg -quality 90 "$work/p24.ppm" >"$work/p24.jpg"
    cjpeg -quality 90 -progressive "$work/p24.ppm" >"$work/p24p.jpg"
    convert "$work/p24.ppm" "$work/p24.png"
    convert "$work/p24.ppm" -colorspace Gray -depth 8 "$work/p24grey.png"
    rm -f "$work/p24.ppm"
    picture_row "24 MP JPEG q75" "$work/p24q75.jpg" 250 40
    picture_row "24 MP JPEG q90" "$work/p24.jpg" 250 40
    picture_row "24 MP PNG RGB8" "$work/p24.png" - 60
    picture_row "24 MP PNG grey8" "$work/p24grey.png" - 60
    picture_row "24 MP progr." "$work/p24p.jpg" - -
    rm -f "$work/p24.png" "$work/p24grey.png" "$work/p24q75.jpg"
    fractal "$work/p48.ppm" 8000 6000 2
    cjpeg -quality 90 "$work/p48.ppm" >"$work/p48.jpg"
    cjpeg -quality 90 -progressive "$work/p48.ppm" >"$work/p48p.jpg"
    rm -f "$work/p48.ppm"
    picture_row "48 MP JPEG q90" "$work/p48.jpg" - 60
    picture_row "48 MP progr." "$work/p48p.jpg" - -
    rm -f "$work/p48p.jpg"
    fractal "$work/p100.ppm" 12000 8400 3
    cjpeg -quality 90 "$work/p100.ppm" >"$work/p100.jpg"
    cjpeg -quality 90 -progressive "$work/p100.ppm" >"$work/p100p.jpg"
    rm -f "$work/p100.ppm"
    picture_row "100 MP JPEG q90" "$work/p100.jpg" - 60
    # Refused for its coefficients (289 MiB, beyond 256 MiB): the start stays blank.
    picture_row "100 MP progr." "$work/p100p.jpg" - -
    rm -f "$work/p100.jpg" "$work/p100p.jpg"

    printf "\n%s\n" "Scaled JPEG decode against the fit of the full decode"
    scaling_rounding "$work/p24.jpg" "24 MP (1/8)"
    scaling_rounding "$work/p48.jpg" "48 MP (1/8)"
    fractal "$work/p3.ppm" 1700 1300 4
    cjpeg -quality 90 "$work/p3.ppm" >"$work/p3.jpg"
    scaling_rounding "$work/p3.jpg" "2.2 MP (4/8)"
    rm -f "$work"/p24*.jpg "$work"/p48*.jpg "$work"/p3.*
}

# The resident size of a night of reloads: 216,000 passes (an hour at 60 a
# second) of random effect changes every 660 passes (fast changes), each
# reloading a 1600 x 1200 PNG that is rewritten every 20 seconds, sampled
# every 5 seconds. Each minute's line gives the least resident size of the
# minute (between loads), the most (a decode of the rewritten file in
# flight) and the heap's part (where the loads' small blocks live; their
# large ones are mappings of their own, given back whole). Flat means the
# last minute's least within 1 MB of the second minute's: the first minute's
# least is taken before start-up has brought in the engine's tables and the
# picture.
bench_soak() {
    local dir="$work/soak" frames=216000
    mkdir -p "$dir"
    fractal "$dir/a.ppm" 1600 1200 1 && convert "$dir/a.ppm" "$dir/a.png"
    fractal "$dir/b.ppm" 1600 1200 2 && convert "$dir/b.ppm" "$dir/b.png"
    cp "$dir/a.png" "$dir/picture.png"
    start_program run "$render" --seed 1 --image "$dir/picture.png" --frames $frames --set randEffect=1 \
        --set changePeriod=220 >/dev/null
    printf "\n%s\n%8s %12s %12s %12s\n" "Soak: $frames passes reloading a changing 1600 x 1200 PNG" \
        minute "least MB" "most MB" "heap MB"
    local seconds=0 rss heap=0 least="" most=0 first="" last="" next=a
    mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
    while [ "$(process_stat_field "$run_pid" 3)" != Z ] && program_is_valid run 2>/dev/null; do
        rss="$(awk '/^VmRSS:/ { print $2 }' "/proc/$run_pid/status" 2>/dev/null || true)"
        if [ -n "$rss" ]; then
            heap="$(awk '/\[heap\]/ { h = 1; next } /^[0-9a-f]+-/ { h = 0 } h && /^Rss:/ { print $2 }' \
                "/proc/$run_pid/smaps" 2>/dev/null || true)"
            { [ -z "$least" ] || [ "$rss" -lt "$least" ]; } && least="$rss"
            [ "$rss" -gt "$most" ] && most="$rss"
        fi
        if [ $((seconds % 20)) -eq 0 ] && [ "$seconds" -gt 0 ]; then
            # A whole new file in one step, as a photo tool saves one.
            cp "$dir/$next.png" "$dir/next.png" && mv "$dir/next.png" "$dir/picture.png"
            [ "$next" = a ] && next=b || next=a
        fi
        sleep 5
        seconds=$((seconds + 5))
        if [ $((seconds % 60)) -eq 0 ] && [ -n "$least" ]; then
            printf "%8d %12s %12s %12s\n" $((seconds / 60)) "$(mb "$least")" "$(mb "$most")" "$(mb "${heap:-0}")"
            [ "$seconds" -eq 120 ] && first="$least"
            last="$least"
            least="" most=0
        fi
    done
    wait "$run_pid" || true
    run_pid=""
    if [ -n "$first" ]; then
        printf "least in the second minute: %s MB, in the last: %s MB; %s (target: flat within 1 MB)\n" \
            "$(mb "$first")" "$(mb "$last")" "$(awk -v a="$first" -v b="$last" 'BEGIN { print (b - a <= 1024 ? "flat" : "climbing") }')"
    fi
    rm -rf "$dir"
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
        end_program xvfb
        start_xvfb "$1x24"
        xvfb_size="$1"
    fi
}

# Appends "own% server%" of one run of the program with the given arguments to
# $work/shares. Its settings are those of `settings`, its lock in $work.
share() {
    XDG_CONFIG_HOME="$work/display-config" XDG_RUNTIME_DIR="$work" \
        start_program run "$root/build/marbleflow" "$@" 2>/dev/null
    sleep 2
    local p0 x0 p1 x1
    p0="$(ticks "$run_pid")"
    x0="$(ticks "$xvfb_pid")"
    sleep "$shareSeconds"
    p1="$(ticks "$run_pid")"
    x1="$(ticks "$xvfb_pid")"
    end_program run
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

# The engine's own part of those shares, with no display at all: the render
# tool's processor time for $enginePasses passes as a share of the time they
# take at 60 a second (median of 3 runs), for every preset and for the random
# mode (a fresh account) at seeds 1..5. Our share in the full-screen run
# cannot go below it.
enginePasses=1200

engine_share() {
    local runs=() t
    for _ in 1 2 3; do
        t="$( { TIMEFORMAT='%U %S'; time "$render" --frames $enginePasses "$@" >/dev/null; } 2>&1 | tail -n1)"
        runs+=("$(awk -v u="${t% *}" -v s="${t#* }" -v n=$enginePasses 'BEGIN { printf "%.1f", (u + s) * 100 * 60 / n }')")
    done
    printf '%s\n' "${runs[@]}" | median
}

bench_engine() {
    printf "\n%s\n%-40s %8s %8s\n" "The engine's share of a core at 60 passes a second, no display (render tool)" \
        case share target
    local all=() s
    for k in $(seq 0 10); do
        s="$(engine_share --seed 1 --preset "$k")"
        all+=("$s")
        printf '%-40s %6s %% %6s %%\n' "preset $k" "$s" 3
    done
    for seed in 1 2 3 4 5; do
        s="$(engine_share --seed "$seed")"
        all+=("$s")
        printf '%-40s %6s %% %6s %%\n' "random mode, seed $seed" "$s" 3
    done
    printf '%-40s %6s %% %6s %%\n' "median of all" "$(printf '%s\n' "${all[@]}" | median)" 3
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

# The frame-rate slider (--delay): the display mode at 60, 30 and 15 passes a
# second. The targets are the 60's shares in proportion to the rate: the
# engine's pace is in passes, so each pass costs the same.
bench_rates() {
    share_header "Display mode on the root window of a 1280 x 1024 Xvfb at three rates (--delay)"
    xvfb_of 1280x1024
    settings random
    local own60="" server60="" rate delay own server
    for rate in 60 30 15; do
        delay=$(((1000000 + rate / 2) / rate))
        shares_of --root --delay "$delay"
        own="$(cut -d' ' -f1 "$work/shares" | median)"
        server="$(cut -d' ' -f2 "$work/shares" | median)"
        [ -z "$own60" ] && own60="$own" && server60="$server"
        share_row "$rate passes a second (--delay $delay)" \
            "$(awk -v s="$own60" -v r="$rate" 'BEGIN { printf "%.1f", s * r / 60 }')" \
            "$(awk -v s="$server60" -v r="$rate" 'BEGIN { printf "%.1f", s * r / 60 }')"
    done
}

bench_preview() {
    share_header "Display mode in a 400 x 300 preview (--root --window-id)"
    xvfb_of 1280x1024
    start_program xev xev -geometry 400x300+0+0 -name preview >/dev/null 2>&1
    local preview
    preview="$(xdotool search --sync --name '^preview$' | head -n1)"
    settings random
    shares_of --root --window-id "$preview"
    share_row "the random mode" 3 5
    end_program xev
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

# The native Wayland path on a headless sway (pixman renderer, one 1280 x 1024
# output, as the tests run it: as nobody when we are root, since sway refuses
# root), beside the path through Xwayland on the same output: our share, sway's
# and Xwayland's, medians as above. Then the wallpaper (--background) in the
# open and under a full-screen window (the compositor asks it for no frames:
# no pass runs), and the native run with every output powered off (swaymsg
# output * dpms off, which a compositor on real monitors honours the same way).
sway_dir=""
as_nobody=()

start_sway() {
    sway_dir="$work/sway"
    mkdir -p "$sway_dir"
    if [ "$(id -u)" -eq 0 ]; then
        as_nobody=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
        chown nobody "$sway_dir"
        chmod 755 "$work"
    fi
    chmod 700 "$sway_dir"
    cp "$root/build/marbleflow" "$sway_dir/marbleflow"
    chmod 755 "$sway_dir/marbleflow"
    printf '%s\n' "xwayland enable" "output HEADLESS-1 resolution 1280x1024" >"$sway_dir/sway.conf"
    start_program sway "${as_nobody[@]}" env -i PATH=/usr/bin:/bin HOME="$sway_dir" XDG_RUNTIME_DIR="$sway_dir" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
        sway -c "$sway_dir/sway.conf" >"$work/sway.log" 2>&1
    for _ in $(seq 100); do
        compgen -G "$sway_dir/sway-ipc.*" >/dev/null && [ -S "$sway_dir/wayland-1" ] && break
        sleep 0.1
    done
    # Sway tells its clients where its Xwayland listens (its own folder is not ours).
    in_sway "swaymsg exec 'echo \$DISPLAY >$sway_dir/display' >/dev/null"
    for _ in $(seq 100); do
        [[ "$(cat "$sway_dir/display" 2>/dev/null)" =~ ^:[0-9]+$ ]] && break
        sleep 0.1
    done
}

# Runs a shell command in the session, as its user, with the stored settings of
# `settings`; exec_in_sway in place of the (sub)shell that calls it, so that
# start_program keeps the program's own pid.
in_sway() {
    (exec_in_sway "$1")
}
exec_in_sway() {
    exec "${as_nobody[@]}" env -i PATH=/usr/bin:/bin HOME="$sway_dir" XDG_RUNTIME_DIR="$sway_dir" \
        XDG_CONFIG_HOME="$sway_dir/config" WAYLAND_DISPLAY=wayland-1 DISPLAY="$(cat "$sway_dir/display" 2>/dev/null)" \
        SWAYSOCK="$(compgen -G "$sway_dir/sway-ipc.*" | head -n1)" sh -c "cd '$sway_dir' && $1"
}

# The Xwayland of the session, by its display (empty while none runs).
xwayland_pid() {
    local p display
    display="$(cat "$sway_dir/display" 2>/dev/null)"
    for p in /proc/[0-9]*; do
        [ "$(cat "$p/comm" 2>/dev/null)" = Xwayland ] &&
            [ "$(tr '\0' ' ' <"$p/cmdline" 2>/dev/null | cut -d' ' -f2)" = "$display" ] && echo "${p#/proc/}" && return
    done
    return 0
}

# Appends "own% sway% xwayland%" of one run of the shell command $1 in the session to $work/shares.
sway_share() {
    start_program run exec_in_sway "exec $1" 2>/dev/null
    sleep 2
    local xw p0 s0 x0=0 p1 s1 x1=0
    xw="$(xwayland_pid)"
    p0="$(ticks "$run_pid")"
    s0="$(ticks "$sway_pid")"
    [ -n "$xw" ] && x0="$(ticks "$xw")"
    sleep "$shareSeconds"
    p1="$(ticks "$run_pid")"
    s1="$(ticks "$sway_pid")"
    [ -n "$xw" ] && x1="$(ticks "$xw")"
    end_program run
    awk -v p=$((p1 - p0)) -v w=$((s1 - s0)) -v x=$((x1 - x0)) -v hz="$hz" -v s="$shareSeconds" \
        'BEGIN { printf "%.1f %.1f %.1f\n", 100 * p / hz / s, 100 * w / hz / s, 100 * x / hz / s }' >>"$work/shares"
}

sway_row() {
    local own comp xw
    own="$(cut -d' ' -f1 "$work/shares" | median)"
    comp="$(cut -d' ' -f2 "$work/shares" | median)"
    xw="$(cut -d' ' -f3 "$work/shares" | median)"
    printf '%-44s %6s %% %6s %% %6s %%   (%s runs)\n' "$1" "$own" "$comp" "$xw" "$(wc -l <"$work/shares")"
}

sway_shares() {
    : >"$work/shares"
    for _ in $(seq "$shareRuns"); do sway_share "$1"; done
    sway_row "$2"
}

bench_wayland() {
    command -v sway >/dev/null || { echo "no sway: bash tools/run-tests.sh installs it" >&2; return; }
    printf "\n%s (medians of %s s each)\n%-44s %8s %8s %8s\n" \
        "Headless sway, pixman, 1280 x 1024, 60 passes a second" "$shareSeconds" case own sway Xwayland
    start_sway
    local kind
    for kind in random cheap; do
        settings "$kind"
        mkdir -p "$sway_dir/config" && cp -r "$work/display-config/." "$sway_dir/config/"
        [ "$(id -u)" -eq 0 ] && chown -R nobody "$sway_dir/config"
        sway_shares "env -u DISPLAY ./marbleflow /s" "native /s, $kind"
        sway_shares "env MARBLEFLOW_BACKEND=x11 ./marbleflow /s" "through Xwayland /s, $kind"
    done
    sway_shares "env -u DISPLAY ./marbleflow --background" "native --background, cheap"
    in_sway "swaymsg exec 'xmessage -bg black a window over the wallpaper' >/dev/null; sleep 2; swaymsg fullscreen enable >/dev/null"
    sway_shares "env -u DISPLAY ./marbleflow --background" "native --background under a full-screen window"
    in_sway "swaymsg '[class=\"Xmessage\"] kill' >/dev/null"
    in_sway "swaymsg 'output * dpms off' >/dev/null"
    # sway's headless back end keeps "dpms" on and its frames coming: there this row
    # shows the cost of a run that is still asked for frames, not of one asleep.
    sway_shares "env -u DISPLAY ./marbleflow /s" "native /s, output * dpms off"
    in_sway "swaymsg 'output * dpms on' >/dev/null"
    end_program sway 5
}

main() {
    need_tools
    if [ "${1:-}" = --portable ]; then
        case_options=(--no-gathers)
        echo "portable path (--no-gathers)"
        shift
    elif [ "${1:-}" = --simd ]; then
        case_options=(--simd "$2")
        echo "vector target $2 (--simd $2)"
        shift 2
    fi
    local groups=("$@")
    [ ${#groups[@]} -eq 0 ] &&
        groups=(presets effects views present startup engine fullscreen cheap window rates preview filters wayland
            reload pictures)
    for g in "${groups[@]}"; do
        "bench_$g"
    done
}

main "$@"
