#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace juce
{

/** Where animations get their frames and their time from: one callback per displayed frame of a
    component's window, and a 32-bit millisecond counter. The display's vertical blank drives the
    editors; tests put a source in its place that they step frame by frame.

    Message thread: attach, detach and every frame callback. */
class QsAnimationFrameSource
{
public:
    /** One component's subscription to frames; detaches when destroyed. An attachment may be
        destroyed at any time, also after its component has been deleted and also from inside its
        own frame callback. */
    class Attachment
    {
    public:
        virtual ~Attachment() = default;
    };

    virtual ~QsAnimationFrameSource() = default;

    /** Calls onFrame once per displayed frame of the component's window for as long as the
        attachment lives and the component exists; a component without a window gets no frames. */
    virtual std::unique_ptr<Attachment> attach (Component& component, std::function<void()> onFrame) = 0;

    /** The time frames are measured with, in ms; wraps around at 2^32. */
    virtual uint32 getMillisecondCounter() const = 0;

    /** The display's frames (JUCE's vertical-blank attachment) and JUCE's millisecond counter. */
    static QsAnimationFrameSource& getDisplayFrames();
};

} // namespace juce
