#!/usr/bin/env bash
# Runs the whole test suite of a finished build many times in a row, with busy loops on every core
# beside it, to show that no test depends on timing or on what else runs.
#
#   tools/stress-tests.sh [runs] [stage | build folder] [busy loops per core]
#                                   (defaults: 20 runs of the release stage, 1 busy loop per core)
#
# A stage is one of the test stages of tools/dialwise.sh whose build it left behind: release (./build),
# asan (./build-asan) or tsan (./build-tsan), run with the sanitizer options that stage uses. A build
# folder is run as it is, without options. Every run is `ctest -j$(nproc)` over the whole suite. The
# log of each failing run is kept in <build folder>/stress-logs/; the summary names every test that
# failed and how often. The X tests run on an Xvfb of the script's own, unless QS_TEST_DISPLAY names a
# display for them.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-20}"
target="${2:-release}"
load="${3:-1}"
jobs="$(nproc)"

if ! [[ "$runs" =~ ^[1-9][0-9]*$ && "$load" =~ ^[0-9]+$ ]]; then
    echo "usage: $0 [runs] [stage | build folder] [busy loops per core]" >&2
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
# A stop ends the running ctest and its test processes at once too: ctest runs in a process group
# of its own, in the background, since bash runs a trap only once the foreground command is done
# and ctest leaves its tests running when it is ended.
ctest_pid=""
stop_all() {
    if [ -n "$ctest_pid" ]; then
        kill -- "-$ctest_pid" 2>/dev/null
        wait "$ctest_pid" 2>/dev/null
    fi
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

echo "Stress: $runs runs of ctest -j$jobs in $build beside $((jobs * load)) busy loops."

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

stop_hogs

echo "Stress: $green of $runs runs passed."
for name in "${!failures[@]}"; do
    echo "    failed ${failures[$name]}x: $name"
done

[ "$green" -eq "$runs" ]
