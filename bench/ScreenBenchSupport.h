#pragma once

#include "Dialwise/link/Dwis_DelayedCalls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What the benches of live screens and widgets share: a record of the repaints a component tree
    asks for, and delayed calls that never run. */
namespace qs::bench
{

/** Remembers what a component tree asks to have repainted (its parent's view of the repaints). */
class DirtyArea final : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { areas.add ({ 0, 0, 1 << 16, 1 << 16 }); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
    void releaseResources() override {}

    juce::RectangleList<int> areas;
};

/** Delayed calls the bench never runs. */
class NoDelayedCalls final : public Dwis_DelayedCalls
{
public:
    void callAfter (int, std::function<void()>) override {}
};

} // namespace qs::bench
