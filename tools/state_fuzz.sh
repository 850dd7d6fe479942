#!/usr/bin/env bash
# Fuzzes the main plug-in's reading of state blocks and preset files (the harness of
# tests/Dialwise/StateInputHarness.h) with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer. The processor needs JUCE, so this builds the project's own CMake
# targets with clang in a build folder of its own (the first build takes minutes, later ones are
# served by ccache), and only the fuzz target.
#   tools/state_fuzz.sh [number of inputs, default 10000]   (QS_JOBS=n limits the build's jobs)
# Needs clang-14 and libfuzzer-14-dev.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-10000}"
out="$here/build-fuzz-state"

cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DQS_SANITIZE=fuzzer -DQS_CHECKED=OFF -DQS_BUILD_PLUGINS=OFF -DQS_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$out" -j "${QS_JOBS:-$(nproc)}" --target dialwise_state_fuzzer

# A fixed seed keeps runs comparable; the corpus lives only for this run.
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
log="$out/dialwise_state_fuzzer.log"
status=0
"$out/tests/dialwise_state_fuzzer" -runs="$runs" -seed=1 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$out/" "$corpus" >"$log" 2>&1 || status=$?

grep -E "^stat::(number_of_executed_units|average_exec_per_sec)" "$log" || true
if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    exit "$status"
fi
