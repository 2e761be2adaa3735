#!/usr/bin/env bash
# MATE's screensaver (mate-screensaver) on a private Xvfb inside a private D-Bus
# session, with one theme chosen and no lock, for the end-to-end tests. Its
# home is WORK/home, set before the session starts; what it reads of the
# savers comes from $XDG_DATA_DIRS as the caller sets it.
#
#   mate-session.sh start WORK THEME XVFB-SCREENS...
#       THEME: e.g. screensavers-marbleflow. Prints the display (":N") once the
#       screensaver answers.
#   mate-session.sh command WORK ARGS...
#       Runs mate-screensaver-command ARGS in the session (-a, -d, -q).
#   mate-session.sh stop WORK
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/processes.sh"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

action="$1"
work="$2"
shift 2

# The session's environment: its home, display and bus, and nothing of ours.
in_session() {
    exec env HOME="$work/home" DISPLAY="$(cat "$work/display")" \
        DBUS_SESSION_BUS_ADDRESS="$(cat "$work/bus")" "$@"
}

case "$action" in
start)
    theme="$1"
    shift
    mkdir -p "$work/home"
    start_session_xvfb "$work" "$@"
    # Inside the session: its address for the commands, the settings (dconf,
    # started by the bus), then the screensaver in the foreground; the session
    # ends with it.
    cat >"$work/inside.sh" <<END
set -e
echo "\$DBUS_SESSION_BUS_ADDRESS" >"$work/bus.new" && mv "$work/bus.new" "$work/bus"
gsettings set org.mate.screensaver lock-enabled false
gsettings set org.mate.screensaver idle-activation-enabled false
gsettings set org.mate.screensaver mode single
gsettings set org.mate.screensaver themes "['$theme']"
exec mate-screensaver --no-daemon --debug
END
    cd "$work/home"
    start_program session env -u XDG_CONFIG_HOME -u XDG_RUNTIME_DIR -u GSETTINGS_BACKEND HOME="$work/home" \
        DISPLAY="$(cat "$work/display")" XDG_CURRENT_DESKTOP=MATE dbus-run-session -- bash "$work/inside.sh" \
        >"$work/mate.log" 2>&1
    save_program session "$work/session.pid"
    for _ in $(seq 100); do
        [ -s "$work/bus" ] && (in_session mate-screensaver-command -q) >/dev/null 2>&1 && break
        sleep 0.1
    done
    [ -s "$work/bus" ] && (in_session mate-screensaver-command -q) >/dev/null 2>&1 ||
        { echo "the screensaver did not answer" >&2; exit 1; }
    cat "$work/display"
    ;;
command)
    in_session mate-screensaver-command "$@"
    ;;
stop)
    end_session "$work" session xvfb
    ;;
*)
    echo "usage: mate-session.sh start|command|stop WORK ..." >&2
    exit 2
    ;;
esac
