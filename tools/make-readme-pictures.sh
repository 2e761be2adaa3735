#!/usr/bin/env bash
# Remakes the pictures the README shows, from the render tool (build it first).
# docs/palettes.png: the colour cycle of each of the twenty built-in palettes,
# entry 1 at the left, entry 128 at the right.
# docs/presets.jpg: the eleven looks as a preset starts them, each seed picture
# through its preset's palette.
# docs/shapes.png: every shape kind stamped along one trail, once as one shape
# per stamp and once four-fold.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
render="$root/build/marbleflow-render"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# An empty settings folder: the stored options of whoever runs this do not count.
export XDG_CONFIG_HOME="$work/config"

tiles=()
for n in $(seq 1 20); do
    "$render" --seed 1 --set viewNumber=0 --set paletteNumber="$n" --swatch --frames 0 --png "$work/full-$n.png"
    convert "$work/full-$n.png" -sample 256x24! "$work/palette-$n.png"
    tiles+=(-label "palette $n" "$work/palette-$n.png")
done
montage "${tiles[@]}" -tile 4x5 -geometry +6+4 -pointsize 12 -background white -depth 8 \
    -define png:compression-level=9 "$root/docs/palettes.png"
echo "wrote $root/docs/palettes.png"

tiles=()
for k in $(seq 0 10); do
    "$render" --seed 1 --preset "$k" --set viewNumber=0 --frames 0 --png "$work/preset-$k.png"
    convert "$work/preset-$k.png" -resize 240x180 "$work/look-$k.png"
    tiles+=(-label "preset $k" "$work/look-$k.png")
done
montage "${tiles[@]}" -tile 4x3 -geometry +4+4 -pointsize 12 -background white -depth 8 \
    -quality 85 "$root/docs/presets.jpg"
echo "wrote $root/docs/presets.jpg"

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
montage "${tiles[@]}" -tile 6x4 -geometry 168x126+4+4 -pointsize 11 -background white -depth 8 \
    -colors 128 -define png:compression-level=9 "png8:$root/docs/shapes.png"
echo "wrote $root/docs/shapes.png"
