#!/usr/bin/env bash
# Makes docs/xscreensaver-settings.png: the XScreenSaver settings app with
# Marbleflow chosen, its live preview painting, under a private Xvfb (run
# after tools/run-tests.sh, which installs the daemon; as root). The settings
# app reads display modes' options only from /usr/share/xscreensaver/config and
# runs them from /usr/libexec/xscreensaver: in a mount namespace of its own,
# copies of both folders with Marbleflow added stand over them, so that
# nothing is installed. Like the daemon, the app refuses to run as root: it
# runs as nobody (tests/support/daemon-session.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
session="$root/tests/support/daemon-session.sh"
out="$root/docs/xscreensaver-settings.png"
source "$root/tools/processes.sh"
work="$(mktemp -d)"
trap 'end_program settings; bash "$session" stop "$work"; rm -rf "$work"' EXIT

mkdir -p "$work/config" "$work/libexec"
cp /usr/share/xscreensaver/config/*.xml "$root/dist/marbleflow.xml" "$work/config/"
for mode in /usr/libexec/xscreensaver/*; do ln -s "$mode" "$work/libexec/"; done
cp "$root/build/marbleflow" "$work/libexec/marbleflow"
chmod -R a+rX "$work/config" "$work/libexec"

display="$(bash "$session" start "$work" "marbleflow --root --no-stored-settings" -screen 0 1280x1024x24)"
start_program settings unshare --mount bash -c "
    mount --bind '$work/config' /usr/share/xscreensaver/config &&
    mount --bind '$work/libexec' /usr/libexec/xscreensaver &&
    NO_AT_BRIDGE=1 exec bash '$session' as-user '$work' xscreensaver-settings" >"$work/settings.log" 2>&1
window=""
for _ in $(seq 100); do
    window="$(DISPLAY="$display" xdotool search --onlyvisible --class xscreensaver-settings 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "the settings app did not come up:" >&2; cat "$work/settings.log" >&2; exit 1; }
# Long enough for the preview to have painted a picture.
sleep 6
import -display "$display" -window "$window" "$work/shot.png"
end_program settings
convert "$work/shot.png" -resize 960x -strip "$out"
echo "wrote $out"
