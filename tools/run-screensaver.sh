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

source "$MARBLEFLOW_ROOT/tools/xvfb.sh"
start_xvfb 1280x1024x24

start_program run "$screensaver" /s
sleep 5
shot="$MARBLEFLOW_ROOT/build/marbleflow-screen.png"
import -window root "$shot"
# SIGTERM ends the run as a screensaver daemon ends it.
signal_program run TERM
status=0
wait "$run_pid" || status=$?
run_pid=""
echo "Ran 5 seconds on a 1280 x 1024 Xvfb (exit code $status); screenshot: $shot"
exit "$status"
