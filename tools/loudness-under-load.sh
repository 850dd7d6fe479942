#!/usr/bin/env bash
# Plays a loudness programme through the node bundle at real-time pace beside busy loops and reads the
# node's loudness back through the segment as a main plug-in does, to show whether the figures hold on
# a loaded machine.
#
#   tools/loudness-under-load.sh [busy loops per core] [runs]      (defaults: 3 loops per core, 1 run)
#
# Each run hosts the node in qs_host_tool (48 kHz, blocks of 1024, paced to real time) on a segment of
# the script's own, lets qs_loudness_probe subscribe to its loudness and click PLAY, then plays case 5
# (a stereo 1 kHz sine at -26 dBFS for 20 s, -20 dBFS for 20.1 s and -26 dBFS for 20 s), 2 s of silence
# and the same sine at 0 dBFS, as a loud test case follows it in a trial, and prints the probe's figures
# once the node has measured 61 s. A node that measures all its audio then holds case 5 and silence;
# audio that it lost shows as its measured time behind the wall clock, and a second or more of it shifts
# its measurement into the loud tone, as the trial saw it. A run passes when the integrated loudness is
# within 0.1 LU of -23.0 LUFS, the momentary maximum is not above -19.9 LUFS and the measured time is
# not more than 0.5 s behind. The busy loops run at the same priority as the host and are ended by their
# own ids, like every child, however the script ends; the segment is swept.
#
# QS_BUSY_NICE=n runs the busy loops at that niceness (default 0: the host's): a negative value gives
# them a priority above the host's, as a machine whose other work outranks the meter's worker, which
# is how the worker falls seconds behind on a machine where equal loops never keep it from running.
#
# Builds what it needs in ./build (release) when it is missing; QS_JOBS=n limits the build's jobs.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
load="${1:-3}"
runs="${2:-1}"

if ! [[ "$load" =~ ^[0-9]+$ && "$runs" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [busy loops per core] [runs]" >&2
    exit 2
fi

build="$here/build"
host="$build/tests/hosttool/qs_host_tool"
probe="$build/tests/hosttool/qs_loudness_probe"
helper="$build/tests/qs_shm_test_helper"
bundle="$build/DialwiseNode/DialwiseNode_artefacts/Release/VST3/QS Dialwise Node.vst3"

if [ ! -x "$host" ] || [ ! -x "$probe" ] || [ ! -x "$helper" ] || [ ! -d "$bundle" ]; then
    if [ ! -f "$build/build.ninja" ]; then
        cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release || exit 1
    fi
    cmake --build "$build" -j "${QS_JOBS:-$(nproc)}" --target qs_host_tool qs_loudness_probe qs_shm_test_helper DialwiseNode_VST3 || exit 1
fi

# Case 5 (20 s + 20.1 s + 20 s), 2 s of silence and the loud tone after it. The probe stops when the node
# has measured 61 s from its "measuring"; the programme starts a moment after that line (the time it
# takes this script and the host to start it, well under a second), so the reading holds all of case 5
# and some of the silence, and the loud tone only if the node lost more than about a second. A smaller
# loss shows as the measured time being behind the wall clock ("behind").
programme="tones:1000:-26/20,-20/20.1,-26/20,-200/2,0/10"
duration=61
cap=100

segment="Quillstrand_LoudnessLoad_$$"
export QS_DIALWISE_SHM_NAME="$segment"
work="$(mktemp -d)"

hogs=()
host_pid=""
probe_pid=""

stop_child() {
    local pid="$1"
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

stop_all() {
    stop_child "$probe_pid"
    stop_child "$host_pid"
    probe_pid=""
    host_pid=""
    for pid in "${hogs[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${hogs[@]}"; do
        wait "$pid" 2>/dev/null
    done
    hogs=()
    "$helper" sweep "$segment" >/dev/null
    rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# Waits (up to $2 seconds) until the file holds a line that starts with $3, or the process $4 ends.
wait_for_line() {
    local file="$1" seconds="$2" start="$3" pid="$4" tries
    for ((tries = 0; tries < seconds * 20; ++tries)); do
        grep -q "^$start" "$file" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || { grep -q "^$start" "$file" 2>/dev/null; return; }
        sleep 0.05
    done
    return 1
}

# One run; prints its figures and PASS or FAIL, and returns whether it passed.
run_once() {
    local control="$work/control" stop="$work/stop" status=0
    rm -f "$control" "$stop"
    : >"$control"

    "$host" --bundle "$bundle" --rate 48000 --block 1024 --channels 2 --speed 1 --signal silence \
        --control "$control" --stop-file "$stop" >"$work/host.log" 2>"$work/host.err" &
    host_pid=$!
    "$probe" --duration "$duration" --cap "$cap" >"$work/probe.log" 2>&1 &
    probe_pid=$!

    if wait_for_line "$work/probe.log" 60 "measuring" "$probe_pid"; then
        echo "signal $programme" >>"$control"
        wait "$probe_pid"
    else
        kill "$probe_pid" 2>/dev/null
        wait "$probe_pid" 2>/dev/null
    fi
    probe_pid=""

    touch "$stop"
    wait_for_line "$work/host.log" 30 "stopped" "$host_pid" || kill "$host_pid" 2>/dev/null
    wait "$host_pid" 2>/dev/null
    host_pid=""

    local result
    result="$(grep "^result " "$work/probe.log")"

    if [ -z "$result" ]; then
        echo "no result FAIL"
        sed 's/^/    probe: /' "$work/probe.log"
        grep -v "^note: " "$work/host.err" | tail -n 5 | sed 's/^/    host: /'
        tail -n 3 "$work/host.log" | sed 's/^/    host: /'
        return 1
    fi

    local integrated maximum behind
    integrated="$(sed -n 's/.* integrated=\([^ ]*\).*/\1/p' <<<"$result")"
    maximum="$(sed -n 's/.* momentaryMax=\([^ ]*\).*/\1/p' <<<"$result")"
    behind="$(sed -n 's/.* behind=\([^ ]*\).*/\1/p' <<<"$result")"
    awk -v i="$integrated" -v m="$maximum" -v b="$behind" \
        'BEGIN { d = i + 23.0; if (d < 0) d = -d; exit !(d <= 0.1 && m <= -19.9 && b <= 0.5) }' || status=1
    echo "${result#result } $([ "$status" -eq 0 ] && echo PASS || echo FAIL)"
    return "$status"
}

busy_nice="${QS_BUSY_NICE:-0}"

if ! [[ "$busy_nice" =~ ^-?[0-9]+$ ]]; then
    echo "QS_BUSY_NICE must be a whole number" >&2
    exit 2
fi

for ((hog = 0; hog < $(nproc) * load; ++hog)); do
    nice -n "$busy_nice" bash -c 'while :; do :; done' &
    hogs+=("$!")
done

echo "Loudness under load: $runs run(s) of EBU Tech 3341 case 5 through the node at real-time pace beside $(( $(nproc) * load )) busy loops ($load per core, niceness $busy_nice)."
passed=0

# Each run in this shell, not in a subshell: a stop then ends its children at once through the trap.
for ((run = 1; run <= runs; ++run)); do
    printf 'run %d/%d: ' "$run" "$runs"
    run_once && passed=$((passed + 1))
done

echo "Loudness under load: $passed of $runs runs passed."
[ "$passed" -eq "$runs" ]
