#!/usr/bin/env bash
# Set-up commands of QS Dialwise on Debian 12.
#   tools/dialwise.sh run               install packages and the hardware unit's udev rule, build both
#                                       plug-ins (Release), install the VST3 bundles into ~/.vst3 and start
#                                       the main plug-in's standalone application
#   tools/dialwise.sh test [stage...]   install packages, build and run every test stage below, or only the
#                                       stages named (e.g. `tools/dialwise.sh test release tsan`)
# Works as root and as a user with sudo (only apt-get and the udev rule's installation run through sudo).
#
# Test stages, in the order `test` runs them. Every test runs in the release stage; the others run a
# part of them again under a sanitizer, or do what a release build cannot:
#   release   plug-ins, unit tests, hosted tests (the built VST3 bundles in JUCE's VST3 host), the X
#             tests (real windows on Xvfb with twm), the gallery (build/gallery/*.png) and benchmarks;
#             every test, with JUCE assertions and the leak detector on
#   bench     the benchmarks once, briefly, so that they cannot rot; they measure, they do not judge
#   asan      the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (clang), but for the
#             numeric tests of the metering engines (no threads, no outside input); the same build
#             holds the state fuzzer that the fuzz stage runs
#   tsan      the tests named *Threaded under ThreadSanitizer
#   fuzz      libFuzzer (clang-14) over what reads the shared-memory segment (10^5 inputs) and over the
#             main plug-in's reading of state blocks and preset files (10^4 inputs)
# The sanitizer builds compile only the sources of the tests they run, at -O1, and run each test
# executable in a few processes (tests/CMakeLists.txt).
# Keep `.ci/run` (all stages, cold, no compiler cache) under 45 minutes on two cores.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

packages=(
    juce-modules-source build-essential cmake ninja-build pkg-config ccache
    libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev libudev-dev libfftw3-dev
    fonts-dejavu-core fontconfig-config
    clang-14 libfuzzer-14-dev
    fonts-lato xvfb twm xfonts-base x11-utils xdotool imagemagick
)

all_stages=(release bench asan tsan fuzz)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# The unit's hidraw node is readable by root only unless a udev rule grants the user access.
install_udev_rule() {
    local rule="$here/tools/udev/70-qs-dialwise.rules"
    local target="/etc/udev/rules.d/70-qs-dialwise.rules"
    cmp -s "$rule" "$target" 2>/dev/null && return 0
    as_root install -D -m 0644 "$rule" "$target"
    echo "Installed $target"
    # Without a running udev (a container) the rule applies once udev starts.
    { as_root udevadm control --reload-rules && as_root udevadm trigger --subsystem-match=hidraw; } 2>/dev/null || true
}

configure() { # folder, extra cmake arguments...
    local folder="$1"; shift
    cmake -S "$here" -B "$here/$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

run_plugins() {
    install_packages
    install_udev_rule
    configure build-release -DQS_BUILD_TESTS=OFF -DQS_BUILD_BENCHMARKS=OFF -DQS_CHECKED=OFF
    cmake --build "$here/build-release" -j "$jobs" --target Dialwise_All DialwiseNode_All

    mkdir -p "$HOME/.vst3"
    for bundle in "$here"/build-release/Dialwise/Dialwise_artefacts/Release/VST3/*.vst3 \
                  "$here"/build-release/DialwiseNode/DialwiseNode_artefacts/Release/VST3/*.vst3; do
        rm -rf "$HOME/.vst3/$(basename "$bundle")"
        cp -R "$bundle" "$HOME/.vst3/"
        echo "Installed $HOME/.vst3/$(basename "$bundle")"
    done

    local app="$here/build-release/Dialwise/Dialwise_artefacts/Release/Standalone/QS Dialwise"
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "No display: not starting the standalone application. On a desktop, run: \"$app\""
        return 0
    fi
    exec "$app"
}

# The X tests' display (tools/test-display.sh), stopped when this script exits.
# shellcheck source=tools/test-display.sh
source "$here/tools/test-display.sh"
trap stop_test_display EXIT

#==============================================================================
stage_release() {
    start_test_display
    configure build
    cmake --build "$here/build" -j "$jobs"
    ctest --test-dir "$here/build" -j "$jobs" --output-on-failure --timeout 600
}

stage_bench() {
    if [ ! -x "$here/build/bench/qs_benchmarks" ] || [ ! -x "$here/build/tests/qs_shm_test_helper" ]; then
        configure build
        cmake --build "$here/build" -j "$jobs" --target qs_benchmarks qs_shm_test_helper
    fi
    # The plug-in instances it builds map a segment of their own, never a running plug-in's; the sweep
    # removes it also after a benchmark that stopped on a fault.
    local segment="Quillstrand_Bench_$$" status=0
    QS_DIALWISE_SHM_NAME="$segment" "$here/build/bench/qs_benchmarks" --benchmark_min_time=0.01 >/dev/null || status=$?
    "$here/build/tests/qs_shm_test_helper" sweep "$segment" >/dev/null
    [ "$status" -eq 0 ] || return "$status"
    echo "Benchmarks ran."
}

stage_asan() {
    # shellcheck source=tools/asan-build.sh
    source "$here/tools/asan-build.sh"
    local out
    out="$(configure_asan_build "$here")"
    cmake --build "$out" -j "$jobs" --target qs_unit_tests dialwise_state_fuzzer
    start_test_display
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$out" -j "$jobs" --output-on-failure --timeout 900
}

stage_tsan() {
    configure build-tsan -DQS_SANITIZE=thread -DQS_BUILD_PLUGINS=OFF -DQS_BUILD_BENCHMARKS=OFF
    cmake --build "$here/build-tsan" -j "$jobs" --target qs_unit_tests
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir "$here/build-tsan" -j "$jobs" --output-on-failure --timeout 900
}

# The segment's reading code and the main plug-in's state and preset reading under libFuzzer, for a
# bounded number of inputs each (tools/shm_fuzz.sh, tools/state_fuzz.sh).
stage_fuzz() {
    "$here/tools/shm_fuzz.sh" 100000
    echo "Segment fuzzing ran."
    "$here/tools/state_fuzz.sh" 10000
    echo "State fuzzing ran."
}

run_tests() {
    local stages=("$@")
    [ "${#stages[@]}" -gt 0 ] || stages=("${all_stages[@]}")

    for stage in "${stages[@]}"; do
        if ! declare -F "stage_$stage" >/dev/null; then
            echo "unknown stage '$stage'; stages: ${all_stages[*]}" >&2
            exit 2
        fi
    done

    install_packages

    local start
    for stage in "${stages[@]}"; do
        echo "== $stage"
        start=$SECONDS
        "stage_$stage"
        echo "== $stage passed in $((SECONDS - start)) s"
    done
}

case "${1:-}" in
    run) run_plugins ;;
    test) shift; run_tests "$@" ;;
    *) echo "usage: $0 run | test [${all_stages[*]}]" >&2; exit 2 ;;
esac
