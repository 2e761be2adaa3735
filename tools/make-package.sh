#!/usr/bin/env bash
# Builds the Debian package into build/ with cpack and prints its path, the one
# line it writes on standard output, so that
#   sudo apt-get install "$(bash tools/make-package.sh)"
# installs it. Without a build in build/ it makes one (tools/setup.sh); the
# packages cpack needs besides the build, file and dpkg-dev (dpkg-shlibdeps
# reads the dependencies from the shared libraries), it installs, or names
# when it cannot.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
MARBLEFLOW_SETUP_FUNCTIONS=1
source "$root/tools/setup.sh"
{
    install_missing_packages "${PACKAGES[@]}" file dpkg-dev
    if [ -f "$build/CMakeCache.txt" ]; then
        cmake --build "$build" -j"$(nproc)"
    else
        build_marbleflow
    fi
    rm -f "$build"/marbleflow_*.deb
    (cd "$build" && cpack -G DEB)
} >&2
ls "$build"/marbleflow_*.deb
