#!/usr/bin/env bash
# Installs what Marbleflow needs to build and run (Debian 12, as root or
# through sudo), then builds it into build/. Sourced by the other scripts; with
# MARBLEFLOW_TEST_PACKAGES=1 (run-tests.sh) it also installs what only the
# tests need and builds the tests; with MARBLEFLOW_SETUP_FUNCTIONS=1 it only
# defines its lists and functions (make-package.sh).
set -euo pipefail

MARBLEFLOW_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The build, and the X tools run-screensaver.sh runs its no-display demo with.
PACKAGES=(
    build-essential cmake pkg-config
    liballegro4-dev libloadpng4-dev libpng-dev libjpeg62-turbo-dev libglib2.0-dev nlohmann-json3-dev
    libx11-dev libxext-dev libxrender-dev libxrandr-dev libgtk-3-dev libhwy-dev
    libwayland-dev wayland-protocols
    xvfb xauth x11-utils imagemagick
)
# Only for the tests: GoogleTest, xdotool to drive the display tests (and the
# developer scripts in tools/ that make screenshots), the encoders the image
# tests make files with, a headless Wayland desktop for the tests labelled
# "wayland" (and weston, a compositor without the layer shell), the XScreenSaver
# daemon the display mode runs under, MATE's screensaver with a private D-Bus
# session and its settings (dconf), the xsecurelock locker whose saver we
# install, and what building and checking the Debian package takes (file for
# cpack's dependency list, lintian). (x11-utils above also gives the display
# tests xmessage, xwininfo, xprop and xev.) The screensaver itself never needs
# them.
TEST_PACKAGES=(libgtest-dev xdotool gifsicle libjpeg-turbo-progs sway xwayland swayidle wayvnc grim weston
    xscreensaver xscreensaver-data mate-screensaver dbus libglib2.0-bin dconf-gsettings-backend xsecurelock
    file lintian)
WITH_TESTS="${MARBLEFLOW_TEST_PACKAGES:-0}"
# Only for the image loaders' fuzz build (see README), not installed here: clang libclang-rt-14-dev

# Installs those of the packages named that are missing; without root or sudo,
# names them and fails.
install_missing_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing packages: ${missing[*]}; install them as root: apt-get install ${missing[*]}" >&2
            return 1
        fi
        sudo="sudo"
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# MARBLEFLOW_WERROR=ON in the environment makes every warning an error (CI does this).
build_marbleflow() {
    local testing=OFF
    [ "$WITH_TESTS" = 1 ] && testing=ON
    cmake -S "$MARBLEFLOW_ROOT" -B "$MARBLEFLOW_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBUILD_TESTING="$testing" ${MARBLEFLOW_WERROR:+-DMARBLEFLOW_WERROR="$MARBLEFLOW_WERROR"} >/dev/null
    cmake --build "$MARBLEFLOW_ROOT/build" -j"$(nproc)"
}

if [ "${MARBLEFLOW_SETUP_FUNCTIONS:-0}" != 1 ]; then
    wanted=("${PACKAGES[@]}")
    [ "$WITH_TESTS" = 1 ] && wanted+=("${TEST_PACKAGES[@]}")
    install_missing_packages "${wanted[@]}"
    build_marbleflow
fi
