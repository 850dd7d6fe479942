#pragma once

#include "tests/hosted/Vst3HostObject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>

#include <map>
#include <memory>
#include <vector>

namespace qs::test
{

/** The host's side of a plug-in's editor on Linux: the top-level window the plug-in's view is
    embedded in, the plug frame through which the view asks for another size, and the run loop on
    which the plug-in has its file descriptors and timers served by the host's message thread.

    A plug-in's toolkit on Linux runs its own message thread until a view is attached; from then on
    it registers its file descriptors (its X connection, its message queue) and timers here and does
    all of its work when the host calls it back. The host's message thread is the test's JUCE
    message thread: a registered descriptor is watched by the test's JUCE event loop, which calls the
    plug-in when it is readable, and a registered timer is a JUCE timer. So whatever pumps the test's
    messages also runs the plug-in's editor.

    Created and used on the host's message thread only, like every call the plug-in makes on it. */
class Vst3EditorFrame final : public HostObject<Vst3EditorFrame, Steinberg::IPlugFrame, Steinberg::Linux::IRunLoop>
{
public:
    Vst3EditorFrame();
    ~Vst3EditorFrame() override;

    /** Gives `view` this frame, opens a top-level window of the size the view asks for and attaches
        the view to it by its X window id. Returns an error, or an empty string. */
    juce::String attach (Steinberg::IPlugView& view);

    /** What was left when the view was detached. */
    struct Leftovers
    {
        bool removedAccepted = false; // what the view answered to `removed`
        int eventHandlers = 0;        // descriptor registrations still held after `removed`
        int timers = 0;
    };

    /** Tells the view that it is removed and takes the frame back from it. What the plug-in leaves
        registered is counted, then dropped, so that nothing of it is called again. The window stays,
        empty, until `closeWindow` or the frame's end: the test can see that the plug-in took its own
        window away before the host's goes. */
    Leftovers detach();

    /** Closes the host's window once the view is detached. */
    void closeWindow();

    /** The host's window while a view is attached (null otherwise). */
    juce::Component* getWindow() const noexcept;

    /** The X id of the host's window, the parent the view was attached to (0 without one). */
    unsigned long getWindowId() const noexcept;

    /** Every size the view asked for through `resizeView`, in order. */
    const std::vector<juce::Rectangle<int>>& getResizeRequests() const noexcept { return resizeRequests; }

    /** How many descriptor registrations (one per handler and descriptor) and timers the plug-in holds now. */
    int getNumEventHandlerRegistrations() const noexcept;
    int getNumTimers() const noexcept { return static_cast<int> (timers.size()); }

    /** How often a registered handler was called because its descriptor was readable. */
    int getNumDescriptorCalls() const noexcept { return descriptorCalls; }

    //==============================================================================
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

private:
    class HostWindow;
    class TimerRegistration;

    Steinberg::IPlugView* attachedView = nullptr; // the view that holds this frame, not owned
    std::unique_ptr<HostWindow> window;
    std::vector<juce::Rectangle<int>> resizeRequests;
    std::multimap<int, Steinberg::IPtr<Steinberg::Linux::IEventHandler>> eventHandlers; // by descriptor
    std::vector<std::shared_ptr<TimerRegistration>> timers;
    int descriptorCalls = 0;
    std::shared_ptr<int> lifetime = std::make_shared<int> (0); // expires with the frame, for calls on their way

    void descriptorReady (int fd);
    void dropEventHandlers (Steinberg::Linux::IEventHandler* handler); // null: all of them
    void dropTimers (Steinberg::Linux::ITimerHandler* handler);        // null: all of them

    JUCE_DECLARE_NON_COPYABLE (Vst3EditorFrame)
};

} // namespace qs::test
