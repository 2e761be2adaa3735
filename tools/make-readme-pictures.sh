#!/usr/bin/env bash
# Remakes the pictures the README shows, from the render tool (build it first).
# docs/palettes.png: the colour cycle of each of the twenty built-in palettes,
# entry 1 at the left, entry 128 at the right.
# docs/presets.jpg: the eleven looks as a preset starts them, each seed picture
# through its preset's palette.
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
