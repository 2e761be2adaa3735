#!/usr/bin/env bash
# Sourced by the scripts that make pictures with the render tool (build it
# first): sets $root, $render and $work (a temporary folder removed at exit),
# and an empty settings folder, so the stored options of whoever runs the
# script do not count.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
render="$root/build/marbleflow-render"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
