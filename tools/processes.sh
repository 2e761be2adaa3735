# Programs a script starts, and the only way the scripts in tools/ and tests/
# signal a process. Sourced. Each program runs in a process group of its own
# and is named by a word (NAME): its pid goes to $NAME_pid and its start time
# (clock ticks after boot, /proc/PID/stat) to $NAME_since. A signal goes only to
# a pid above 1 that is still the process that was started: an empty, partial
# or garbled number, or a pid that a new process has taken since, is refused
# with a message, never read as 0 (kill 0 would signal the caller's own group).
#
#   start_program NAME COMMAND [ARGS...]   in the background; redirections on the call apply to it
#   save_program NAME FILE                 "PID START" into FILE, for a later script
#   load_program NAME FILE [SECONDS]       such a file read strictly, waited for up to SECONDS (5)
#   signal_program NAME SIGNAL             the program itself
#   end_program NAME [SECONDS]             SIGTERM to its group, up to SECONDS (2) for it to end,
#                                          then SIGKILL to whatever of the group is left

# Field N (from 1) of /proc/PID/stat, counted as the manual counts them;
# empty when there is no such process. The name in brackets may hold blanks.
process_stat_field() {
    local stat rest fields
    stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 0
    rest="${stat##*) }"
    read -r -a fields <<<"$rest"
    echo "${fields[$(($2 - 3))]:-}"
}

# Whether NAME holds a started program that is still the one it names: its pid
# a number above 1 whose start time is the one recorded.
program_is_valid() {
    local pid_var="${1}_pid" since_var="${1}_since"
    local pid="${!pid_var:-}" since="${!since_var:-}"
    [[ "$pid" =~ ^[1-9][0-9]*$ ]] && [ "$pid" -gt 1 ] && [[ "$since" =~ ^[0-9]+$ ]] &&
        [ "$(process_stat_field "$pid" 22)" = "$since" ]
}

start_program() {
    local name="$1"
    shift
    # Job control gives the background job a process group of its own, set by
    # the shell before $! is known.
    local monitor=0
    [[ $- == *m* ]] && monitor=1
    set -m
    "$@" &
    local pid=$!
    [ "$monitor" = 1 ] || set +m
    printf -v "${name}_pid" '%s' "$pid"
    printf -v "${name}_since" '%s' "$(process_stat_field "$pid" 22)"
}

save_program() {
    local pid_var="${1}_pid" since_var="${1}_since"
    printf '%s %s\n' "${!pid_var}" "${!since_var}" >"$2.new" && mv "$2.new" "$2"
}

load_program() {
    local name="$1" file="$2" seconds="${3:-5}" line="" pid since
    local tries=$((seconds * 10))
    while [ "$tries" -gt 0 ]; do
        line="$(cat "$file" 2>/dev/null || true)"
        [[ "$line" =~ ^[0-9]+\ [0-9]+$ ]] && break
        tries=$((tries - 1))
        sleep 0.1
    done
    if ! [[ "$line" =~ ^([1-9][0-9]*)\ ([0-9]+)$ ]]; then
        echo "processes.sh: $file holds no pid and start time ('$line')" >&2
        return 1
    fi
    pid="${BASH_REMATCH[1]}"
    since="${BASH_REMATCH[2]}"
    printf -v "${name}_pid" '%s' "$pid"
    printf -v "${name}_since" '%s' "$since"
}

signal_program() {
    local pid_var="${1}_pid"
    if ! program_is_valid "$1"; then
        echo "processes.sh: $1 (pid '${!pid_var:-}') is no process started here, or no longer the one: not signalled" >&2
        return 1
    fi
    kill "-$2" "${!pid_var}" 2>/dev/null
}

end_program() {
    local name="$1" seconds="${2:-2}"
    local pid_var="${name}_pid"
    local pid="${!pid_var:-}"
    [ -n "$pid" ] || return 0
    if program_is_valid "$name"; then
        # Its own group only while it leads one.
        local target="$pid"
        [ "$(process_stat_field "$pid" 5)" = "$pid" ] && target="-$pid"
        kill -TERM -- "$target" 2>/dev/null || true
        local tries=$((seconds * 10))
        while [ "$tries" -gt 0 ] && [ -n "$(process_stat_field "$pid" 22)" ] &&
            [ "$(process_stat_field "$pid" 3)" != Z ]; do
            tries=$((tries - 1))
            sleep 0.1
        done
        # A zombie leader still holds the group's id: nothing else can have taken it.
        program_is_valid "$name" && kill -KILL -- "$target" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
    printf -v "$pid_var" '%s' ""
}
