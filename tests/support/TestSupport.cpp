#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace juce
{
// JUCE's dispatch of the messages queued now, without waiting when there are none (the message loop's
// own step; not declared in JUCE's headers).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace qs::test
{

bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
{
    auto* const mm = juce::MessageManager::getInstance();
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return condition();

        mm->runDispatchLoopUntil (1);
    }

    return true;
}

bool waitForCondition (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return condition();

        juce::Thread::sleep (5);
    }

    return true;
}

void pumpPendingMessages()
{
    // Two rounds of whatever is queued (the second takes what the first posted). JUCE's own zero-length
    // dispatch loop sleeps a millisecond whenever nothing is queued, which makes a stepped test wait on
    // the wall clock for nothing and lets real timers fire in between.
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    juce::dispatchNextMessageOnSystemQueue (true);
    juce::dispatchNextMessageOnSystemQueue (true);
}

namespace
{
bool usesTestDisplay = false;
} // namespace

void selectDisplayBeforeJuceStarts (bool isX11TestProgram)
{
    const auto* display = std::getenv ("QS_TEST_DISPLAY");
    usesTestDisplay = isX11TestProgram && display != nullptr && *display != 0;

    // "none" is a name Xlib refuses at once, without trying a server.
    setenv ("DISPLAY", usesTestDisplay ? display : "none", 1);
}

bool hasTestDisplay()
{
    return usesTestDisplay && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

const char* noTestDisplayMessage()
{
    return "needs an X server: run it through tools/dialwise.sh test, which starts Xvfb and twm and sets "
           "QS_TEST_DISPLAY (by hand: QS_TEST_DISPLAY=:N with a window manager running on :N)";
}

} // namespace qs::test
