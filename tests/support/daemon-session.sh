#!/usr/bin/env bash
# The XScreenSaver daemon on a private Xvfb, with Marbleflow as its one display
# mode (never cycled to a new run), for the end-to-end tests,
# tools/check-package.sh and tools/soak-daemon.sh. The daemon refuses to run
# display modes as root, so as root it runs as nobody, with a home and runtime
# folder of its own under WORK (which nobody must be able to enter).
#
#   daemon-session.sh start WORK COMMAND XVFB-SCREENS...
#       COMMAND: the programs: entry's command ("marbleflow --root", or a full path);
#       XVFB-SCREENS: e.g. "-screen 0 640x480x24 -screen 1 800x600x24".
#       Prints the display (":N") once the daemon answers. With DAEMON_VERBOSE=1
#       the daemon logs what it starts and ends to WORK/daemon.log.
#   daemon-session.sh as-user WORK PROGRAM [ARGS...]
#       Runs PROGRAM as the daemon's user, with its HOME and DISPLAY.
#   daemon-session.sh stop WORK
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/processes.sh"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

action="$1"
work="$2"
shift 2

# Becomes a command run as the daemon's user, in its home (call it in a
# subshell: the subshell's pid is then the command's).
become_user() {
    local become=()
    [ "$(id -u)" -eq 0 ] && become=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    cd "$work/home"
    exec env HOME="$work/home" XDG_RUNTIME_DIR="$work/run" DISPLAY="$(cat "$work/display")" "${become[@]}" "$@"
}

case "$action" in
start)
    command="$1"
    shift
    mkdir -p "$work/home" "$work/run"
    chmod 755 "$work"
    chmod 700 "$work/run"
    cat >"$work/home/.xscreensaver" <<END
mode: one
selected: 0
lock: False
splash: False
fade: False
unfade: False
dpmsEnabled: False
timeout: 0:30:00
cycle: 0:00:00
programs: "Marbleflow" $command \\n
END
    [ "$(id -u)" -eq 0 ] && chown -R "nobody:$(id -g nobody)" "$work/home" "$work/run"
    start_session_xvfb "$work" "$@"
    verbose=()
    [ "${DAEMON_VERBOSE:-}" = 1 ] && verbose=(-verbose)
    start_program daemon become_user xscreensaver -no-splash "${verbose[@]}" >"$work/daemon.log" 2>&1
    save_program daemon "$work/daemon.pid"
    for _ in $(seq 100); do
        (become_user xscreensaver-command -time) >/dev/null 2>&1 && break
        sleep 0.1
    done
    (become_user xscreensaver-command -time) >/dev/null 2>&1 || { echo "the daemon did not answer" >&2; exit 1; }
    cat "$work/display"
    ;;
as-user)
    become_user "$@"
    ;;
stop)
    end_session "$work" daemon xvfb
    ;;
*)
    echo "usage: daemon-session.sh start|as-user|stop WORK ..." >&2
    exit 2
    ;;
esac
