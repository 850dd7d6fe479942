// One frame of the soft shadows at the sizes the editor draws them: the metal frame's inset shadow of
// the two screen windows and one snapshot number button, at editor scale 1.0 and 2.0. "pooled" is
// the normal path (the mask image comes back from the thread's pool); "fresh mask" empties the pool
// before every frame, as if every frame allocated its own mask. The benchmark thread is JUCE's message
// thread here, as the editor's paint thread is.

#include "shared/kit/ShadowMaskPool.h"
#include "shared/kit/SoftShadows.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

using juce::Graphics;
using juce::Image;
using juce::Path;

struct ShadowFrame
{
    Image canvas;
    Path shape;
    juce::QsShadowStyle style;
};

/** The main view's frame at scale s: 1942 x 632 units, screen windows of 800 x 480 at x 114 and 1030,
    y 48; shadow 0xCC000000, offset (-4, 4), radius 32, spread 4 per unit. At s = 2 this is the frame
    image itself (3884 x 1264 with offset (-8, 8), radius 64, spread 8). */
ShadowFrame metalFrame (float s)
{
    ShadowFrame f;
    f.canvas = Image (Image::ARGB, juce::roundToInt (1942 * s), juce::roundToInt (632 * s), true);
    f.shape.addRectangle (114 * s, 48 * s, 800 * s, 480 * s);
    f.shape.addRectangle (1030 * s, 48 * s, 800 * s, 480 * s);
    const auto unit = juce::roundToInt (s);
    juce::setShadowParams (f.style, juce::Colour (0xCC000000), { -4 * unit, 4 * unit }, 32 * unit, 4 * unit);
    return f;
}

/** One snapshot number button at scale s: 66 x 44, a face of 55 x 33 with corner width / 10, its inset
    shadow offset by trunc (height / 15) down with radius trunc (width / 10). */
ShadowFrame snapshotButton (float s)
{
    ShadowFrame f;
    f.canvas = Image (Image::ARGB, juce::roundToInt (66 * s), juce::roundToInt (44 * s), true);
    const juce::Rectangle<float> face (5.5f * s, 5.5f * s, 55.0f * s, 33.0f * s);
    f.shape.addRoundedRectangle (face, face.getWidth() / 10.0f);
    juce::setShadowParams (f.style, juce::Colour (0xFF000000), { 0, static_cast<int> (face.getHeight() / 15.0f) },
                           static_cast<int> (face.getWidth() / 10.0f), 0);
    return f;
}

void runFrames (benchmark::State& state, ShadowFrame frame, bool freshMask)
{
    // The renderer keeps caches in JUCE singletons that JUCE's shutdown deletes.
    const juce::ScopedJuceInitialiser_GUI juce;
    Graphics g (frame.canvas);

    // One frame first, so that the canvas's pages and the renderer's caches are warm in both runs.
    juce::drawShadowForShape (frame.style, g, frame.shape);

    for (auto _ : state)
    {
        if (freshMask)
            juce::ShadowMaskPool::forCallingThread()->clear();

        juce::drawShadowForShape (frame.style, g, frame.shape);
        benchmark::ClobberMemory();
    }

    state.counters["mask_pixels"] = static_cast<double> (juce::getInsetShadowArea (frame.style, frame.shape, frame.canvas.getBounds()).getWidth())
                                  * juce::getInsetShadowArea (frame.style, frame.shape, frame.canvas.getBounds()).getHeight();
    juce::ShadowMaskPool::forCallingThread()->clear();
}

void BM_MetalFrameShadow (benchmark::State& state)
{
    runFrames (state, metalFrame (static_cast<float> (state.range (0))), state.range (1) != 0);
}

void BM_SnapshotButtonShadow (benchmark::State& state)
{
    runFrames (state, snapshotButton (static_cast<float> (state.range (0))), state.range (1) != 0);
}

} // namespace

BENCHMARK (BM_MetalFrameShadow)->ArgNames ({ "scale", "fresh_mask" })->ArgsProduct ({ { 1, 2 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SnapshotButtonShadow)->ArgNames ({ "scale", "fresh_mask" })->ArgsProduct ({ { 1, 2 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
