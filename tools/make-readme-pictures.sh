#!/usr/bin/env bash
# Remakes the pictures the README shows, from the render tool (build it first).
# docs/palettes.png: the colour cycle of each of the twenty built-in palettes,
# entry 1 at the left, entry 128 at the right.
# docs/presets.jpg: the eleven looks as a preset starts them, each seed picture
# through its preset's palette.
# docs/views.png: two seed pictures as the canvas and through each of the four views.
# docs/preset-reliefs.png: each preset's relief view after 240 frames of the preset.
# docs/shapes.png: every shape kind stamped along one trail, once as one shape
# per stamp and once four-fold.
# docs/marbleflow.gif: the top of the README, four looks a minute into their
# run, two seconds each with their palettes cycling, 320 x 240 at 15 frames a
# second (every fourth pass of the 60 a second).
# docs/still-1.png ... still-4.png: the same looks as full frames after a minute.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/render-scratch.sh"

# The looks: a fresh account's start from three seeds, and preset 4.
looks=("--seed 4" "--seed 6" "--seed 7" "--seed 1 --preset 4")
minute=3600
for i in "${!looks[@]}"; do
    # shellcheck disable=SC2086 # a look is several arguments
    "$render" ${looks[$i]} --frames $((minute + 120)) --film "$work/film-$i" --film-from $((minute + 1)) --film-every 4 &
done
wait
# Sampled, not filtered: each frame keeps its own 256 colours at most, which a
# GIF frame holds exactly.
convert -delay 1x15 -loop 0 "$work"/film-*.png -sample 320x240 "$work/film.gif"
gifsicle -O3 "$work/film.gif" -o "$root/docs/marbleflow.gif"
echo "wrote $root/docs/marbleflow.gif ($(stat -c %s "$root/docs/marbleflow.gif") bytes)"
for i in "${!looks[@]}"; do
    # shellcheck disable=SC2086 # a look is several arguments
    "$render" ${looks[$i]} --frames "$minute" --png "$work/still-$i.png"
    convert "$work/still-$i.png" -define png:compression-level=9 "PNG8:$root/docs/still-$((i + 1)).png"
done
echo "wrote $root/docs/still-1.png ... still-${#looks[@]}.png"

tiles=()
for n in $(seq 1 20); do
    "$render" --seed 1 --set viewNumber=0 --set paletteNumber="$n" --swatch --frames 0 --png "$work/full-$n.png"
    convert "$work/full-$n.png" -sample 256x24! "$work/palette-$n.png"
    tiles+=(-label "palette $n" "$work/palette-$n.png")
done
montage -font DejaVu-Sans "${tiles[@]}" -tile 4x5 -geometry +6+4 -pointsize 12 -background white -depth 8 \
    -define png:compression-level=9 "$root/docs/palettes.png"
echo "wrote $root/docs/palettes.png"

tiles=()
for k in $(seq 0 10); do
    "$render" --seed 1 --preset "$k" --set viewNumber=0 --frames 0 --png "$work/preset-$k.png"
    convert "$work/preset-$k.png" -resize 240x180 "$work/look-$k.png"
    tiles+=(-label "preset $k" "$work/look-$k.png")
done
montage -font DejaVu-Sans "${tiles[@]}" -tile 4x3 -geometry +4+4 -pointsize 12 -background white -depth 8 \
    -quality 85 "$root/docs/presets.jpg"
echo "wrote $root/docs/presets.jpg"

# The views: each seed picture held still (no effect, no random change), after 90 frames of the view.
still=(--seed 1 --frames 90 --set randEffect=0 --set randPallete=0 --set randView=0 --set drawRandShape=0
       --set effectNumber=0)
names=("canvas" "1 streak" "2 zoom" "3 ripple" "4 relief")
tiles=()
for picture in 5 9; do
    for view in 0 1 2 3 4; do
        "$render" "${still[@]}" --set canvasSeedPicture="$picture" --set viewNumber="$view" \
            --png "$work/view-$picture-$view.png"
        convert "$work/view-$picture-$view.png" -resize 160x120! "$work/view-tile-$picture-$view.png"
        tiles+=(-label "${names[$view]}" "$work/view-tile-$picture-$view.png")
    done
done
montage -font DejaVu-Sans "${tiles[@]}" -tile 5x2 -geometry +4+4 -pointsize 12 -background white -depth 8 "$work/views.png"
# The filtered tiles hold more than 256 colours; a 256-colour PNG keeps the file small.
convert "$work/views.png" -dither None -colors 256 -define png:compression-level=9 "PNG8:$root/docs/views.png"
echo "wrote $root/docs/views.png"

# The presets' relief looks; the sparse point clouds are sampled, not filtered, so that they keep their colours.
tiles=()
for k in $(seq 0 10); do
    "$render" --seed 1 --preset "$k" --frames 240 --png "$work/relief-$k.png"
    convert "$work/relief-$k.png" -sample 240x180! "$work/relief-tile-$k.png"
    tiles+=(-label "preset $k" "$work/relief-tile-$k.png")
done
montage -font DejaVu-Sans "${tiles[@]}" -tile 4x3 -geometry +4+4 -pointsize 12 -background white -depth 8 "$work/reliefs.png"
convert "$work/reliefs.png" -dither None -colors 256 -define png:compression-level=9 \
    "PNG8:$root/docs/preset-reliefs.png"
echo "wrote $root/docs/preset-reliefs.png"
# The shapes. The colour step is raised from 0.7 so that the trail runs through
# the colour cycle; the colour shift moves the colour bands of a swatch.

# Ten points on a trail from the upper left to the lower right, each stamped $1 times.
trail() {
    for i in $(seq 0 9); do
        echo --stamp "$((70 + i * 50)),$((100 + i * 28 + (i % 2) * 30)),$1"
    done
}

# kind, name, stamps per point (one colour step or one thin curve is too faint
# to see), extra render-tool arguments
kinds=(
    "0|sunburst|1|--set shapeStyleB=1"
    "1|swirl|1|--set shapeStyleB=1"
    "2|rings|1|"
    "3|colour shift|40|--swatch --set shapeStyleA=1 --set shapeOrbit=1"
    "5|spline|12|--set shapeSize=91"
    "11|discs|1|--set shapeInner=1 --set shapeStyleB=1"
    "12|squares|1|--set shapeInner=1 --set shapeStyleB=1"
    "13|triangles|1|--set shapeInner=1 --set shapeStyleB=1"
    "14|diamond|1|--set shapeInner=1 --set shapeStyleB=1"
    "15|hexagon|1|--set shapeInner=1 --set shapeStyleB=1"
    "16|five-pointed star|1|--set shapeInner=1 --set shapeStyleB=1"
    "17|six-pointed star|1|--set shapeInner=1 --set shapeStyleB=1"
)

tiles=()
for entry in "${kinds[@]}"; do
    IFS='|' read -r kind name repeat extra <<<"$entry"
    for mirror in 0 1; do
        # shellcheck disable=SC2046,SC2086 # both expand to several arguments
        "$render" --seed 1 --frames 0 --set viewNumber=0 --set shapeKind="$kind" --set shapeSize=56 --set shapeColourStep=6 \
            --set shapeMirror="$mirror" $extra $(trail "$repeat") --png "$work/$kind-$mirror.png"
        label="$kind $name"
        [ "$mirror" = 1 ] && label="$label, four-fold"
        tiles+=(-label "$label" "$work/$kind-$mirror.png")
    done
done
montage -font DejaVu-Sans "${tiles[@]}" -tile 6x4 -geometry 168x126+4+4 -pointsize 11 -background white -depth 8 \
    -colors 128 -define png:compression-level=9 "png8:$root/docs/shapes.png"
echo "wrote $root/docs/shapes.png"
