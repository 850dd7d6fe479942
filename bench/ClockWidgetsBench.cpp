// The clock face on the software renderer at scales 1.0 and 2.0: a whole frame (the face shown or
// resized), and what a second of the running session timer costs: the counter's new text and a
// repaint of the session display only, which is all the face repaints while it runs.

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/DwisNa.h"
#include "Dialwise/widgets/QSDW_ClockComponent.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

struct ClockWidgetsBenchFace
{
    explicit ClockWidgetsBenchFace (float s)
        : scale (s),
          image (juce::Image::ARGB, juce::roundToInt (760 * s), juce::roundToInt (370 * s), true, juce::SoftwareImageType())
    {
        face.setBounds (0, 0, 760, 370);
        params.setNaParam (nullptr, DwisNa::clockData, 14 * 256 + 7);
        params.setNaParam (nullptr, DwisNa::clockCounter, 3725);
    }

    /** Paints the face's area `area` (face coordinates) into the image at the scale. */
    void paint (juce::Rectangle<int> area)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (area);
        face.paintEntireComponent (g, false);
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    Dwis_ParamsManager params { nullptr };
    QSDW_ClockComponent face { params, 0 };
    float scale;
    juce::Image image;
};

void BM_ClockFaceWholeFrame (benchmark::State& state)
{
    ClockWidgetsBenchFace bench (static_cast<float> (state.range (0)) / 10.0f);

    for (auto _ : state)
        bench.paint (bench.face.getLocalBounds());
}

BENCHMARK (BM_ClockFaceWholeFrame)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);

void BM_ClockFaceSessionSecond (benchmark::State& state)
{
    ClockWidgetsBenchFace bench (static_cast<float> (state.range (0)) / 10.0f);
    const auto strip = bench.face.getSessionDisplay().getBounds();
    int seconds = 3725;

    for (auto _ : state)
    {
        bench.params.setNaParam (nullptr, DwisNa::clockCounter, ++seconds);
        bench.paint (strip);
    }
}

BENCHMARK (BM_ClockFaceSessionSecond)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);

} // namespace
