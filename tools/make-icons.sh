#!/usr/bin/env bash
# Draws the program icon with the render tool (build it first): the colour
# cycle painted as bands and smeared by the whirl effect, the middle square of
# the canvas, at 16, 32, 48 and 256 pixels, into shell/icons/. The build
# compiles them into the program; an install takes them from there.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/render-scratch.sh"

"$render" --seed 1 --swatch --frames 200 --set viewNumber=0 --set effectNumber=7 --set effectRate=0 \
    --set randEffect=0 --set randPallete=0 --set randView=0 --set drawRandShape=0 --png "$work/marble.png"
# The whirl's centre in the middle of a 480 x 480 square.
convert "$work/marble.png" -crop 480x480+80+0 +repage "$work/square.png"
mkdir -p "$root/shell/icons"
for size in 16 32 48 256; do
    out="$root/shell/icons/marbleflow-$size.png"
    convert "$work/square.png" -filter Lanczos -resize "${size}x${size}" -strip -depth 8 \
        -define png:compression-level=9 "PNG24:$out"
    echo "wrote $out"
done
