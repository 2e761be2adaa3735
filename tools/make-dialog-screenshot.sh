#!/usr/bin/env bash
# Remakes docs/dialog.png, the README's picture of the configuration dialog:
# build/marbleflow /c with the settings of a fresh account and its live
# preview painting, on a private Xvfb (build it first; needs Xvfb, xdotool and
# ImageMagick).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/xvfb.sh"
start_xvfb 1024x768x24

# A fresh account: the defaults. GTK stays off the session and accessibility buses.
HOME="$work" XDG_CONFIG_HOME="$work/config" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory \
    start_program run "$root/build/marbleflow" /c
window=""
for _ in $(seq 100); do
    window="$(xdotool search --onlyvisible --name '^Marbleflow Screensaver$' 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "the dialog did not show" >&2
    exit 1
fi
# The dialog's first frame is drawn just after the window maps; the preview
# has painted a picture a few seconds later.
xdotool windowfocus --sync "$window"
sleep 4
import -window "$window" -depth 8 -define png:compression-level=9 "$root/docs/dialog.png"
xdotool key Escape
wait "$run_pid" || true
run_pid=""
echo "wrote $root/docs/dialog.png"
