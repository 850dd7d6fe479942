#!/usr/bin/env bash
# Set-up commands of QS Dialwise on Debian 12.
#   tools/dialwise.sh run               install packages, build both plug-ins (Release), install the VST3
#                                       bundles into ~/.vst3 and start the main plug-in's standalone application
#   tools/dialwise.sh test [stage...]   install packages, build and run every test stage below, or only the
#                                       stages named (e.g. `tools/dialwise.sh test release tsan`)
# Works as root and as a user with sudo (only apt-get runs through sudo).
#
# Test stages, in the order `test` runs them. Every test runs in the release stage; the others run a
# part of them again under a sanitizer, or do what a release build cannot:
#   release   plug-ins, unit tests, hosted tests (the built VST3 bundles in JUCE's VST3 host) and
#             benchmarks; every test, with JUCE assertions and the leak detector on
#   bench     the benchmarks once, briefly, so that they cannot rot; they measure, they do not judge
#   asan      the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, but for the numeric
#             tests of the metering engines (no threads, no outside input)
#   tsan      the tests named *Threaded under ThreadSanitizer
# The sanitizer builds compile only the sources of the tests they run, at -O1, and run each test
# executable in a few processes (tests/CMakeLists.txt).
# Stages still to come go between tsan and the end of the list, each in a build folder of its own:
#   fuzz      libFuzzer (clang-14) over what reads the shared-memory segment, at least 10^5 inputs
#   gui       editor tests in real windows under Xvfb with a window manager (twm)
#   gallery   the gallery program renders every screen and widget into pictures
# Keep `.ci/run` (all stages, cold, no compiler cache) under 45 minutes on two cores.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

packages=(
    juce-modules-source build-essential cmake ninja-build pkg-config ccache
    libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev libudev-dev
    fonts-dejavu-core fontconfig-config
)

all_stages=(release bench asan tsan)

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

configure() { # folder, extra cmake arguments...
    local folder="$1"; shift
    cmake -S "$here" -B "$here/$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

run_plugins() {
    install_packages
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

#==============================================================================
stage_release() {
    configure build
    cmake --build "$here/build" -j "$jobs"
    ctest --test-dir "$here/build" -j "$jobs" --output-on-failure --timeout 600
}

stage_bench() {
    if [ ! -x "$here/build/bench/qs_benchmarks" ]; then
        configure build
        cmake --build "$here/build" -j "$jobs" --target qs_benchmarks
    fi
    "$here/build/bench/qs_benchmarks" --benchmark_min_time=0.01 >/dev/null
    echo "Benchmarks ran."
}

stage_asan() {
    configure build-asan -DQS_SANITIZE=address -DQS_BUILD_PLUGINS=OFF -DQS_BUILD_BENCHMARKS=OFF
    cmake --build "$here/build-asan" -j "$jobs" --target qs_unit_tests
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$here/build-asan" -j "$jobs" --output-on-failure --timeout 900
}

stage_tsan() {
    configure build-tsan -DQS_SANITIZE=thread -DQS_BUILD_PLUGINS=OFF -DQS_BUILD_BENCHMARKS=OFF
    cmake --build "$here/build-tsan" -j "$jobs" --target qs_unit_tests
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir "$here/build-tsan" -j "$jobs" --output-on-failure --timeout 900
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
