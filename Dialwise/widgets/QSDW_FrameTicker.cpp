/*
 * Turns a frame source's ticks into callbacks that carry the seconds since the last one.
 */
#include "Dialwise/widgets/QSDW_FrameTicker.h"

#include <cmath>

QSDW_FrameTicker::QSDW_FrameTicker (juce::QsAnimationFrameSource& frameSource, std::function<void (double)> onFrame)
    : frames (frameSource), callback (std::move (onFrame))
{
}

void QSDW_FrameTicker::start (juce::Component& component)
{
    lastFrameMs = frames.getMillisecondCounter();
    lead = firstFrameLeadSeconds;
    attachment = frames.attach (component, [this] { frame(); });
}

float QSDW_FrameTicker::shareAfter (float shareAt60Hz, double dt) noexcept
{
    if (! (dt > 0.0))
        return 0.0f;

    // A share of 0.5 over 1/30 s gives 1 - 0.5^2 = 0.75, the same as two 60 Hz frames.
    return 1.0f - static_cast<float> (std::pow (1.0 - static_cast<double> (shareAt60Hz), dt * 60.0));
}

void QSDW_FrameTicker::frame()
{
    const auto now = frames.getMillisecondCounter();

    // The counter wraps at 2^32 ms; the unsigned difference is right across the wrap.
    const auto dt = static_cast<double> (static_cast<juce::uint32> (now - lastFrameMs)) / 1000.0 + lead;
    lastFrameMs = now;
    lead = 0.0;
    // Runs last, so a restart inside the callback keeps its new clock and lead.
    callback (dt);
}
