#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// The X test program compiles this file itself with QS_X11_TEST_PROGRAM=1.
#ifndef QS_X11_TEST_PROGRAM
 #define QS_X11_TEST_PROGRAM 0
#endif
#include <juce_events/juce_events.h>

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

} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    qs::test::selectDisplayBeforeJuceStarts (QS_X11_TEST_PROGRAM != 0);

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    AssertionsFailTests logger;
    juce::Logger::setCurrentLogger (&logger);

    const auto result = RUN_ALL_TESTS();

    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
