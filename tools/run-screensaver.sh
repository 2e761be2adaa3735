#!/usr/bin/env bash
# Installs, builds and runs the screensaver full screen. On a reachable X
# display it runs there until a key, a click or a pointer movement, as a
# screensaver does. Without one it runs for a few seconds on a 1280 x 1024
# Xvfb, leaves a screenshot and says where it is.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
screensaver="$MARBLEFLOW_ROOT/build/marbleflow"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$screensaver" /s
fi

work="$(mktemp -d)"
xvfb_pid=""
run_pid=""
cleanup() {
    [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: Xvfb picks a free display number and writes it once it listens.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    grep -q . "$work/display" 2>/dev/null && break
    sleep 0.1
done
if ! grep -q . "$work/display" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

"$screensaver" /s &
run_pid=$!
sleep 5
shot="$MARBLEFLOW_ROOT/build/marbleflow-screen.png"
import -window root "$shot"
# A key press ends the run as it would for a user.
xdotool key space
status=0
wait "$run_pid" || status=$?
run_pid=""
echo "Ran 5 seconds on a 1280 x 1024 Xvfb (exit code $status); screenshot: $shot"
exit "$status"
