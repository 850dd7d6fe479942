# JUCE modules compiled once into static libraries that the plug-ins, the tests and the benchmarks
# share. The hosting copy adds VST3 hosting; it cannot live beside a VST3 client wrapper, which
# brings its own copy of the VST3 SDK sources.

set(QS_JUCE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_basics
    juce::juce_audio_processors
    juce::juce_dsp)

# The standalone wrapper needs the device and format modules; builds without plug-ins (the sanitizer
# builds of the unit tests) leave them out.
if(QS_BUILD_PLUGINS)
    list(APPEND QS_JUCE_MODULES juce::juce_audio_devices juce::juce_audio_formats juce::juce_audio_utils)
endif()

# JUCE's recommended flags are its optimisation (-O3); sanitizer builds keep their own -O1.
if(QS_SANITIZE STREQUAL "")
    set(QS_JUCE_CONFIG_FLAGS juce::juce_recommended_config_flags)
endif()

function(qs_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${QS_JUCE_MODULES}
        PUBLIC ${QS_JUCE_CONFIG_FLAGS})
    # JUCE's own sources are not ours to keep warning-free.
    target_compile_options(${name} PRIVATE -w)
    # Fuzzers steer by the coverage of our code; JUCE keeps only the sanitizers' checks.
    if(QS_FUZZ_INSTRUMENTED)
        target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
    target_compile_definitions(${name} PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        $<$<BOOL:${QS_CHECKED}>:JUCE_LOG_ASSERTIONS=1>
        $<$<BOOL:${QS_CHECKED}>:JUCE_CHECK_MEMORY_LEAKS=1>
        ${ARG_DEFINITIONS})
    # Re-export what the modules need so that users of the library see the same configuration.
    target_compile_definitions(${name} INTERFACE
        $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} INTERFACE
        $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_link_libraries(${name} INTERFACE
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        ${QS_JUCE_AUDIO_FORMAT_LIBS})
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# Debian's JUCE links the system codecs: they must come after the JUCE library on the link line.
pkg_check_modules(QS_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
set(QS_JUCE_AUDIO_FORMAT_LIBS PkgConfig::QS_CODECS)

# FFTW behind JUCE's FFT (the spectrum meter's transforms), linked statically from Debian's PIC
# archive, so that a bundle needs no FFTW package on the machine it runs on; its symbols stay inside
# each binary, so two bundles in one host never share them.
option(QS_FFTW "Put FFTW behind JUCE's FFT (static, from libfftw3-dev)" ON)

if(QS_FFTW)
    find_library(QS_FFTW3F_STATIC NAMES libfftw3f.a REQUIRED)
    qs_add_juce_library(qs_juce DEFINITIONS JUCE_DSP_USE_STATIC_FFTW=1)
    target_link_libraries(qs_juce PUBLIC ${QS_FFTW3F_STATIC} -Wl,--exclude-libs,libfftw3f.a)
else()
    qs_add_juce_library(qs_juce)
endif()

# A sanitizer build leaves JUCE's drawing and windowing modules, and the file formats that juce_dsp
# brings along, uninstrumented: the sanitizers are there for our code, which stays instrumented, and
# these modules are half the cost of compiling JUCE with a sanitizer. The modules that our threads
# and our parsing go through (core, events, data structures, audio basics, DSP, processors) stay
# instrumented, so that ThreadSanitizer sees every hand-off.
if(NOT QS_SANITIZE STREQUAL "")
    foreach(module juce_graphics juce_gui_basics juce_gui_extra juce_audio_formats)
        set_source_files_properties(${JUCE_MODULES_DIR}/${module}/${module}.cpp
            TARGET_DIRECTORY qs_juce
            PROPERTIES COMPILE_OPTIONS -fno-sanitize=all)
    endforeach()
endif()

# Only the hosted tests use it, and they run only beside plug-ins built without sanitizers.
if(QS_BUILD_TESTS AND QS_BUILD_PLUGINS AND QS_SANITIZE STREQUAL "")
    qs_add_juce_library(qs_juce_host DEFINITIONS JUCE_PLUGINHOST_VST3=1)
endif()

# Unity batches: each of our targets compiles its sources in batches, one translation unit per batch,
# so that JUCE's headers (about two thirds of a source's compile time) are parsed once per batch instead
# of once per source. A batch takes the target's sources in order, so adding a file moves the files
# after it into other batches. A clash between two files of one batch looks like "redefinition of
# 'x'", "conflicting declaration" or "reference to 'x' is ambiguous", from file-local helpers of the
# same name (anonymous namespaces, statics, `using` declarations, macros). Mend it by giving the
# helpers names of their own file, or by moving a helper that is the same everywhere into a shared
# header (tests/support); a source that truly cannot share a batch gets the source property
# SKIP_UNITY_BUILD_INCLUSION with a one-line comment saying why. Build with -DQS_UNITY_BUILD=OFF to
# see a fault in one source on its own. The sanitizer builds compile other subsets of the tests, so
# their batches hold other neighbours: a test's file-local names must differ from those of every test
# of its executable, not only from those of its release batch.
option(QS_UNITY_BUILD "Compile the sources of our own targets in unity batches" ON)
set(QS_UNITY_BATCH_SIZE 12 CACHE STRING "Sources in one unity batch")

# Our own targets: C++20, warnings as errors, hidden symbols, unity batches.
function(qs_configure_target name)
    target_link_libraries(${name} PRIVATE qs_warnings)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    set_target_properties(${name} PROPERTIES
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        UNITY_BUILD ${QS_UNITY_BUILD}
        UNITY_BUILD_BATCH_SIZE ${QS_UNITY_BATCH_SIZE})
    # g++ takes every source of a batch for a header, and a test fixture in an anonymous namespace for
    # a header's type that its tests' classes derive from.
    if(QS_UNITY_BUILD)
        target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
endfunction()

# One deliverable: its code in a plain library `core` (so that tests can create the processor
# directly) and the JUCE plug-in target, which only adds the entry point and the format wrappers.
function(qs_add_product target)
    cmake_parse_arguments(ARG "" "CORE;ENTRY;PRODUCT_NAME;DESCRIPTION;PLUGIN_CODE" "" ${ARGN})

    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_ENTRY})

    add_library(${ARG_CORE} STATIC ${sources})
    qs_configure_target(${ARG_CORE})
    target_link_libraries(${ARG_CORE} PUBLIC qs_shared)

    if(NOT QS_BUILD_PLUGINS)
        return()
    endif()

    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_PRODUCT_NAME}"
        DESCRIPTION "${ARG_DESCRIPTION}"
        COMPANY_NAME "Quillstrand"
        PLUGIN_MANUFACTURER_CODE QLSD
        PLUGIN_CODE ${ARG_PLUGIN_CODE}
        VERSION ${PROJECT_VERSION}
        FORMATS VST3 Standalone
        VST3_CATEGORIES Fx Analyzer Mastering Tools
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT TRUE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        COPY_PLUGIN_AFTER_BUILD FALSE)

    target_sources(${target} PRIVATE ${ARG_ENTRY})
    qs_configure_target(${target})
    # JUCE's plug-in wrappers are JUCE's sources, each compiled on its own.
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    target_link_libraries(${target} PUBLIC ${ARG_CORE})

    # The standalone program runs JUCE's window and plug-in holder under an application of ours,
    # which prepares the wrapper's settings first. JUCE's wrapper source then brings only its main
    # function; our source alone gets our warnings.
    set(app ${CMAKE_SOURCE_DIR}/framework/standalone/QsStandaloneApp.cpp)
    target_sources(${target}_Standalone PRIVATE ${app})
    target_compile_definitions(${target}_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
    set_source_files_properties(${app} PROPERTIES COMPILE_OPTIONS "$<TARGET_PROPERTY:qs_warnings,INTERFACE_COMPILE_OPTIONS>")
endfunction()
