#!/usr/bin/env bash
# Runs the whole test suite of a finished build many times in a row, with busy loops on every core
# beside it, and if asked a parallel build as CI has beside its tests, to show that no test depends on
# timing or on what else runs.
#
#   tools/stress-tests.sh [runs] [stage | build folder] [busy loops per core] [build]
#                                   (defaults: 20 runs of the release stage, 1 busy loop per core)
#
# A stage is one of the test stages of tools/dialwise.sh whose build it left behind: release (./build),
# asan (./build-asan) or tsan (./build-tsan), run with the sanitizer options that stage uses. A build
# folder is run as it is, without options. Every run is `ctest -j$(nproc)` over the whole suite. The
# log of each failing run is kept in <build folder>/stress-logs/; the summary names every test that
# failed and how often. The X tests run on an Xvfb of the script's own, unless QS_TEST_DISPLAY names a
# display for them.
#
# With `build`, the project is also built from clean again and again for as long as the runs last,
# configured as the release stage but in a folder of the script's own, ./build-stress-load, with
# -j$(nproc) and without the compiler cache, so that every round compiles everything (`5 release 0
# build`: the build without busy loops). The summary counts its rounds; the log of the first one that
# failed is kept as <that folder>/stress-load-failed.log. The build runs in a process group of its
# own, which is ended however the script ends; nothing outside that folder is cleaned or removed.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-20}"
target="${2:-release}"
load="${3:-1}"
beside="${4:-}"
jobs="$(nproc)"

if ! [[ "$runs" =~ ^[1-9][0-9]*$ && "$load" =~ ^[0-9]+$ && ( -z "$beside" || "$beside" == build ) ]]; then
    echo "usage: $0 [runs] [stage | build folder] [busy loops per core] [build]" >&2
    exit 2
fi

# The stages' folders and the options their tests run with (as in tools/dialwise.sh).
case "$target" in
    release) build="$here/build" ;;
    asan)
        build="$here/build-asan"
        export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
        ;;
    tsan)
        build="$here/build-tsan"
        export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
        ;;
    *) build="$target" ;;
esac

logs="$build/stress-logs"

if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "No test build in $build: build it first (tools/dialwise.sh test [stage], or cmake and ninja)." >&2
    exit 2
fi

load_build="$here/build-stress-load"

if [ -n "$beside" ] && [ "$(realpath -m "$build")" = "$(realpath -m "$load_build")" ]; then
    echo "$load_build is the build the script cleans and builds beside the runs: it cannot be the one under test." >&2
    exit 2
fi

mkdir -p "$logs"
rm -f "$logs"/run-*.log

# The load: busy loops on every core, at the same priority as the tests. Each is ended by its own id.
hogs=()
stop_hogs() {
    for pid in "${hogs[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${hogs[@]}"; do
        wait "$pid" 2>/dev/null
    done
    hogs=()
}

# The build beside: a loop in a process group of its own (setsid), so that it is ended whole, by the
# group's id. Ninja ends the compilers it started (each in a process group of its own) when it is
# ended and exits once they are gone, so the group is waited for until it is empty; only if ninja
# has not ended within half a minute is the group killed.
builder=""
stop_builder() {
    [ -n "$builder" ] || return 0
    kill -- "-$builder" 2>/dev/null
    wait "$builder" 2>/dev/null

    local tries=300
    while kill -0 -- "-$builder" 2>/dev/null; do
        if ((--tries == 0)); then
            kill -KILL -- "-$builder" 2>/dev/null
            break
        fi
        sleep 0.1
    done
    builder=""
}

# One round after the other: clean, then build everything; a line per round in the rounds file. The
# log of the first round that failed is kept.
build_rounds() { # folder, jobs, rounds file
    local round=1 start status
    while :; do
        start=$SECONDS
        {
            cmake --build "$1" --target clean && CCACHE_DISABLE=1 cmake --build "$1" -j "$2"
        } >"$1/stress-load.log" 2>&1
        status=$?
        if [ "$status" -eq 0 ]; then
            echo "round $round: built in $((SECONDS - start)) s" >>"$3"
        else
            echo "round $round: FAILED after $((SECONDS - start)) s" >>"$3"
            [ -e "$1/stress-load-failed.log" ] || cp "$1/stress-load.log" "$1/stress-load-failed.log"
        fi
        round=$((round + 1))
    done
}

# A stop ends the running ctest and its test processes at once too: ctest runs in a process group
# of its own, in the background, since bash runs a trap only once the foreground command is done
# and ctest leaves its tests running when it is ended. The tests it ended had no time to remove their
# shared-memory segments: the build's own sweep of them (the test that opens every run) removes them.
ctest_pid=""
stop_all() {
    if [ -n "$ctest_pid" ]; then
        kill -- "-$ctest_pid" 2>/dev/null
        wait "$ctest_pid" 2>/dev/null
        ctest --test-dir "$build" -R '^test_segments_before$' >/dev/null 2>&1
    fi
    stop_builder
    stop_hogs
    stop_test_display
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# The X tests run on a display of their own, as in tools/dialwise.sh, unless one is given; without
# one they would only be skipped.
# shellcheck source=tools/test-display.sh
source "$here/tools/test-display.sh"
[ -n "${QS_TEST_DISPLAY:-}" ] || start_test_display

for ((hog = 0; hog < jobs * load; ++hog)); do
    ( while :; do :; done ) &
    hogs+=("$!")
done

beside_what="$((jobs * load)) busy loops"

if [ -n "$beside" ]; then
    # Configured as the release stage (tools/dialwise.sh); a folder configured before keeps its cache.
    if ! cmake -S "$here" -B "$load_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null; then
        echo "Could not configure the build beside in $load_build." >&2
        exit 2
    fi

    rounds="$load_build/stress-load-rounds.txt"
    : >"$rounds"
    rm -f "$load_build/stress-load-failed.log"
    setsid bash -c "$(declare -f build_rounds); build_rounds \"\$@\"" build_rounds "$load_build" "$jobs" "$rounds" </dev/null &
    builder=$!
    beside_what+=" and a clean build of the project again and again (-j$jobs, no compiler cache, in $load_build)"
fi

echo "Stress: $runs runs of ctest -j$jobs in $build beside $beside_what."

green=0
declare -A failures=()

for ((run = 1; run <= runs; ++run)); do
    log="$logs/run-$run.log"
    start=$SECONDS

    setsid ctest --test-dir "$build" -j "$jobs" --timeout 900 --output-on-failure >"$log" 2>&1 &
    ctest_pid=$!
    wait "$ctest_pid"
    status=$?
    ctest_pid=""

    if [ "$status" -eq 0 ]; then
        green=$((green + 1))
        echo "run $run/$runs: passed ($((SECONDS - start)) s)"
        rm -f "$log"
    else
        failed=$(sed -n 's/^[[:space:]]*[0-9]\+ - \(.*\) (.*)$/\1/p' "$log")
        echo "run $run/$runs: FAILED ($((SECONDS - start)) s), log $log"
        while IFS= read -r name; do
            [ -n "$name" ] || continue
            echo "    $name"
            failures["$name"]=$(( ${failures["$name"]:-0} + 1 ))
        done <<< "$failed"
    fi
done

stop_builder
stop_hogs

if [ -n "$beside" ]; then
    built=$(grep -c ': built ' "$rounds")
    broken=$(grep -c ': FAILED ' "$rounds")
    echo "Build beside: $built clean builds finished and $broken failed while the runs lasted; the round in progress ended with them."
    [ "$broken" -eq 0 ] || echo "    the log of its first failed round: $load_build/stress-load-failed.log" >&2
fi

echo "Stress: $green of $runs runs passed."
for name in "${!failures[@]}"; do
    echo "    failed ${failures[$name]}x: $name"
done

[ "$green" -eq "$runs" ]
