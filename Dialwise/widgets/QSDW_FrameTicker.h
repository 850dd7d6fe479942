#pragma once

#include "shared/kit/QsAnimationFrameSource.h"

#include <functional>
#include <memory>

/** The frames of one live meter: while it runs, every displayed frame of its component's window
    calls the callback with the time since the previous frame in seconds, measured with the frame
    source's clock (so tests step it by hand). The first frame after a start counts 1/30 s more than
    has passed since the start, so a meter shown again moves at once.

    Meters start it when they become visible and stop it when they are hidden; a hidden meter costs
    nothing per frame. Message thread; the callback may stop or restart the ticker. */
class QSDW_FrameTicker
{
public:
    static constexpr double firstFrameLeadSeconds = 1.0 / 30.0;

    QSDW_FrameTicker (juce::QsAnimationFrameSource& frames, std::function<void (double dt)> onFrame);

    /** Attaches to the component's frames, replacing a running attachment. */
    void start (juce::Component& component);

    void stop() noexcept { attachment.reset(); }

    bool isRunning() const noexcept { return attachment != nullptr; }

    juce::QsAnimationFrameSource& getFrameSource() const noexcept { return frames; }

    /** The share of the way to a target that a step covers in `dt` seconds when it covers
        `shareAt60Hz` of it in each frame of a 60 Hz display: the meters' smoothing and falls move
        the same at any frame rate. */
    static float shareAfter (float shareAt60Hz, double dt) noexcept;

private:
    void frame();

    juce::QsAnimationFrameSource& frames;
    std::function<void (double)> callback;
    std::unique_ptr<juce::QsAnimationFrameSource::Attachment> attachment;
    juce::uint32 lastFrameMs = 0;
    double lead = 0.0; // added to the first frame's time after a start
};
