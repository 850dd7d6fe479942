#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string_view>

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

void pumpPendingMessages()
{
    // A zero-length dispatch returns after the messages that were queued when it started.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

namespace
{
bool isX11TestRun()
{
    const auto* marker = std::getenv ("QS_X11_TEST");
    const auto* display = std::getenv ("QS_TEST_DISPLAY");
    return marker != nullptr && std::string_view (marker) == "1" && display != nullptr && *display != 0;
}
} // namespace

void selectDisplayBeforeJuceStarts()
{
    // A name Xlib refuses at once, without trying a server.
    setenv ("DISPLAY", isX11TestRun() ? std::getenv ("QS_TEST_DISPLAY") : "none", 1);
}

bool hasTestDisplay()
{
    return isX11TestRun() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

const char* noTestDisplayMessage()
{
    return "needs an X server: run it through tools/dialwise.sh test, which starts Xvfb and twm and sets "
           "QS_TEST_DISPLAY (by hand: QS_X11_TEST=1 QS_TEST_DISPLAY=:N with a window manager on :N)";
}

} // namespace qs::test
