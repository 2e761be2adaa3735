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
# The other hosts' files, naming the installed display mode.
for file in /usr/share/applications/screensavers/marbleflow.desktop /usr/libexec/xsecurelock/saver_marbleflow; do
    grep -qx "$file" "$root/build/package-files.txt" || { echo "not in the package: $file" >&2; exit 1; }
done
grep -qx "Exec=/usr/libexec/xscreensaver/marbleflow --root" /usr/share/applications/screensavers/marbleflow.desktop

work="$(mktemp -d)"
trap 'bash "$session" stop "$work"; rm -rf "$work"' EXIT
display="$(bash "$session" start "$work" "marbleflow --root --no-stored-settings" -screen 0 640x480x24)"
# The installed program names itself in the daemon's folder, by name alone.
bash "$session" as-user "$work" marbleflow --add-to-xscreensaver | grep -q "Listed already: \"Marbleflow\" marbleflow --root --no-stored-settings"

echo "== the daemon runs the installed display mode on $display"
installed_runs() {
    local pid
    for pid in $(pgrep -x marbleflow || true); do
        [ "$(readlink "/proc/$pid/exe" || true)" = /usr/bin/marbleflow ] &&
            case "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null || true)" in
            "marbleflow --root --no-stored-settings " | "/usr/libexec/xscreensaver/marbleflow --root ") echo "$pid" ;;
            esac
    done
    return 0
}
# Waits up to $2 tenths of a second until the installed display mode runs
# ("started") or none does ("ended").
await_runs() {
    for _ in $(seq "$2"); do
        if [ "$1" = started ]; then [ -n "$(installed_runs)" ] && return 0; else [ -z "$(installed_runs)" ] && return 0; fi
        sleep 0.1
    done
    return 1
}
bash "$session" as-user "$work" xscreensaver-command -activate >/dev/null
await_runs started 100 || true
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
await_runs ended 30 || { echo "the display mode outlived the deactivation" >&2; exit 1; }
bash "$session" stop "$work"

echo "== MATE's screensaver runs the installed entry"
mate_session="$root/tests/support/mate-session.sh"
mate_work="$(mktemp -d)"
trap 'bash "$session" stop "$work"; bash "$mate_session" stop "$mate_work"; rm -rf "$work" "$mate_work"' EXIT
bash "$mate_session" start "$mate_work" screensavers-marbleflow -screen 0 640x480x24 >/dev/null
bash "$mate_session" command "$mate_work" -a >/dev/null
await_runs started 100 || true
[ "$(installed_runs | wc -l)" -eq 1 ] || { echo "MATE runs no display mode" >&2; cat "$mate_work/mate.log" >&2; exit 1; }
bash "$mate_session" command "$mate_work" -d >/dev/null
await_runs ended 30 || { echo "the display mode outlived MATE's deactivation" >&2; exit 1; }
bash "$mate_session" stop "$mate_work"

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
echo "package: built, lint-free, installed, ran under the XScreenSaver daemon and MATE, removed without a trace"
