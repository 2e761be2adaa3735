#!/usr/bin/env bash
# Builds the Debian package marbleflow_1.0.0.1_<arch>.deb into build/ with
# cpack (after tools/setup.sh, or any build in build/), and prints its path.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
cmake --build "$build" -j"$(nproc)" >/dev/null
# dpkg-shlibdeps (dpkg-dev) computes the dependencies from the shared libraries.
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/marbleflow_1.0.0.1_*.deb
