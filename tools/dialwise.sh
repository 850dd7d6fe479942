#!/usr/bin/env bash
# Set-up commands of QS Dialwise on Debian 12.
#   tools/dialwise.sh run    install packages and the hardware unit's udev rule, build both plug-ins
#                            (Release), install the VST3 bundles into ~/.vst3 and start the main
#                            plug-in's standalone application
#   tools/dialwise.sh test   install packages, build everything and run every test
# Works as root and as a user with sudo (only apt-get and the udev rule's installation run through sudo).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

packages=(
    juce-modules-source build-essential cmake ninja-build pkg-config ccache
    libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev libudev-dev
    fonts-dejavu-core fontconfig-config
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

}

case "${1:-}" in
    run) run_plugins ;;
    test) run_tests ;;
    *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac
