#!/bin/bash
# pose-forward under the loads that once slowed it, measured from outside: N forwarding targets
# (one of them a posedump, the others loopback addresses nobody listens on) and, with --busy, one busy
# loop per core beside it for the whole run. After a warm-up it prints, over the window, the
# updates a second (from the frame numbers the sink received), the poses the sink received a
# second, and the on-CPU time of pose-forward's main (posing) thread and of the whole process per
# update (from /proc/PID/task/*/schedstat).
#
#   bench/actor/forward-under-load.sh [--targets N] [--busy] [--seconds N] [--warmup N]
#                                     [--run DIR] [--usbsim DIR]
#
# Build first: cmake --build build -j3 --target pose-forward posedump usbsim usbsim-motion
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
targets=1
busy=0
seconds=20
warmup=5
run_dir=$here/build/run
usbsim_dir=$here/build/usbsim
script=$here/tools/usbsim/simulated-walk.usbsim

usage() {
    echo "usage: $0 [--targets N] [--busy] [--seconds N] [--warmup N] [--run DIR] [--usbsim DIR]" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case $1 in
    --busy) busy=1; shift; continue ;;
    --targets | --seconds | --warmup | --run | --usbsim) [ $# -ge 2 ] || usage ;;
    *) usage ;;
    esac
    case $1 in
    --targets) targets=$2 ;;
    --seconds) seconds=$2 ;;
    --warmup) warmup=$2 ;;
    --run) run_dir=$(cd "$2" && pwd) ;;
    --usbsim) usbsim_dir=$(cd "$2" && pwd) ;;
    esac
    shift 2
done
for number in "$targets" "$seconds" "$warmup"; do
    [[ $number =~ ^[0-9]+$ ]] || usage
done
[ "$targets" -ge 1 ] && [ "$targets" -le 5000 ] && [ "$seconds" -gt 0 ] || usage
for tool in pose-forward posedump; do
    [ -x "$run_dir/$tool" ] || { echo "forward-under-load: $run_dir/$tool is missing; build it first" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap 'stop_all; rm -rf "$work"' EXIT

"$run_dir/posedump" --port 0 >"$work/poses" 2>"$work/posedump.err" &
pids+=($!)
sink_port=""
for _ in $(seq 50); do
    sink_port=$(sed -n 's/^posedump: listening on [0-9.]*:\([0-9]*\)$/\1/p' "$work/posedump.err")
    [ -n "$sink_port" ] && break
    sleep 0.1
done
[ -n "$sink_port" ] || { cat "$work/posedump.err" >&2; exit 1; }

# The sink first, then the sink's port on other loopback addresses, where nobody listens: the
# system gave the sink a port that no socket listening on every address holds.
list="127.0.0.1:$sink_port;"
for ((i = 1; i < targets; ++i)); do
    list+="127.0.$((1 + i / 250)).$((1 + i % 250)):$sink_port;"
done
printf '[NetUDP]\nAddressList="%s"\n' "$list" >"$work/config.ini"

if [ "$busy" = 1 ]; then
    for _ in $(seq "$(nproc)"); do
        timeout $((warmup + seconds + 5)) sh -c 'while :; do :; done' &
        pids+=($!)
    done
fi
(cd "$run_dir" && LD_LIBRARY_PATH=$usbsim_dir USBSIM_SCRIPT=$script exec ./pose-forward --config "$work/config.ini" \
    >"$work/forward.out" 2>&1) &
pids+=($!)
forward=${pids[-1]}

last_frame() { tail -n 3 "$work/poses" | grep -o '"frame":[0-9]*' | tail -1 | cut -d: -f2; }
received() { grep -c '"type":1003' "$work/poses" || true; }
on_cpu() { # main thread, whole process
    local all=0
    for task in /proc/"$forward"/task/*; do all=$((all + $(cut -d' ' -f1 "$task/schedstat"))); done
    echo "$(cut -d' ' -f1 "/proc/$forward/task/$forward/schedstat") $all"
}

sleep "$warmup"
kill -0 "$forward" 2>/dev/null || { echo "forward-under-load: pose-forward ended early:" >&2; cat "$work/forward.out" >&2; exit 1; }
read -r main0 all0 <<<"$(on_cpu)"
f0=$(last_frame); r0=$(received); load0=$(cut -d' ' -f1 /proc/loadavg)
sleep "$seconds"
read -r main1 all1 <<<"$(on_cpu)"
f1=$(last_frame); r1=$(received); load1=$(cut -d' ' -f1 /proc/loadavg)
updates=$((f1 - f0))
[ "$updates" -gt 0 ] || { echo "forward-under-load: no pose reached the sink" >&2; exit 1; }
awk -v u="$updates" -v r=$((r1 - r0)) -v s="$seconds" -v m=$((main1 - main0)) -v a=$((all1 - all0)) \
    -v t="$targets" -v b="$busy" -v l0="$load0" -v l1="$load1" 'BEGIN {
    printf "targets %d, busy loops %s, load %s to %s\n", t, b ? "on every core" : "none", l0, l1
    printf "updates/s %.1f  received/s %.1f  posing thread %.0f us/update  process %.0f us/update\n",
        u / s, r / s, m / u / 1000, a / u / 1000
}'
