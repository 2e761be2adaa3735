#!/usr/bin/env bash
# Makes docs/shapes.png with the render tool (build it first): every shape kind
# stamped along the same trail, once as one shape per stamp and once four-fold
# (shapeMirror 1). The colour step is raised from 0.7 so that the trail runs
# through the colour cycle; the colour shift moves the colour bands of a swatch.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
render="$root/build/marbleflow-render"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# An empty settings folder: the stored options of whoever runs this do not count.
export XDG_CONFIG_HOME="$work/config"

# A trail from the upper left to the lower right.
trail=()
for i in $(seq 0 9); do
    trail+=(--stamp "$((70 + i * 50)),$((100 + i * 28 + (i % 2) * 30))")
done

# kind, name, extra render-tool arguments
kinds=(
    "0|sunburst|--set shapeStyleB=1"
    "1|swirl|--set shapeStyleB=1"
    "2|rings|"
    "3|colour shift|--swatch --set shapeStyleA=1 --set shapeOrbit=1"
    "5|spline|--set shapeSize=91"
    "11|discs|--set shapeInner=1 --set shapeStyleB=1"
    "12|squares|--set shapeInner=1 --set shapeStyleB=1"
    "13|triangles|--set shapeInner=1 --set shapeStyleB=1"
    "14|diamond|--set shapeInner=1 --set shapeStyleB=1"
    "15|hexagon|--set shapeInner=1 --set shapeStyleB=1"
    "16|five-pointed star|--set shapeInner=1 --set shapeStyleB=1"
    "17|six-pointed star|--set shapeInner=1 --set shapeStyleB=1"
)

tiles=()
for entry in "${kinds[@]}"; do
    IFS='|' read -r kind name extra <<<"$entry"
    # One colour step, or one thin curve, per point is too faint to see.
    repeat=1
    [ "$kind" = 3 ] && repeat=40
    [ "$kind" = 5 ] && repeat=12
    stamps=()
    for s in "${trail[@]}"; do
        [ "$s" = --stamp ] && stamps+=(--stamp) || stamps+=("$s,$repeat")
    done
    for mirror in 0 1; do
        # shellcheck disable=SC2086 # $extra holds several arguments
        "$render" --seed 1 --frames 0 --set shapeKind="$kind" --set shapeSize=56 --set shapeColourStep=6 \
            --set shapeMirror="$mirror" $extra "${stamps[@]}" --png "$work/$kind-$mirror.png"
        label="$kind $name"
        [ "$mirror" = 1 ] && label="$label, four-fold"
        tiles+=(-label "$label" "$work/$kind-$mirror.png")
    done
done
montage "${tiles[@]}" -tile 6x4 -geometry 168x126+4+4 -pointsize 11 -background white -depth 8 \
    -colors 128 -define png:compression-level=9 "png8:$root/docs/shapes.png"
echo "wrote $root/docs/shapes.png"
