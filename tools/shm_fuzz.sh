#!/usr/bin/env bash
# Fuzzes the code that reads the shared segment (slots, entries, records, texts, times, request and
# payload decoders) with clang's libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer.
# It compiles only that code, no JUCE, so a run of 10^5 inputs takes seconds.
#   tools/shm_fuzz.sh [number of inputs, default 100000]
# Needs clang-14 and libfuzzer-14-dev.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-100000}"
out="$here/build-fuzz"
mkdir -p "$out"

clang++-14 -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$here" \
    "$here/tests/fuzz/ShmSegmentFuzzer.cpp" \
    "$here/tests/support/ShmMalformedHarness.cpp" \
    "$here/shared/link/ShmSegmentAccess.cpp" \
    "$here/shared/link/ShmTime.cpp" \
    "$here/shared/link/ShmText.cpp" \
    "$here/shared/link/ShmConfigCodec.cpp" \
    "$here/shared/link/ShmPayloadCodec.cpp" \
    "$here/shared/link/ShmUserRequests.cpp" \
    "$here/shared/link/ShmRequestAcks.cpp" \
    "$here/shared/link/ShmShownKinds.cpp" \
    -o "$out/shm_segment_fuzzer"

# A fixed seed keeps runs comparable; the corpus lives only for this run.
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
log="$out/shm_segment_fuzzer.log"
status=0
"$out/shm_segment_fuzzer" -runs="$runs" -seed=1 -max_len=4096 -print_final_stats=1 -artifact_prefix="$out/" "$corpus" >"$log" 2>&1 || status=$?

grep -E "^stat::(number_of_executed_units|average_exec_per_sec)" "$log" || true
if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    exit "$status"
fi
