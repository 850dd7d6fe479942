#!/usr/bin/env bash
# Set-up commands of QS Dialwise on Debian 12.
#   tools/dialwise.sh run    install packages, build both plug-ins (Release), install the VST3 bundles
#                            into ~/.vst3 and start the main plug-in's standalone application
#   tools/dialwise.sh test   install packages, build everything and run every test
# Works as root and as a user with sudo (only apt-get runs through sudo).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

packages=(
    juce-modules-source build-essential cmake ninja-build pkg-config ccache
    libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev libudev-dev
    fonts-dejavu-core fontconfig-config
    clang-14 libfuzzer-14-dev
)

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

# The segment's reading code under libFuzzer for a bounded number of inputs (tools/shm_fuzz.sh).
run_shm_fuzz() {
    "$here/tools/shm_fuzz.sh" 100000
    echo "Segment fuzzing ran."
}

# The main plug-in's reading of state blocks and preset files under libFuzzer (tools/state_fuzz.sh).
run_state_fuzz() {
    "$here/tools/state_fuzz.sh" 10000
    echo "State fuzzing ran."
}

run_tests() {
    install_packages

    # Plug-ins, hosted tests, unit tests and benchmarks, with JUCE assertions and the leak detector on.
    configure build
    cmake --build "$here/build" -j "$jobs"
    ctest --test-dir "$here/build" -j "$jobs" --output-on-failure --timeout 600

    # Benchmarks run once, briefly, so that they cannot rot; they measure, they do not judge.
    if [ -x "$here/build/bench/qs_benchmarks" ]; then
        "$here/build/bench/qs_benchmarks" --benchmark_min_time=0.01 >/dev/null
        echo "Benchmarks ran."
    fi

    # Every unit test again under AddressSanitizer and UndefinedBehaviorSanitizer.
    configure build-asan -DQS_SANITIZE=address -DQS_BUILD_PLUGINS=OFF -DQS_BUILD_BENCHMARKS=OFF
    cmake --build "$here/build-asan" -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$here/build-asan" -j "$jobs" --output-on-failure --timeout 900

    # The threaded tests under ThreadSanitizer.
    configure build-tsan -DQS_SANITIZE=thread -DQS_BUILD_PLUGINS=OFF -DQS_BUILD_BENCHMARKS=OFF
    cmake --build "$here/build-tsan" -j "$jobs"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ctest --test-dir "$here/build-tsan" -j "$jobs" -R Threaded --output-on-failure --timeout 900

    run_shm_fuzz
    run_state_fuzz

}

case "${1:-}" in
    run) run_plugins ;;
    test) run_tests ;;
    *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac
