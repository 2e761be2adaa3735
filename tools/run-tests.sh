#!/usr/bin/env bash
# Installs, builds and runs every test.
set -euo pipefail
MARBLEFLOW_TEST_PACKAGES=1
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
ctest --test-dir "$MARBLEFLOW_ROOT/build" --output-on-failure -j"$(nproc)"
