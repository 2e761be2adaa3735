#!/usr/bin/env bash
# Long life under the XScreenSaver daemon (not part of the test suite): the
# daemon on two X screens with Marbleflow its only display mode, activated and
# deactivated CYCLES times with random gaps of 1 to 10 s, then one activation
# of MINUTES minutes. After every deactivation: no run of ours left within
# 3 s, none started twice for one screen, no zombie left once the daemon has
# reaped, and neither the daemon's resident size nor ours growing over the
# cycles; in the long activation, each run's resident size at minute 2 and at
# the end within 1 MB. Prints each cycle, then the figures beside their
# targets; exits 1 when one is missed. Takes about an hour and a half with the
# defaults; run it as root (the daemon then runs as nobody) or as a user.
#
#   bash tools/soak-daemon.sh [--cycles N] [--minutes M] [--program PATH] [--seed S]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/processes.sh"
session="$root/tests/support/daemon-session.sh"

cycles=300
minutes=30
program="$root/build/marbleflow"
seed=$$
while [ $# -gt 0 ]; do
    case "$1" in
    --cycles) cycles="$2"; shift 2 ;;
    --minutes) minutes="$2"; shift 2 ;;
    --program) program="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    *) echo "usage: soak-daemon.sh [--cycles N] [--minutes M] [--program PATH] [--seed S]" >&2; exit 2 ;;
    esac
done
[[ "$cycles" =~ ^[1-9][0-9]*$ && "$minutes" =~ ^[0-9]+$ && "$seed" =~ ^[0-9]+$ ]] && [ "$minutes" -ge 3 ] ||
    { echo "soak-daemon.sh: --cycles and --seed take whole numbers, --minutes one from 3 on" >&2; exit 2; }
[ -x "$program" ] || { echo "soak-daemon.sh: no program $program (build it first)" >&2; exit 2; }
for tool in xscreensaver xscreensaver-command Xvfb pgrep; do
    command -v "$tool" >/dev/null || { echo "soak-daemon.sh: no $tool (tools/setup.sh installs it for the tests)" >&2; exit 2; }
done
RANDOM=$seed

work="$(mktemp -d /tmp/marbleflow-soak.XXXXXX)"
finish() {
    bash "$session" stop "$work" || true
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM

# A copy the daemon's user can run, which no rebuild changes meanwhile.
mkdir -p "$work/bin"
cp "$program" "$work/bin/marbleflow"
chmod 755 "$work" "$work/bin" "$work/bin/marbleflow"
# The daemon says in its log what it starts and ends, for the explanation of a miss.
display="$(DAEMON_VERBOSE=1 bash "$session" start "$work" "$work/bin/marbleflow --root" -screen 0 640x480x24 -screen 1 800x600x24)"
load_program daemon "$work/daemon.pid"
# Sends the daemon a command; `answer` gets what it said.
daemon() { answer="$(bash "$session" as-user "$work" xscreensaver-command "$1" 2>&1)"; }

now() { echo "${EPOCHREALTIME/,/.}"; }
later_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# Whether PID is below the daemon: the runs are the children of its graphics
# helper, which is its own child.
below_daemon() {
    local pid="$1" depth=0
    while [ "$pid" -gt 1 ] && [ "$depth" -lt 4 ]; do
        pid="$(process_stat_field "$pid" 4)"
        [ -n "$pid" ] || return 1
        [ "$pid" = "$daemon_pid" ] && return 0
        depth=$((depth + 1))
    done
    return 1
}

# Every run seen below the daemon so far, "PID START" a line: a run that
# outlives the daemon's graphics helper is no longer below the daemon, but it
# is still ours.
seen_runs=""

# Our runs, one line each: "PID START STATE SCREEN" (SCREEN from the DISPLAY
# the daemon gave it; "?" for a zombie, which has no environment left): those
# below the daemon, and those seen there before that still run wherever they
# are now. The helper ends without waiting for the runs it ended, so their
# zombies go to init, which reaps them in its own time: not the daemon's.
our_runs() {
    local pid since state screen
    for pid in $(pgrep -x marbleflow || true); do
        since="$(process_stat_field "$pid" 22)"
        state="$(process_stat_field "$pid" 3)"
        [ -n "$state" ] || continue
        below_daemon "$pid" || { [ "$state" != Z ] && grep -qx "$pid $since" <<<"$seen_runs"; } || continue
        screen="$(tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | sed -n 's/^DISPLAY=.*\.\([0-9]*\)$/\1/p')"
        echo "$pid $since $state ${screen:-?}"
    done
}
live_runs() { our_runs | awk '$3 != "Z"'; }
zombie_runs() { our_runs | awk '$3 == "Z"'; }
resident_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || true; }
# The resident size of the daemon's graphics helper, which it starts for each
# activation and which starts the runs (0 when there is none), in kB.
helper_kb() {
    local total=0 pid kb
    for pid in $(pgrep -x xscreensaver-gf || true); do
        below_daemon "$pid" || continue
        kb="$(resident_kb "$pid")"
        total=$((total + ${kb:-0}))
    done
    echo "$total"
}

# Whether every run of the "PID START" lines in $1 has ended (gone, or a
# zombie), read from /proc without a fork so that a poll takes no time.
runs_ended() {
    local pid since stat fields
    while read -r pid since; do
        [ -n "$pid" ] || continue
        stat=""
        { read -r stat <"/proc/$pid/stat"; } 2>/dev/null || continue
        read -r -a fields <<<"${stat##*) }"
        [ "${fields[19]:-}" = "$since" ] && [ "${fields[0]}" != Z ] && return 1
    done <<<"$1"
    return 0
}

# The signals of a /proc/PID/status mask line (SigPnd:, ShdPnd:, SigBlk:,
# SigIgn:, SigCgt:) that matter to an end, by name; "-" for none of them.
signal_names() {
    local mask names="" n
    mask="$(awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status" 2>/dev/null)"
    [ -n "$mask" ] || { echo "?"; return; }
    for n in HUP:1 INT:2 KILL:9 TERM:15 CONT:18 STOP:19 CHLD:17; do
        (((16#$mask >> (${n#*:} - 1)) & 1)) && names+="${n%:*},"
    done
    echo "${names:--}" | sed 's/,$//'
}

# Says, at 3 s after a deactivation that left runs, what each was doing, what
# the daemon answered and now says, and what it logged since the activation.
explain_left() {
    local pid since state screen parent
    while read -r pid since state screen; do
        parent="$(process_stat_field "$pid" 4)"
        echo "    left: pid $pid (screen $screen) state $state, waiting in $(cat "/proc/$pid/wchan" 2>/dev/null || echo ?);" \
            "signals pending $(signal_names "$pid" SigPnd)/$(signal_names "$pid" ShdPnd)," \
            "blocked $(signal_names "$pid" SigBlk), ignored $(signal_names "$pid" SigIgn)," \
            "caught $(signal_names "$pid" SigCgt);" \
            "parent $parent ($(cat "/proc/$parent/comm" 2>/dev/null || echo gone), state $(process_stat_field "$parent" 3)," \
            "waiting in $(cat "/proc/$parent/wchan" 2>/dev/null || echo ?), system call $(cut -d' ' -f1 "/proc/$parent/syscall" 2>/dev/null || echo ?)," \
            "signals pending $(signal_names "$parent" SigPnd)/$(signal_names "$parent" ShdPnd), blocked $(signal_names "$parent" SigBlk))"
    done < <(live_runs)
    echo "    the daemon answered the deactivation: $(tr '\n' ' ' <<<"$deactivate_answer")"
    daemon -time
    echo "    it says now: $(tr '\n' ' ' <<<"$answer")"
    echo "    its log since the activation:"
    tail -n +"$((log_mark + 1))" "$work/daemon.log" | tail -n 30 | sed 's/^/      /'
}

# The daemon's graphics helpers, "PID START" a line.
helpers() {
    local pid
    for pid in $(pgrep -x xscreensaver-gf || true); do
        below_daemon "$pid" && echo "$pid $(process_stat_field "$pid" 22)"
    done
    return 0
}
microseconds() { echo "${EPOCHREALTIME/[.,]/}"; }
seconds() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1e6 }'; }

# Deactivates the daemon and watches our runs and its graphics helper end,
# polling every 20 ms for up to 15 s: `ended` gets the seconds until none of
# our runs was left (15.00 when some still were), `left` how many were still
# there at 3 s, and `explanation` what they were doing then. The helper sends
# the runs SIGTERM as it ends: `helper_ended` gets the seconds it took ("-"
# when more than 15), and `share` the seconds our runs took after it: our part
# of `ended` ("-" when either is unknown).
deactivate() {
    local from elapsed gone="" helper_took="" helper_list
    helper_list="$(helpers)"
    daemon -deactivate
    deactivate_answer="$answer"
    from="$(microseconds)"
    left="" explanation=""
    while :; do
        elapsed=$(($(microseconds) - from))
        [ -n "$helper_took" ] || ! runs_ended "$helper_list" || helper_took="$elapsed"
        if [ -z "$gone" ] && runs_ended "$last_runs" && [ "$(live_runs | wc -l)" -eq 0 ]; then
            gone="$elapsed"
        elif [ -z "$gone" ] && [ -z "$left" ] && [ "$elapsed" -ge 3000000 ]; then
            left="$(live_runs | wc -l)"
            explanation="$(explain_left)"
        fi
        [ -n "$gone" ] && [ -n "$helper_took" ] && break
        [ "$elapsed" -ge 15000000 ] && break
        sleep 0.02
    done
    left="${left:-0}"
    ended="$(seconds "${gone:-15000000}")"
    helper_ended="-" share="-"
    [ -n "$helper_took" ] && helper_ended="$(seconds "$helper_took")"
    [ -n "$gone" ] && [ -n "$helper_took" ] && share="$(seconds $((gone > helper_took ? gone - helper_took : 0)))"
    return 0
}

# Notes each screen's run at minute $3: its resident size in the array named
# $1, its "PID/START" in the one named $2; prints the sizes.
note_runs() {
    local -n sizes="$1" ids="$2"
    local pid since screen s
    while read -r pid since _ screen; do
        sizes[$screen]="$(resident_kb "$pid")"
        ids[$screen]="$pid/$since"
    done < <(live_runs)
    echo "minute $3: $(for s in 0 1; do printf 'screen %s %s kB  ' "$s" "${sizes[$s]:-none}"; done)"
}

# Watches the runs for SECONDS, and once more at the end: `on0` and `on1` get
# how many were seen on each screen, `last_runs` the "PID START" of those of
# the last look.
watch_runs() {
    local until seen="" now
    until="$(awk -v t="$(now)" -v s="$1" 'BEGIN { printf "%.3f", t + s }')"
    while :; do
        now="$(live_runs)"
        seen+="$(awk '{ print $1 "/" $2 " " $4 }' <<<"$now")"$'\n'
        later_than "$(now)" "$until" && break
        sleep 0.2
    done
    last_runs="$(awk 'NF { print $1, $2 }' <<<"$now")"
    seen_runs="$(printf '%s\n%s\n' "$seen_runs" "$(printf '%s' "$seen" | awk 'NF { sub("/", " ", $1); print $1 }')" | sort -u)"
    read -r on0 on1 <<<"$(printf '%s' "$seen" | sort -u | awk '$2 == 0 { a++ } $2 == 1 { b++ } END { print a + 0, b + 0 }')"
}

failures=0
left_after_3s=0 twice=0 missing=0 zombies_left=0 zombies_at_3s=0 slowest_end=0
slowest_helper=0 slowest_share=0 unknown_shares=0 late_helpers=0
daemon_sizes=() helper_sizes=() our_sizes=()
echo "soak under the daemon on $display: $cycles cycles, then $minutes minutes; seed $seed"
echo "cycle  active  runs/screen  ended after  helper ended  ours after it  zombies  our kB  helper kB  daemon kB  idle"
for cycle in $(seq "$cycles"); do
    active=$((RANDOM % 10 + 1))
    idle=$((RANDOM % 10 + 1))
    log_mark="$(wc -l <"$work/daemon.log")"
    daemon -activate
    watch_runs "$active"
    [ "$on0" -gt 1 ] || [ "$on1" -gt 1 ] && twice=$((twice + 1))
    [ "$on0" -eq 0 ] || [ "$on1" -eq 0 ] && missing=$((missing + 1))
    ours=0
    for pid in $(live_runs | awk '{ print $1 }'); do
        kb="$(resident_kb "$pid")"
        [ -n "$kb" ] && [ "$kb" -gt "$ours" ] && ours="$kb"
    done
    our_sizes+=("$ours")
    helper="$(helper_kb)"
    helper_sizes+=("$helper")

    deactivate
    if [ "$left" -gt 0 ]; then
        left_after_3s=$((left_after_3s + 1))
        { [ "$helper_ended" = - ] || later_than "$helper_ended" 3; } && late_helpers=$((late_helpers + 1))
    fi
    later_than "$ended" "$slowest_end" && slowest_end="$ended"
    if [ "$helper_ended" = - ]; then slowest_helper=">15"
    elif [ "$slowest_helper" != ">15" ] && later_than "$helper_ended" "$slowest_helper"; then slowest_helper="$helper_ended"; fi
    if [ "$share" = - ]; then unknown_shares=$((unknown_shares + 1))
    elif later_than "$share" "$slowest_share"; then slowest_share="$share"; fi
    zombies="$(zombie_runs | wc -l)"
    zombies_at_3s=$((zombies_at_3s > zombies ? zombies_at_3s : zombies))
    kb="$(resident_kb "$daemon_pid")"
    daemon_sizes+=("${kb:-0}")
    printf '%5d  %4d s  %5d %5d  %9s s  %10s s  %11s s  %7d  %6d  %9d  %9d  %2d s\n' \
        "$cycle" "$active" "$on0" "$on1" "$ended" "$helper_ended" "$share" "$zombies" "$ours" "$helper" "${kb:-0}" "$idle"
    [ -z "$explanation" ] || echo "$explanation"
    sleep "$idle"
    # Whatever is still there now was not reaped during a whole idle gap.
    if [ -n "$(our_runs)" ]; then
        zombies_left=$((zombies_left + 1))
        echo "    still there after the idle gap: $(our_runs | awk '{ printf "%s (%s) ", $1, $3 }')"
    fi
done

# The median of the arguments.
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Medians of the early cycles (after ten to settle) and of the last ones, in kB.
window=$((cycles >= 70 ? 30 : (cycles + 1) / 2))
first=$((cycles > 40 ? 10 : 0))
early() { local a=("$@"); median "${a[@]:$first:$window}"; }
late() { local a=("$@"); median "${a[@]: -$window}"; }
daemon_early="$(early "${daemon_sizes[@]}")" daemon_late="$(late "${daemon_sizes[@]}")"
helper_early="$(early "${helper_sizes[@]}")" helper_late="$(late "${helper_sizes[@]}")"
our_early="$(early "${our_sizes[@]}")" our_late="$(late "${our_sizes[@]}")"

echo "the long activation: $minutes minutes"
daemon -activate
sleep 120
declare -A at2 runs_at2 atEnd runs_atEnd
note_runs at2 runs_at2 2
sleep $(((minutes - 2) * 60))
note_runs atEnd runs_atEnd "$minutes"
last_runs="$(live_runs | awk '{ print $1, $2 }')"
seen_runs+=$'\n'"$last_runs"
deactivate
long_left="$left"
[ -z "$explanation" ] || echo "$explanation"

# One row: figure, measured, target, and whether it holds (an awk condition on m).
row() {
    local verdict=ok
    awk -v m="$2" "BEGIN { exit !($4) }" || { verdict=MISSED; failures=$((failures + 1)); }
    printf '%-60s %-22s %-26s %s\n' "$1" "$2" "$3" "$verdict"
}
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
echo
printf '%-60s %-22s %-26s %s\n' "figure" "measured" "target" ""
row "cycles run" "$cycles" "300" "m >= 300"
row "deactivations with a run left after 3 s" "$left_after_3s" "0" "m == 0"
row "  of those, with the daemon's helper not yet ended at 3 s" "$late_helpers" "(the daemon's)" "1"
row "slowest end of the runs after a deactivation (s)" "$slowest_end" "3" "m <= 3"
row "  of that, the daemon's graphics helper's end, slowest (s)" "$slowest_helper" "(the daemon's)" "1"
row "  and ours after the helper's SIGTERM, slowest (s)" "$slowest_share" "3" "m <= 3"
row "  deactivations where our part is unknown (over 15 s)" "$unknown_shares" "(the daemon's helper)" "1"
row "activations with a screen's run started twice" "$twice" "0" "m == 0"
row "activations with a screen whose run was not up yet at the end" "$missing" "(the daemon was slow)" "1"
row "zombies of ours 3 s after a deactivation (most)" "$zombies_at_3s" "(the daemon reaps later)" "1"
row "runs or zombies of ours left after an idle gap" "$zombies_left" "0" "m == 0"
row "the daemon's resident size, median of cycles $((first + 1))-$((first + window))" "$(mb "$daemon_early")" "" "1"
row "the daemon's resident size, median of the last $window cycles" "$(mb "$daemon_late")" "" "1"
row "  growth (kB)" "$((daemon_late - daemon_early))" "not growing: < 1024" "m < 1024"
row "its graphics helper's, median of cycles $((first + 1))-$((first + window))" "$(mb "$helper_early")" "" "1"
row "its graphics helper's, median of the last $window cycles" "$(mb "$helper_late")" "" "1"
row "  growth (kB)" "$((helper_late - helper_early))" "not growing: < 1024" "m < 1024"
row "ours at deactivation, median of cycles $((first + 1))-$((first + window))" "$(mb "$our_early")" "" "1"
row "ours at deactivation, median of the last $window cycles" "$(mb "$our_late")" "" "1"
row "  growth (kB)" "$((our_late - our_early))" "not growing: < 1024" "m < 1024"
for s in 0 1; do
    same=0
    [ -n "${runs_at2[$s]:-}" ] && [ "${runs_at2[$s]}" = "${runs_atEnd[$s]:-}" ] && same=1
    row "screen $s: the same run at minute 2 and $minutes" "$same" "1" "m == 1"
    row "screen $s: resident size at minute 2 / $minutes" "$(mb "${at2[$s]:-0}") / $(mb "${atEnd[$s]:-0}")" "within 1 MB" \
        "${at2[$s]:-0} > 0 && ${atEnd[$s]:-0} > 0 && ${atEnd[$s]:-0} - ${at2[$s]:-0} <= 1024 && ${at2[$s]:-0} - ${atEnd[$s]:-0} <= 1024"
done
row "runs left 3 s after the long activation" "$long_left" "0" "m == 0"
[ "$failures" -eq 0 ] || { echo "$failures figure(s) missed their targets"; exit 1; }
echo "every figure within its target"
