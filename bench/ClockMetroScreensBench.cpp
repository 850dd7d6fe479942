// The clock screen on the software renderer at scales 1.0 and 2.0: a whole frame (the screen shown,
// the background, the face and both buttons), the same with its settings panel open over it, and what
// a second of the running session timer costs on the screen, with the panel closed and open: the
// counter's new text and a repaint of the session display's strip, which is all the screen repaints
// while the timer runs (the time of day repaints once a minute). The metronome screen draws nothing
// live: one whole frame of it, with its gear panel closed and open.

#include "Dialwise/DwisNa.h"
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "Dialwise/screens/QSDW_ClockScr.h"
#include "Dialwise/screens/QSDW_MetroScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{

struct ClockMetroBenchScreen
{
    ClockMetroBenchScreen (int type, float s)
        : scale (s),
          image (juce::Image::ARGB, juce::roundToInt (800 * s), juce::roundToInt (480 * s), true, juce::SoftwareImageType())
    {
        auto& params = processor.getDwisParamsManager();
        params.setNaParam (nullptr, DwisNa::clockData, 14 * 256 + 7);
        params.setNaParam (nullptr, DwisNa::clockCounter, 3725);
        screen = createScreen (type, 0, QSDW_MeterContext::of (processor, animator));
        component().setBounds (0, 0, 800, 480);
    }

    juce::Component& component() { return screen->getScreenComponent(); }

    /** Paints the screen's area `area` (screen coordinates) into the image at the scale. */
    void paint (juce::Rectangle<int> area)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (area);
        component().paintEntireComponent (g, false);
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    Dwis_PluginInstance processor;
    Dwis_ScreenAnimator animator;
    std::unique_ptr<Dwis_ScreenInterface> screen;
    float scale;
    juce::Image image;
};

float clockMetroBenchScale (const benchmark::State& state)
{
    return static_cast<float> (state.range (0)) / 10.0f;
}

void BM_ClockScreenWholeFrame (benchmark::State& state)
{
    ClockMetroBenchScreen bench (1, clockMetroBenchScale (state));

    for (auto _ : state)
        bench.paint (bench.component().getLocalBounds());
}

BENCHMARK (BM_ClockScreenWholeFrame)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);

void BM_ClockScreenPanelOpenFrame (benchmark::State& state)
{
    ClockMetroBenchScreen bench (1, clockMetroBenchScale (state));
    auto& panel = dynamic_cast<QSDW_ClockScr&> (*bench.screen).getPanel();
    panel.setBounds (0, 0, 800, 480);
    panel.setVisible (true);

    for (auto _ : state)
        bench.paint (bench.component().getLocalBounds());
}

BENCHMARK (BM_ClockScreenPanelOpenFrame)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);

/** Arg 0: the scale times 10; arg 1: whether the settings panel lies open over the face. */
void BM_ClockScreenSessionSecond (benchmark::State& state)
{
    ClockMetroBenchScreen bench (1, clockMetroBenchScale (state));

    if (state.range (1) != 0)
    {
        auto& panel = dynamic_cast<QSDW_ClockScr&> (*bench.screen).getPanel();
        panel.setBounds (0, 0, 800, 480);
        panel.setVisible (true);
    }

    auto& clock = dynamic_cast<QSDW_ClockScr&> (*bench.screen).getClockComponent();
    const auto strip = clock.getSessionDisplay().getBounds() + clock.getPosition();
    auto& params = bench.processor.getDwisParamsManager();
    int seconds = 3725;

    for (auto _ : state)
    {
        params.setNaParam (nullptr, DwisNa::clockCounter, ++seconds);
        bench.paint (strip);
    }
}

BENCHMARK (BM_ClockScreenSessionSecond)->Args ({ 10, 0 })->Args ({ 20, 0 })->Args ({ 10, 1 })->Args ({ 20, 1 })->Unit (benchmark::kMicrosecond);

/** Arg 0: the scale times 10; arg 1: whether the gear panel is open. */
void BM_MetroScreenWholeFrame (benchmark::State& state)
{
    ClockMetroBenchScreen bench (2, clockMetroBenchScale (state));

    if (state.range (1) != 0)
        dynamic_cast<QSDW_MetroScr&> (*bench.screen).getPanel().openOverScreen();

    for (auto _ : state)
        bench.paint (bench.component().getLocalBounds());
}

BENCHMARK (BM_MetroScreenWholeFrame)->Args ({ 10, 0 })->Args ({ 20, 0 })->Args ({ 10, 1 })->Args ({ 20, 1 })->Unit (benchmark::kMicrosecond);

} // namespace
