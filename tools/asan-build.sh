# The AddressSanitizer build folder that the asan stage of tools/dialwise.sh and tools/state_fuzz.sh
# share (sourced by both): clang with ASan and UBSan, and libFuzzer's coverage hooks on the project's
# own code, so that one build serves the sanitized unit tests and the state fuzzer.
#   configure_asan_build ROOT   configures ROOT/build-asan and prints its path
configure_asan_build() {
    local root="$1"
    cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DQS_SANITIZE=address -DQS_BUILD_PLUGINS=OFF -DQS_BUILD_BENCHMARKS=OFF >/dev/null
    echo "$root/build-asan"
}
