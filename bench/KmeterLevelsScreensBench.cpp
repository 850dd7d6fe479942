// One display frame of the K-meter and levels screens with live data, on the software renderer, at
// editor scale 1.0 and 2.0, and one frame of the whole editor showing both screens. The main plug-in
// measures loud pink noise on its own input, which every meter of both screens shows (the engines'
// work is not timed); each frame the screens read the newest results and ask for repaints, then the
// frame is painted:
// - "live": only what the frame asked to repaint, as the editor paints it;
// - "whole": the whole screen, the most a frame can cost.
// core_percent is the share of one core at 60 frames a second (for the editor: both screens, the
// editor's whole frame); dirty_bounds_px the pixels of the bounds of what a frame repaints.

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/editor/Dwis_PluginEditor.h"
#include "Dialwise/screens/QSDW_KmtrScr.h"
#include "Dialwise/screens/QSDW_LevelsScr.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "Dialwise/widgets/ScreenPalette.h"
#include "platform/ProcessId.h"
#include "shared/link/NodeEntry.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "tests/shared/kit/ManualFrameSource.h"

#include "bench/ScreenBenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace
{

constexpr double screensBenchSampleRate = 48000.0;
constexpr int screensBenchSamplesPerFrame = 800;
constexpr double screensBenchFramesPerSecond = 60.0;
constexpr juce::uint32 screensBenchFrameMs = 17;

/** A main plug-in (on a segment of the bench's own) whose own input plays ten seconds of pink noise
    into its K-meter and level pipelines, frame by frame. */
class ScreensBenchProcessor
{
public:
    ScreensBenchProcessor() : segmentName ("Local\\Quillstrand_Bench_Screens_" + std::to_string (qs::platform::currentProcessId()))
    {
        ::setenv (juce::QsSharedMemorySegment::nameOverrideVariable, segmentName.c_str(), 1);

        Dwis_NodesServices services;
        services.delayedCalls = &calls;
        services.startTimer = false;
        main = std::make_unique<Dwis_PluginInstance> (services);
        main->getNodesManager().cancelDefaultRouting();
        main->getKmtrPipeline().prepare (screensBenchSampleRate, screensBenchSamplesPerFrame, 2);
        main->getLevelPipeline().prepare (screensBenchSampleRate, screensBenchSamplesPerFrame, 2);

        std::minstd_rand random (26);
        std::uniform_real_distribution<float> white (-1.0f, 1.0f);
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        noise.setSize (2, static_cast<int> (10.0 * screensBenchSampleRate));

        for (int i = 0; i < noise.getNumSamples(); ++i)
        {
            const auto w = static_cast<double> (white (random));
            b0 = 0.99765 * b0 + w * 0.0990460;
            b1 = 0.96300 * b1 + w * 0.2965164;
            b2 = 0.57000 * b2 + w * 1.0526913;
            const auto s = static_cast<float> (0.06 * (b0 + b1 + b2 + w * 0.1848));
            noise.setSample (0, i, s);
            noise.setSample (1, i, 0.7f * s);
        }
    }

    ~ScreensBenchProcessor()
    {
        main.reset();
        ::unsetenv (juce::QsSharedMemorySegment::nameOverrideVariable);
    }

    Dwis_ParamsManager& params() { return main->getDwisParamsManager(); }

    /** Every K-meter and level meter of both sides shows this instance's own input. */
    void routeEverythingToOwnInput()
    {
        juce::NodeEntry own;
        own.instanceId = main->getOwnInstanceId();
        own.channelMode = juce::NodeEntry::stereo;

        for (const auto id : { 398, 399 })
            params().setNaParam (nullptr, id, juce::NodeEntry::toNaValue (own));

        for (int id = 400; id < 416; ++id)
            params().setNaParam (nullptr, id, juce::NodeEntry::toNaValue (own));
    }

    /** The next 1/60 s of the noise through the own K-meter and level pipelines. */
    void feedFrame()
    {
        if (position + screensBenchSamplesPerFrame > noise.getNumSamples())
            position = 0;

        const juce::AudioBuffer<float> block (noise.getArrayOfWritePointers(), 2, position, screensBenchSamplesPerFrame);
        position += screensBenchSamplesPerFrame;

        const auto feed = [&block] (auto& pipeline)
        {
            pipeline.capture().push (block);

            while (pipeline.frameReady())
                pipeline.processFrame();

            pipeline.publish (screensBenchSamplesPerFrame / screensBenchSampleRate);
        };

        feed (main->getKmtrPipeline());
        feed (main->getLevelPipeline());
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const std::string segmentName;
    qs::bench::NoDelayedCalls calls;
    std::unique_ptr<Dwis_PluginInstance> main;
    juce::AudioBuffer<float> noise;
    int position = 0;
};

/** One screen of each kind, alone in a holder that remembers its repaints. */
class ScreensBenchScreen
{
public:
    explicit ScreensBenchScreen (int type)
    {
        animator = std::make_unique<Dwis_ScreenAnimator> (frames, std::make_unique<qs::bench::NoDelayedCalls>());
        const auto context = QSDW_MeterContext::of (*processor.main, *animator);
        processor.routeEverythingToOwnInput();

        if (type == 3)
        {
            screen = std::make_unique<QSDW_KmtrScr> (context, 0);
        }
        else
        {
            auto levels = std::make_unique<QSDW_LevelsScr> (context, 1);

            // Every meter reads the own input, whatever the nodes manager allows per screen.
            for (int k = 0; k < QSDW_LevelsScr::numMeters; ++k)
                levels->getLevels().selectSource (k, true, true, true);

            screen = std::move (levels);
        }

        holder.setCachedComponentImage (dirty = new qs::bench::DirtyArea());
        holder.setBounds (0, 0, 800, 480);
        auto& component = screen->getScreenComponent();
        holder.addAndMakeVisible (component);
        component.setBounds (0, 0, 800, 480);
        component.setVisible (true);
        holder.setVisible (true);

        // Two seconds in, so that the meters move as they do in use.
        for (int f = 0; f < 120; ++f)
            nextFrame();
    }

    ~ScreensBenchScreen()
    {
        screen.reset();
        holder.setCachedComponentImage (nullptr);
    }

    void nextFrame()
    {
        processor.feedFrame();
        frames.frame (screensBenchFrameMs);
    }

    ScreensBenchProcessor processor;
    qs::test::ManualFrameSource frames;
    std::unique_ptr<Dwis_ScreenAnimator> animator;
    juce::Component holder;
    qs::bench::DirtyArea* dirty = nullptr; // owned by the holder
    std::unique_ptr<Dwis_ScreenInterface> screen;
};

/** Arg 0: screen type (3 K-meter, 4 levels); arg 1: editor scale (1 or 2); arg 2: 1 paints only
    what the frame repaints, 0 the whole screen. */
void BM_ScreenFrame (benchmark::State& state)
{
    const auto type = static_cast<int> (state.range (0));
    const auto scale = static_cast<float> (state.range (1));
    const auto live = state.range (2) != 0;
    ScreensBenchScreen rig (type);
    auto& component = rig.screen->getScreenComponent();
    juce::Image canvas (juce::Image::ARGB, juce::roundToInt (800 * scale), juce::roundToInt (480 * scale), true);
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (scale));
    double frameSeconds = 0.0, paintedPixels = 0.0;

    for (auto _ : state)
    {
        rig.processor.feedFrame();
        rig.dirty->areas.clear();

        const auto start = std::chrono::steady_clock::now();
        rig.frames.frame (screensBenchFrameMs);

        {
            const juce::Graphics::ScopedSaveState saved (g);

            if (live)
                g.reduceClipRegion (rig.dirty->areas);

            component.paintEntireComponent (g, false);
        }

        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        frameSeconds += seconds;

        const auto area = live ? rig.dirty->areas.getBounds().getIntersection ({ 0, 0, 800, 480 }) : juce::Rectangle<int> (800, 480);
        paintedPixels += static_cast<double> (area.getWidth()) * area.getHeight() * scale * scale;
    }

    const auto frames = static_cast<double> (state.iterations());
    state.counters["core_percent"] = 100.0 * frameSeconds * screensBenchFramesPerSecond / frames;
    state.counters["dirty_bounds_px"] = paintedPixels / frames;
    state.SetLabel ((juce::String (type == 3 ? "K-meter" : "levels") + " screen, scale " + juce::String (scale, 1)
                     + (live ? ", what the frame repaints" : ", whole screen")).toStdString());
}

/** Arg 0: editor scale (1 or 2). The whole editor, K-meter screen left and levels screen right: a
    frame delivered to everything that takes frames, then the editor's repaints painted. */
void BM_EditorWithBothScreensFrame (benchmark::State& state)
{
    const auto scale = static_cast<double> (state.range (0));
    ScreensBenchProcessor processor;
    qs::test::ManualFrameSource frames;
    auto& params = processor.params();
    params.selectScreenMeterType (0, 3);
    params.selectScreenMeterType (1, 4);

    auto editor = std::make_unique<Dwis_PluginEditor> (*processor.main, params, frames);
    params.setNaParam (nullptr, 7, scale); // the editor takes its size from it
    processor.routeEverythingToOwnInput();

    // The bench delivers frames microseconds apart, while the registered readers show the results
    // 11 ms behind the clock: they would show nothing new. Read as published instead.
    processor.main->getKmtrPipeline().engine().unregisterReaderThread();
    processor.main->getLevelPipeline().engine().unregisterReaderThread();

    if (auto* levels = dynamic_cast<QSDW_LevelsScr*> (editor->getMainView().getScreenView (1).getScreen (Dwis_ScreenView::mainSlot)))
        for (int k = 0; k < QSDW_LevelsScr::numMeters; ++k)
            levels->getLevels().selectSource (k, true, true, true);

    auto* dirty = new qs::bench::DirtyArea();
    editor->setCachedComponentImage (dirty);
    editor->setVisible (true);

    for (int f = 0; f < 120; ++f)
    {
        processor.feedFrame();
        frames.frame (screensBenchFrameMs);
    }

    const auto bounds = editor->getLocalBounds();
    juce::Image canvas (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    juce::Graphics g (canvas);
    double frameSeconds = 0.0, paintedPixels = 0.0;

    for (auto _ : state)
    {
        processor.feedFrame();
        dirty->areas.clear();

        const auto start = std::chrono::steady_clock::now();
        frames.frame (screensBenchFrameMs);

        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (dirty->areas);
            editor->paintEntireComponent (g, false);
        }

        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        frameSeconds += seconds;

        const auto area = dirty->areas.getBounds().getIntersection (bounds);
        paintedPixels += static_cast<double> (area.getWidth()) * area.getHeight();
    }

    editor->setCachedComponentImage (nullptr);
    processor.main->editorBeingDeleted (editor.get());
    editor.reset();

    const auto count = static_cast<double> (state.iterations());
    state.counters["core_percent"] = 100.0 * frameSeconds * screensBenchFramesPerSecond / count;
    state.counters["dirty_bounds_px"] = paintedPixels / count;
    state.SetLabel ((juce::String ("editor, K-meter and levels screens, scale ") + juce::String (scale, 1)).toStdString());
}

} // namespace

BENCHMARK (BM_ScreenFrame)
    ->Args ({ 3, 1, 1 })->Args ({ 3, 2, 1 })->Args ({ 4, 1, 1 })->Args ({ 4, 2, 1 })
    ->Args ({ 3, 1, 0 })->Args ({ 3, 2, 0 })->Args ({ 4, 1, 0 })->Args ({ 4, 2, 0 })
    ->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorWithBothScreensFrame)->Arg (1)->Arg (2)->UseManualTime()->Unit (benchmark::kMicrosecond);
