#include "tests/hosted/Vst3EditorFrame.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qs::test
{

using namespace Steinberg;

namespace
{

/** A side of a view's size the host accepts: the plug-in's word is checked before a window takes it. */
constexpr int largestWindowSide = 16384;

bool isSensibleViewSize (const ViewRect& rect)
{
    const auto width = static_cast<juce::int64> (rect.right) - rect.left;
    const auto height = static_cast<juce::int64> (rect.bottom) - rect.top;
    return width > 0 && height > 0 && width <= largestWindowSide && height <= largestWindowSide;
}

juce::Rectangle<int> viewRectSize (const ViewRect& rect)
{
    return { rect.getWidth(), rect.getHeight() };
}

} // namespace

//==============================================================================
/** The host's top-level window: a plain component on the test's desktop, framed by the window
    manager, whose X window is the parent of the plug-in's own. */
class Vst3EditorFrame::HostWindow final : public juce::Component
{
public:
    explicit HostWindow (juce::Rectangle<int> size)
    {
        setName ("QS Dialwise test host editor");
        setOpaque (true);
        setBounds (size.withPosition (24, 24));
        addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

/** One timer the plug-in registered, run by the test's JUCE timers on the message thread. */
class Vst3EditorFrame::TimerRegistration final : public juce::Timer
{
public:
    TimerRegistration (Linux::ITimerHandler* timerHandler, int intervalMs) : handler (timerHandler)
    {
        startTimer (intervalMs);
    }

    ~TimerRegistration() override { stopTimer(); }

    void timerCallback() override { handler->onTimer(); }

    const IPtr<Linux::ITimerHandler> handler;
};

//==============================================================================
Vst3EditorFrame::Vst3EditorFrame() = default;

Vst3EditorFrame::~Vst3EditorFrame()
{
    JUCE_ASSERT_MESSAGE_THREAD
    lifetime.reset();
    dropEventHandlers (nullptr);
    dropTimers (nullptr);
    window.reset();
}

juce::String Vst3EditorFrame::attach (IPlugView& view)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (attachedView != nullptr || window != nullptr)
        return "the frame holds a view already";

    if (view.isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
        return "the view cannot be embedded in an X window";

    if (view.setFrame (this) != kResultTrue)
        return "the view refused the frame";

    attachedView = &view;

    ViewRect size {};
    if (view.getSize (&size) != kResultTrue || ! isSensibleViewSize (size))
    {
        view.setFrame (nullptr);
        attachedView = nullptr;
        return "the view gave no usable size";
    }

    window = std::make_unique<HostWindow> (viewRectSize (size));

    // An X window id travels in the pointer-sized parent argument.
    auto* parent = reinterpret_cast<void*> (static_cast<std::uintptr_t> (getWindowId()));

    if (parent == nullptr || view.attached (parent, kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        view.setFrame (nullptr);
        attachedView = nullptr;
        window.reset();
        return "the view did not attach to the window";
    }

    return {};
}

Vst3EditorFrame::Leftovers Vst3EditorFrame::detach()
{
    JUCE_ASSERT_MESSAGE_THREAD
    Leftovers left;

    if (attachedView != nullptr)
    {
        left.removedAccepted = attachedView->removed() == kResultTrue;
        attachedView->setFrame (nullptr);
        attachedView = nullptr;
    }

    left.eventHandlers = getNumEventHandlerRegistrations();
    left.timers = getNumTimers();
    dropEventHandlers (nullptr);
    dropTimers (nullptr);
    return left;
}

void Vst3EditorFrame::closeWindow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (attachedView == nullptr);
    window.reset();
}

juce::Component* Vst3EditorFrame::getWindow() const noexcept
{
    return window.get();
}

unsigned long Vst3EditorFrame::getWindowId() const noexcept
{
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    return peer != nullptr ? static_cast<unsigned long> (reinterpret_cast<std::uintptr_t> (peer->getNativeHandle())) : 0;
}

int Vst3EditorFrame::getNumEventHandlerRegistrations() const noexcept
{
    return static_cast<int> (eventHandlers.size());
}

//==============================================================================
tresult PLUGIN_API Vst3EditorFrame::resizeView (IPlugView* view, ViewRect* newSize)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (view == nullptr || view != attachedView || newSize == nullptr || window == nullptr || ! isSensibleViewSize (*newSize))
        return kInvalidArgument;

    const auto size = viewRectSize (*newSize);
    resizeRequests.push_back (size);

    // The window takes the size first; then the view learns that it has it, as it expects.
    window->setSize (size.getWidth(), size.getHeight());
    ViewRect granted { 0, 0, size.getWidth(), size.getHeight() };
    view->onSize (&granted);
    return kResultTrue;
}

//==============================================================================
tresult PLUGIN_API Vst3EditorFrame::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (handler == nullptr || fd < 0)
        return kInvalidArgument;

    const auto [first, last] = eventHandlers.equal_range (fd);
    const auto alreadyWatched = first != last;

    if (std::any_of (first, last, [handler] (const auto& entry) { return entry.second.get() == handler; }))
        return kResultTrue;

    eventHandlers.emplace (fd, IPtr<Linux::IEventHandler> (handler));

    // The test's JUCE event loop polls the descriptor with its own and calls back on the message
    // thread when it is readable. The frame may be gone by the time a call already on its way comes.
    if (! alreadyWatched)
        juce::LinuxEventLoop::registerFdCallback (fd, [this, alive = std::weak_ptr<int> (lifetime)] (int readyFd)
                                                  {
                                                      if (! alive.expired())
                                                          descriptorReady (readyFd);
                                                  });

    return kResultTrue;
}

tresult PLUGIN_API Vst3EditorFrame::unregisterEventHandler (Linux::IEventHandler* handler)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (handler == nullptr)
        return kInvalidArgument;

    const auto before = eventHandlers.size();
    dropEventHandlers (handler);
    return eventHandlers.size() < before ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Vst3EditorFrame::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;

    const auto interval = static_cast<int> (std::min<Linux::TimerInterval> (milliseconds, std::numeric_limits<int>::max()));
    timers.push_back (std::make_shared<TimerRegistration> (handler, interval));
    return kResultTrue;
}

tresult PLUGIN_API Vst3EditorFrame::unregisterTimer (Linux::ITimerHandler* handler)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (handler == nullptr)
        return kInvalidArgument;

    const auto before = timers.size();
    dropTimers (handler);
    return timers.size() < before ? kResultTrue : kResultFalse;
}

//==============================================================================
void Vst3EditorFrame::descriptorReady (int fd)
{
    // A handler may register or unregister handlers while it runs: call those that were there when
    // the descriptor became readable and are still registered when their turn comes. The frame
    // stays alive meanwhile.
    const IPtr<Vst3EditorFrame> keepFrame (this);
    std::vector<IPtr<Linux::IEventHandler>> ready;
    const auto [first, last] = eventHandlers.equal_range (fd);

    for (auto it = first; it != last; ++it)
        ready.push_back (it->second);

    for (auto& handler : ready)
    {
        const auto [from, to] = eventHandlers.equal_range (fd);

        if (std::none_of (from, to, [&handler] (const auto& entry) { return entry.second == handler; }))
            continue;

        ++descriptorCalls;
        handler->onFDIsSet (fd);
    }
}

void Vst3EditorFrame::dropEventHandlers (Linux::IEventHandler* handler)
{
    std::vector<int> descriptors;

    for (const auto& entry : eventHandlers)
        if (descriptors.empty() || descriptors.back() != entry.first)
            descriptors.push_back (entry.first);

    std::erase_if (eventHandlers, [handler] (const auto& entry) { return handler == nullptr || entry.second.get() == handler; });

    for (const auto fd : descriptors)
        if (eventHandlers.count (fd) == 0)
            juce::LinuxEventLoop::unregisterFdCallback (fd);
}

void Vst3EditorFrame::dropTimers (Linux::ITimerHandler* handler)
{
    for (auto it = timers.begin(); it != timers.end();)
    {
        if (handler != nullptr && (*it)->handler.get() != handler)
        {
            ++it;
            continue;
        }

        // The handler may be unregistering from inside its own timer call: stop the timer now and
        // let the registration go once that call has returned.
        (*it)->stopTimer();
        juce::MessageManager::callAsync ([retired = *it] {});
        it = timers.erase (it);
    }
}

} // namespace qs::test
