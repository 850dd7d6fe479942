#!/usr/bin/env bash
# Fuzzes the main plug-in's reading of state blocks and preset files (the harness of
# tests/Dialwise/StateInputHarness.h) with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer. The processor needs JUCE, so this builds the fuzz target in the
# project's clang ASan build folder, the one the asan stage of tools/dialwise.sh builds (after that
# stage, only the fuzz target's own sources are left to compile; on its own the first build takes
# minutes).
#   tools/state_fuzz.sh [number of inputs, default 10000]   (QS_JOBS=n limits the build's jobs)
# Needs clang-14 and libfuzzer-14-dev.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-10000}"
# shellcheck source=tools/asan-build.sh
source "$here/tools/asan-build.sh"
out="$(configure_asan_build "$here")"
cmake --build "$out" -j "${QS_JOBS:-$(nproc)}" --target dialwise_state_fuzzer qs_shm_test_helper

# The processor it builds maps a segment of its own, never the one of plug-ins running on the machine;
# a fuzzer that stops on a fault cannot remove it, so it is swept here whatever the outcome.
segment="Quillstrand_StateFuzz_$$"
# A fixed seed keeps runs comparable; the corpus lives only for this run and starts from the inputs
# kept in tests/fuzz/state-corpus (ones that once found a fault among them).
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"; "$out/tests/qs_shm_test_helper" sweep "$segment" >/dev/null' EXIT
cp "$here/tests/fuzz/state-corpus/"* "$corpus/"
log="$out/dialwise_state_fuzzer.log"
status=0
QS_DIALWISE_SHM_NAME="$segment" "$out/tests/dialwise_state_fuzzer" -runs="$runs" -seed=1 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$out/" "$corpus" >"$log" 2>&1 || status=$?

grep -E "^stat::(number_of_executed_units|average_exec_per_sec)" "$log" || true
# JUCE's assertions only print: one that the inputs set off fails the run, as it fails a unit test.
if [ "$status" -eq 0 ] && grep -q "JUCE Assertion failure" "$log"; then
    grep -m 5 "JUCE Assertion failure" "$log"
    status=1
fi
if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    exit "$status"
fi
