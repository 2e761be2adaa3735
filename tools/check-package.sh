#!/usr/bin/env bash
# The Debian package end to end, run by CI after the test command (as root, on
# a machine of its own: it installs and removes the package system-wide):
# built and linted, installed with apt-get, its display mode run from the
# daemon's folder by the daemon, removed, and nothing of it left behind.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
session="$root/tests/support/daemon-session.sh"
export DEBIAN_FRONTEND=noninteractive

deb="$(bash "$root/tools/make-package.sh")"
echo "== lintian $deb"
# Any error or warning fails, but the warnings accepted here, one a line, each
# under its reason. None today: the render tool, once warned about for having
# no manual page, is no longer installed. Lintian's informational tags
# (hardening-no-bindnow, hardening-no-fortify-functions, the .comment section
# that cpack's strip keeps) are no warnings and stay: the build's flags are
# the ones the tests and the benchmarks run with.
LINTIAN_ACCEPTED=(
)
suppress=()
[ ${#LINTIAN_ACCEPTED[@]} -gt 0 ] && suppress=(--suppress-tags "$(IFS=,; echo "${LINTIAN_ACCEPTED[*]}")")
lintian --fail-on error,warning "${suppress[@]}" "$deb"

echo "== apt-get install $deb"
apt-get install -y -qq "$deb" >/dev/null
dpkg -L marbleflow >"$root/build/package-files.txt"

work="$(mktemp -d)"
trap 'bash "$session" stop "$work"; rm -rf "$work"' EXIT
display="$(bash "$session" start "$work" "marbleflow --root" -screen 0 640x480x24)"
# The installed program names itself in the daemon's folder, by name alone.
bash "$session" as-user "$work" marbleflow --add-to-xscreensaver | grep -q "Listed already: \"Marbleflow\" marbleflow --root"

echo "== the daemon runs the installed display mode on $display"
installed_runs() {
    local pid
    for pid in $(pgrep -x marbleflow || true); do
        [ "$(readlink "/proc/$pid/exe" || true)" = /usr/bin/marbleflow ] &&
            [ "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null || true)" = "marbleflow --root " ] && echo "$pid"
    done
    return 0
}
bash "$session" as-user "$work" xscreensaver-command -activate >/dev/null
for _ in $(seq 50); do
    [ -n "$(installed_runs)" ] && break
    sleep 0.2
done
[ "$(installed_runs | wc -l)" -eq 1 ] || { echo "no display mode running" >&2; cat "$work/daemon.log" >&2; exit 1; }
# The share of the screen's pixels that are not black.
painted() {
    import -display "$display" -window root png:- | convert png:- -fill white +opaque black -format '%[fx:mean]' info:
}
for _ in $(seq 20); do
    awk -v m="$(painted)" 'BEGIN { exit !(m > 0.0003) }' && break
    sleep 0.5
done
awk -v m="$(painted)" 'BEGIN { exit !(m > 0.0003) }' || { echo "the screen stayed black" >&2; exit 1; }
bash "$session" as-user "$work" xscreensaver-command -deactivate >/dev/null
for _ in $(seq 30); do
    [ -z "$(installed_runs)" ] && break
    sleep 0.1
done
[ -z "$(installed_runs)" ] || { echo "the display mode outlived the deactivation" >&2; exit 1; }
bash "$session" stop "$work"

echo "== apt-get remove marbleflow"
apt-get remove -y -qq marbleflow >/dev/null
left=0
while read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then
        [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1 && continue  # another package's folder
        echo "left behind: $path" >&2
        left=1
    fi
done <"$root/build/package-files.txt"
dpkg -s marbleflow 2>/dev/null | grep -q '^Status: install' && { echo "still installed" >&2; left=1; }
[ "$left" -eq 0 ]
echo "package: built, lint-free, installed, ran under the daemon, removed without a trace"
