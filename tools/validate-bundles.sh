#!/usr/bin/env bash
# Runs Steinberg's VST3 validator over both plug-ins' built bundles, many times each, and counts the
# runs that crashed or reported a failed test. The validator lives beside the project, not in it
# (../shared/tools/vst3-validator from the checkout); the bundles come from a build folder.
#   tools/validate-bundles.sh [runs] [build folder]     (defaults: 300, build-release)
# Exits non-zero when any run crashed or failed; a failing run's output is kept in the build folder.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-300}"
build="$here/${2:-build-release}"
validator="$here/../shared/tools/vst3-validator"

if [ ! -x "$validator" ]; then
    echo "No validator at $validator" >&2
    exit 2
fi

# The plug-ins map a segment of their own, never a running plug-in's. Once every run has ended nothing
# maps it any more: what a run that crashed left is removed.
segment="Quillstrand_Validate_$$"
export QS_DIALWISE_SHM_NAME="$segment"
trap 'rm -f /dev/shm/*"$segment"*' EXIT

status=0
for target in Dialwise DialwiseNode; do
    for bundle in "$build/$target/${target}_artefacts/Release/VST3/"*.vst3; do
        [ -d "$bundle" ] || { echo "No bundle of $target in $build" >&2; exit 2; }
        log="$build/validator-$target.log"
        crashed=0
        failed=0
        for ((run = 1; run <= runs; ++run)); do
            code=0
            "$validator" "$bundle" >"$log.run" 2>&1 || code=$?
            if [ "$code" -gt 128 ]; then
                crashed=$((crashed + 1))
                cp "$log.run" "$log.crash-$run"
            elif [ "$code" -ne 0 ] || ! grep -q "tests passed, 0 tests failed" "$log.run"; then
                failed=$((failed + 1))
                cp "$log.run" "$log.failure-$run"
            fi
        done
        rm -f "$log.run"
        echo "$(basename "$bundle"): $runs runs, $crashed crashed, $failed failed"
        [ "$crashed" -eq 0 ] && [ "$failed" -eq 0 ] || status=1
    done
done
exit "$status"
