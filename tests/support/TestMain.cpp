#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// The X test program compiles this file itself with QS_X11_TEST_PROGRAM=1.
#ifndef QS_X11_TEST_PROGRAM
 #define QS_X11_TEST_PROGRAM 0
#endif
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <vector>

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

/** The per-user folders (settings, documents) that the plug-ins read from the environment, each
    moved into a folder of this process's own below where the environment pointed (or below the
    temporary folder), so that test processes running side by side never share a settings file or
    a preset. Removed again when the process ends. */
class OwnUserFolders
{
public:
    OwnUserFolders()
    {
        const auto run = "run-" + juce::Uuid().toDashedString();

        for (const auto* variable : { "QS_DIALWISE_CONFIG_DIR", "QS_DIALWISE_DOCUMENTS_DIR" })
        {
            const auto* given = std::getenv (variable);
            const auto base = given != nullptr && juce::File::isAbsolutePath (given)
                                  ? juce::File (given)
                                  : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qs-dialwise-tests");
            const auto folder = base.getChildFile (run).getChildFile (variable);

            folder.createDirectory();
            ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
            folders.push_back (base.getChildFile (run));
        }
    }

    ~OwnUserFolders()
    {
        for (const auto& folder : folders)
            folder.deleteRecursively();
    }

private:
    std::vector<juce::File> folders;
};

} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    qs::test::selectDisplayBeforeJuceStarts (QS_X11_TEST_PROGRAM != 0);

    const OwnUserFolders userFolders;
    int result = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        AssertionsFailTests logger;
        juce::Logger::setCurrentLogger (&logger);

        result = RUN_ALL_TESTS();

        juce::Logger::setCurrentLogger (nullptr);
    }

    return result;
}
