# Compiler cache, sanitizers and the warning set of the project's own code.

find_program(QS_CCACHE ccache)
if(QS_CCACHE)
    # juce_Time.cpp uses __DATE__/__TIME__; without this sloppiness ccache never hits.
    # NOHASHDIR lets several build folders share one cache.
    set(_qs_launcher ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
        CCACHE_NOHASHDIR=1 CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${QS_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${_qs_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_qs_launcher})
endif()

# A clang build under AddressSanitizer also carries libFuzzer's coverage hooks, so that the one build
# serves both the sanitized unit tests and the fuzz targets (tools/state_fuzz.sh): the tests link the
# sanitizer runtime's idle versions of the hooks, and only the fuzz targets link the fuzzer itself.
set(QS_FUZZ_INSTRUMENTED OFF)
if(QS_SANITIZE STREQUAL "address" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(QS_FUZZ_INSTRUMENTED ON)
    string(APPEND CMAKE_CXX_FLAGS " -fsanitize=fuzzer-no-link")
    string(APPEND CMAKE_C_FLAGS " -fsanitize=fuzzer-no-link")
endif()

if(QS_SANITIZE STREQUAL "address")
    string(APPEND CMAKE_CXX_FLAGS " -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined")
    string(APPEND CMAKE_C_FLAGS " -fsanitize=address,undefined -fno-omit-frame-pointer")
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -fsanitize=address,undefined")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -fsanitize=address,undefined")
    string(APPEND CMAKE_MODULE_LINKER_FLAGS " -fsanitize=address,undefined")
elseif(QS_SANITIZE STREQUAL "thread")
    string(APPEND CMAKE_CXX_FLAGS " -fsanitize=thread -fno-omit-frame-pointer")
    string(APPEND CMAKE_C_FLAGS " -fsanitize=thread -fno-omit-frame-pointer")
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -fsanitize=thread")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -fsanitize=thread")
    string(APPEND CMAKE_MODULE_LINKER_FLAGS " -fsanitize=thread")
elseif(NOT QS_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QS_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Sanitizer builds look for faults, not speed: -O1 is what the sanitizers are made for and compiles in
# a fraction of the time of -O3, which keeps the sanitizer stages of CI affordable. (The JUCE library
# then does without JUCE's recommended -O3, see QsJuce.cmake.)
if(NOT QS_SANITIZE STREQUAL "")
    set(CMAKE_CXX_FLAGS_RELEASE "-O1 -DNDEBUG")
    set(CMAKE_C_FLAGS_RELEASE "-O1 -DNDEBUG")
endif()

# Warnings are errors for our own targets only: putting -Werror into CMAKE_CXX_FLAGS breaks JUCE's
# own configure-time checks.
add_library(qs_warnings INTERFACE)
target_compile_options(qs_warnings INTERFACE
    -Wall -Wextra -Werror
    # g++ 12 reports false dangling pointers inside juce_ListenerList.h at -O3 (clang, used for
    # the fuzz targets, knows no such warning).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
