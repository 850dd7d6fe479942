// One frame of the loudness screen with live data from the own loudness pipeline (a 997 Hz tone whose
// level moves, so that the bars, maxima and readouts change), at scale 1.0 and 2.0 on the software
// renderer: what a frame repaints (the bar rows, readouts and time text that changed), and the whole
// screen for comparison. The engine's work on the audio is not timed.

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/screens/QSDW_LufsScr.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "tests/shared/kit/ManualFrameSource.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>

namespace
{

constexpr double lufsBenchRate = 48000.0;
constexpr int lufsBenchFrameSamples = 800; // 1/60 s

/** The loudness screen (layout A) measuring the own input. */
struct LufsBenchScreen
{
    LufsBenchScreen()
    {
        // The own input, measuring (without a segment this instance has no id to name it by).
        auto& engine = processor.getLufsPipeline (0).engine();
        processor.getLufsPipeline (0).prepare (lufsBenchRate, lufsBenchFrameSamples, 2);
        engine.setRequestedTimer (1000);
        engine.setRequestedPlayState (juce::qs::dsp_meter::lufs::LufsPlayState::PLAYING);
        display.selectSource (true, true);
        screen.setVisible (true);

        for (int f = 0; f < 600; ++f)
            frame();
    }

    /** 1/60 s of audio through the pipeline as the worker would run it. */
    void frame()
    {
        auto& pipeline = processor.getLufsPipeline (0);
        const auto level = 0.05f + 0.2f * static_cast<float> (0.5 + 0.5 * std::sin (0.05 * frames.now));

        for (int i = 0; i < lufsBenchFrameSamples; ++i, ++sample)
        {
            const auto v = level * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * static_cast<double> (sample) / lufsBenchRate));
            audio.setSample (0, i, v);
            audio.setSample (1, i, v);
        }

        pipeline.capture().push (audio);

        while (pipeline.frameReady())
            pipeline.processFrame();

        pipeline.publish (static_cast<double> (lufsBenchFrameSamples) / lufsBenchRate);
    }

    Dwis_PluginInstance processor;
    qs::test::ManualFrameSource frames;
    Dwis_ScreenAnimator animator { frames };
    QSDW_LufsScr screen { processor, animator, 7, 0 };
    QSDW_LufsComponent& display = screen.getDisplay();
    QSDW_LufsBasicComponent& integrated = screen.getIntegratedReadout();
    QSDW_LufsBasicComponent& shortTerm = screen.getShortReadout();
    QSDW_LufsBasicComponent& range = screen.getRangeReadout();
    QSDW_LufsPropertySlider& slider = screen.getPropertySlider();
    juce::AudioBuffer<float> audio { 2, lufsBenchFrameSamples };
    std::int64_t sample = 0;
};

void lufsBenchPaint (juce::Component& screen, juce::Graphics& g, const juce::RectangleList<int>& area)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);
    screen.paintEntireComponent (g, false);
}

/** The texts of a readout, to tell whether a frame changed it. */
juce::String lufsBenchTexts (const QSDW_LufsBasicComponent& r)
{
    return r.valueText + "|" + r.topLeftText + "|" + r.bottomLeftText + (r.isHighlighted() ? "|!" : "");
}

/** Per iteration: a display frame (the read and the changed texts) and the paint of what it changed:
    a bar row whose bar or maximum moved, a readout whose texts changed (about ten times a second),
    the slider's time text (the same). With `whole`, the whole display instead. */
void BM_LufsScreenFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto scale = static_cast<float> (state.range (0));
    const auto whole = state.range (1) != 0;
    LufsBenchScreen s;

    juce::Image image (juce::Image::ARGB, juce::roundToInt (800 * scale), juce::roundToInt (480 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    std::int64_t paintedPixels = 0;
    double frameSeconds = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        s.frame();
        const auto before = s.display.getShownData();
        const auto texts = std::array { lufsBenchTexts (s.integrated), lufsBenchTexts (s.shortTerm), lufsBenchTexts (s.range) };
        const auto tenths = s.display.getTimerTenths();
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        s.frames.frame (17);

        juce::RectangleList<int> area;

        if (whole)
        {
            area.add (s.screen.getLocalBounds());
        }
        else
        {
            const auto& shown = s.display.getShownData();

            if (shown.momentary != before.momentary || shown.momentaryMax != before.momentaryMax)
                area.add ({ 0, 112, 800, 20 });

            if (shown.truePeak != before.truePeak || shown.truePeakMax != before.truePeakMax)
                area.add ({ 0, 192, 800, 20 });

            const std::array<const QSDW_LufsBasicComponent*, 3> readouts { &s.integrated, &s.shortTerm, &s.range };

            for (size_t i = 0; i < readouts.size(); ++i)
                if (lufsBenchTexts (*readouts[i]) != texts[i])
                    area.add (readouts[i]->getBounds());

            if (s.display.getTimerTenths() != tenths)
            {
                s.display.timerCallback();
                area.add (s.slider.getBounds());
            }
        }

        for (const auto& r : area)
            paintedPixels += static_cast<std::int64_t> (r.getWidth()) * r.getHeight();
        lufsBenchPaint (s.screen, g, area);
        frameSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    // The share of one core that 60 such frames a second take, in per cent: 6000 × the time of one.
    state.counters["core_percent_at_60Hz"] = benchmark::Counter (6000.0 * frameSeconds, benchmark::Counter::kAvgIterations);
    state.counters["pixels_per_frame"] = benchmark::Counter (static_cast<double> (paintedPixels), benchmark::Counter::kAvgIterations);
}

BENCHMARK (BM_LufsScreenFrame)->ArgNames ({ "scale", "whole" })->ArgsProduct ({ { 1, 2 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);

} // namespace
