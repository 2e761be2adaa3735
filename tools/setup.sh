#!/usr/bin/env bash
# Installs what Marbleflow needs to build, run and test (Debian 12, as root or
# through sudo), then builds it into build/. Sourced by the other scripts.
set -euo pipefail

MARBLEFLOW_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PACKAGES=(
    build-essential cmake pkg-config
    liballegro4-dev libloadpng4-dev libpng-dev libjpeg62-turbo-dev libglib2.0-dev nlohmann-json3-dev
    libx11-dev libxext-dev libxrender-dev libxrandr-dev
    libgtest-dev
    xvfb xauth xdotool x11-utils imagemagick gifsicle libjpeg-turbo-progs
)
# Only for the image loaders' fuzz build (see README), not installed here: clang libclang-rt-14-dev

install_missing_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# MARBLEFLOW_WERROR=ON in the environment makes every warning an error (CI does this).
build_marbleflow() {
    cmake -S "$MARBLEFLOW_ROOT" -B "$MARBLEFLOW_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        ${MARBLEFLOW_WERROR:+-DMARBLEFLOW_WERROR="$MARBLEFLOW_WERROR"} >/dev/null
    cmake --build "$MARBLEFLOW_ROOT/build" -j"$(nproc)"
}

install_missing_packages
build_marbleflow
