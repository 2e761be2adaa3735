#!/usr/bin/env bash
# Installs, builds and shows Marbleflow. Until the full-screen run exists this
# renders a frame with the headless render tool and says where it is.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
out="$MARBLEFLOW_ROOT/build/marbleflow-frame.png"
"$MARBLEFLOW_ROOT/build/marbleflow-render" --frames 120 --png "$out"
echo "Frame written to $out"
