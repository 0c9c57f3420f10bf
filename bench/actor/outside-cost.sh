#!/bin/bash
# The live update's cost seen from outside: `pose-forward` and `dvusb-monitor` side by side, each
# on its own simulated bus carrying the same walking suit, a `posedump` counting the poses that
# pose-forward forwards. After a warm-up, the CPU time (utime + stime from /proc) of both
# processes is read at the start and the end of the window, and the script prints the CPU per
# forwarded pose of pose-forward, the CPU per 10 ms update period of dvusb-monitor (which reads
# the same suit and does nothing else), and their difference: what one pose costs beyond reading
# the suit. Per thread (on-CPU time from /proc/PID/task/*/schedstat) the difference splits into
# the read loop (the keying of every frame, beside the reading both do) and the rest (the
# update, its timer and the datagram, on the main thread). Beside them runs the floor: a process
# that only wakes every 10 ms and sends one datagram of a pose's size to a sink of its own
# (bench/actor/WakeSendFloor.cpp); its CPU per period is what this machine charges any forwarder
# before it has done anything of its own.
#
#   bench/actor/outside-cost.sh [--seconds N] [--warmup N] [--runs N] [--run DIR] [--usbsim DIR]
#                               [--floor PATH]
#
# --runs repeats the measurement with fresh processes and ends with the median of the runs: the
# read loops of both processes cost ten times a pose and vary from run to run with the machine's
# load, which the script prints with every run. --run is the staged run tree (default build/run of
# this checkout), --usbsim the simulated libusb's folder (default build/usbsim), --floor the floor
# program (default build/bench/actor_wake_send_floor). Build them first:
#   cmake --build build -j3 --target pose-forward dvusb-monitor posedump usbsim usbsim-motion \
#       actor_wake_send_floor
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
seconds=20
warmup=3
runs=1
run_dir=$here/build/run
usbsim_dir=$here/build/usbsim
floor=$here/build/bench/actor_wake_send_floor
script=$here/tools/usbsim/simulated-walk.usbsim

usage() {
    echo "usage: $0 [--seconds N] [--warmup N] [--runs N] [--run DIR] [--usbsim DIR] [--floor PATH]" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case $1 in
    --seconds) seconds=$2 ;;
    --warmup) warmup=$2 ;;
    --runs) runs=$2 ;;
    --run) run_dir=$(cd "$2" && pwd) ;;
    --usbsim) usbsim_dir=$(cd "$2" && pwd) ;;
    --floor) floor=$(realpath "$2") ;;
    *) usage ;;
    esac
    shift 2
done
for number in "$seconds" "$warmup" "$runs"; do
    [[ $number =~ ^[0-9]+$ ]] || usage
done
[ "$seconds" -gt 0 ] && [ "$runs" -gt 0 ] || usage

for tool in pose-forward dvusb-monitor posedump config.ini; do
    [ -e "$run_dir/$tool" ] || { echo "outside-cost: $run_dir/$tool is missing; build it first" >&2; exit 1; }
done
[ -e "$usbsim_dir/libusb-1.0.so.0" ] || { echo "outside-cost: no simulated libusb in $usbsim_dir" >&2; exit 1; }
[ -x "$floor" ] || { echo "outside-cost: $floor is missing; build it first" >&2; exit 1; }

work=$(mktemp -d)
pids=()
stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir "$XDG_RUNTIME_DIR"

# utime + stime of a process, in clock ticks.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# "thread-id name nanoseconds" for each thread of a process, from the scheduler's on-CPU time.
# Threads started without a name of their own carry the process's: the first is "main", the
# others "unnamed", so that the two processes' threads pair up.
threads() {
    local process
    process=$(tr ' ' '_' <"/proc/$1/comm")
    for task in /proc/"$1"/task/*; do
        local name
        name=$(tr ' ' '_' <"$task/comm")
        [ "$name" = "$process" ] && name=unnamed
        [ "${task##*/}" = "$1" ] && name=main
        printf '%s %s %s\n' "${task##*/}" "$name" "$(cut -d' ' -f1 "$task/schedstat")"
    done 2>/dev/null
}
# Nanoseconds on the CPU per thread name over the window, from two `threads` snapshots.
thread_cpu() { join <(sort "$1") <(sort "$2") | awk '{ cpu[$2] += $5 - $3 } END { for (n in cpu) print n, cpu[n] }'; }
poses() { grep -c '"type":1003' "$work/poses" || true; }

start_on_suit() { # name, then the command line; run from the run tree as the program is
    (cd "$run_dir" && LD_LIBRARY_PATH=$usbsim_dir USBSIM_SCRIPT=$script exec "${@:2}" >"$work/$1.out" 2>&1) &
    pids+=($!)
}

# Starts a posedump writing to file $1 and sets sink_port to the port it listens on. The sink
# listens on a port of the system's choosing, so that runs on one machine never meet.
start_sink() {
    "$run_dir/posedump" --port 0 >"$1" 2>"$work/posedump.err" &
    pids+=($!)
    sink_port=""
    for _ in $(seq 50); do
        sink_port=$(sed -n 's/^posedump: listening on [0-9.]*:\([0-9]*\)$/\1/p' "$work/posedump.err")
        [ -n "$sink_port" ] && break
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$sink_port" ] || { cat "$work/posedump.err" >&2; exit 1; }
}
# Nanoseconds on the CPU of a process with one thread.
on_cpu() { cut -d' ' -f1 "/proc/$1/schedstat"; }

# One measurement with fresh processes; prints its report and appends
# "difference read-loop-difference rest-difference floor" to $work/results.
measure() {
    : >"$work/poses"
    start_sink "$work/poses"
    # pose-forward's one target is the sink; every other setting as the run tree has it.
    sed "s|^AddressList=.*|AddressList=\"127.0.0.1:$sink_port;\"|" "$run_dir/config.ini" >"$work/config.ini"
    start_sink /dev/null
    "$floor" "$sink_port" &
    pids+=($!)
    local floor_pid=${pids[-1]}

    start_on_suit pose-forward ./pose-forward --config "$work/config.ini"
    local forward=${pids[-1]}
    start_on_suit dvusb-monitor ./dvusb-monitor
    local monitor=${pids[-1]}

    sleep "$warmup"
    for pid in "$forward" "$monitor" "$floor_pid"; do
        kill -0 "$pid" 2>/dev/null || { echo "outside-cost: a process ended early:" >&2; cat "$work"/*.out >&2; exit 1; }
    done

    local t0 t1 f0 f1 m0 m1 p0 p1 s0 s1 load
    t0=$(date +%s.%N)
    f0=$(ticks "$forward"); m0=$(ticks "$monitor"); p0=$(poses); s0=$(on_cpu "$floor_pid")
    threads "$forward" >"$work/forward.0"; threads "$monitor" >"$work/monitor.0"
    sleep "$seconds"
    t1=$(date +%s.%N)
    f1=$(ticks "$forward"); m1=$(ticks "$monitor"); p1=$(poses); s1=$(on_cpu "$floor_pid")
    threads "$forward" >"$work/forward.1"; threads "$monitor" >"$work/monitor.1"
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    stop_all

    thread_cpu "$work/forward.0" "$work/forward.1" >"$work/forward.cpu"
    thread_cpu "$work/monitor.0" "$work/monitor.1" >"$work/monitor.cpu"
    awk -v hz="$(getconf CLK_TCK)" -v t0="$t0" -v t1="$t1" -v f="$((f1 - f0))" -v m="$((m1 - m0))" \
        -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v loadavg="$load" -v results="$work/results" '
        FILENAME ~ /forward/ { forward[$1] = $2 / 1000; next }
        { monitor[$1] = $2 / 1000 }
        END {
            wall = t1 - t0; periods = wall / 0.010
            if (p <= 0) { print "outside-cost: pose-forward forwarded no pose in the window" > "/dev/stderr"; exit 1 }
            fpose = f / hz * 1e6 / p; mperiod = m / hz * 1e6 / periods
            printf "load average %s; window %.2f s: %d poses forwarded (%.1f a second)\n", loadavg, wall, p, p / wall
            printf "  pose-forward   %7.1f ms CPU  %6.1f us per forwarded pose\n", f * 1000 / hz, fpose
            printf "  dvusb-monitor  %7.1f ms CPU  %6.1f us per 10 ms period\n", m * 1000 / hz, mperiod
            printf "  difference                      %6.1f us per pose\n", fpose - mperiod
            printf "  floor (wake, one datagram)      %6.1f us per 10 ms period\n", s / 1000 / periods
            printf "  per thread, us per 10 ms period:   pose-forward  dvusb-monitor\n"
            for (n in forward) names[n]; for (n in monitor) names[n]
            count = 0; for (n in names) sorted[++count] = n
            for (i = 2; i <= count; ++i) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; --j) {
                swap = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = swap
            }
            for (i = 1; i <= count; ++i) {
                n = sorted[i]
                printf "    %-16s %19.1f %14.1f\n", n, forward[n] / periods, monitor[n] / periods
                ftotal += forward[n]; mtotal += monitor[n]
            }
            read = (forward["USBReadWorker"] - monitor["USBReadWorker"]) / periods
            printf "  of which the read loop %+.1f, the rest %+.1f\n", read, (ftotal - mtotal) / periods - read
            printf "%.1f %.1f %.1f %.1f\n", fpose - mperiod, read, (ftotal - mtotal) / periods - read, s / 1000 / periods >> results
        }' "$work/forward.cpu" "$work/monitor.cpu"
}

echo "run tree $run_dir, $runs run(s) of $seconds s after $warmup s"
: >"$work/results"
for run in $(seq "$runs"); do
    [ "$runs" -eq 1 ] || echo "run $run:"
    measure
done
if [ "$runs" -gt 1 ]; then
    median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    printf 'median of %d runs: difference %s us per pose (read loop %s, the rest %s), floor %s\n' "$runs" \
        "$(cut -d' ' -f1 "$work/results" | median)" "$(cut -d' ' -f2 "$work/results" | median)" \
        "$(cut -d' ' -f3 "$work/results" | median)" "$(cut -d' ' -f4 "$work/results" | median)"
fi
