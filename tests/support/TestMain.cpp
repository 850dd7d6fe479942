#include "platform/UserFolders.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// The X test program compiles this file itself with QS_X11_TEST_PROGRAM=1.
#ifndef QS_X11_TEST_PROGRAM
 #define QS_X11_TEST_PROGRAM 0
#endif
#include <juce_events/juce_events.h>

#include <cstdlib>

// The build gives this file the prefix of its tests' segments (tests/CMakeLists.txt).
#ifndef QS_TEST_SEGMENT_PREFIX
 #error "QS_TEST_SEGMENT_PREFIX must be defined"
#endif

namespace
{

/** JUCE logs a failed jassert through the current logger (JUCE_LOG_ASSERTIONS): make it a test failure. */
class AssertionsFailTests final : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());

        if (message.contains ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};

/** Points the per-user settings and documents folders of this process at empty folders of its own,
    deleted at the end. CTest runs many processes of one executable at once: with shared folders, one
    test would find the settings file or the presets that another is writing. */
class ScopedScratchFolders
{
public:
    ScopedScratchFolders()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("qs-dialwise-test-" + juce::Uuid().toString()))
    {
        point (qs::platform::configFolderVariable, root.getChildFile ("config"));
        point (qs::platform::documentsFolderVariable, root.getChildFile ("documents"));

        // Every plug-in instance a test makes maps the shared segment: each test process gets a
        // segment of its own, unless the one who started it chose one. Under the build's prefix,
        // the test run's fixture removes it should the process die with it.
        const auto segment = "Local\\" QS_TEST_SEGMENT_PREFIX + juce::Uuid().toString();
        ::setenv ("QS_DIALWISE_SHM_NAME", segment.toRawUTF8(), 0);
    }

    ~ScopedScratchFolders() { root.deleteRecursively(); }

private:
    static void point (const char* variable, const juce::File& folder)
    {
        folder.createDirectory();
        ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
    }

    const juce::File root;
};

} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    qs::test::selectDisplayBeforeJuceStarts (QS_X11_TEST_PROGRAM != 0);

    const ScopedScratchFolders folders;
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    AssertionsFailTests logger;
    juce::Logger::setCurrentLogger (&logger);

    const auto result = RUN_ALL_TESTS();

    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
