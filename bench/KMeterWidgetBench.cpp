// One display frame of the editor's K-meter widget with live data, on the software renderer, at editor
// scale 1.0 and 2.0. The main plug-in measures loud pink noise on its own input (the engine's
// work is not timed); each frame the widget reads the newest result and repaints, then the frame is
// painted:
// - "live": only what the frame asked to repaint (the strips its bars moved and the texts that
//   changed), over the screen's background, as the editor paints it;
// - "whole": the whole widget, the most a frame can cost.
// core_percent is the share of one core for the editor's two K-meter screens at 60 frames a second;
// dirty_bounds_px the pixels of the bounds of what a frame repaints.

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/widgets/QSDW_KMeterComponent.h"
#include "Dialwise/widgets/ScreenPalette.h"
#include "platform/ProcessId.h"
#include "shared/kit/QsAnimationFrameSource.h"
#include "shared/link/QsSharedMemorySegment.h"

#include "bench/ScreenBenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr double kmeterBenchSampleRate = 48000.0;
constexpr int kmeterBenchSamplesPerFrame = 800;
constexpr double kmeterBenchFramesPerSecond = 120.0; // two screens at 60 Hz

/** Frames the bench delivers itself, 17 ms apart. */
class KMeterBenchFrames final : public juce::QsAnimationFrameSource
{
public:
    std::unique_ptr<Attachment> attach (juce::Component&, std::function<void()> onFrame) override
    {
        callback = std::move (onFrame);
        return std::make_unique<Attachment>();
    }

    juce::uint32 getMillisecondCounter() const override { return now; }

    void frame()
    {
        now += 17;

        if (callback)
            callback();
    }

private:
    std::function<void()> callback;
    juce::uint32 now = 1000;
};

/** A main plug-in (on a segment of the bench's own) whose left K-meter shows its own input. */
class KMeterBenchRig
{
public:
    KMeterBenchRig() : segmentName ("Local\\Quillstrand_Bench_Kmeter_" + std::to_string (qs::platform::currentProcessId()))
    {
        ::setenv (juce::QsSharedMemorySegment::nameOverrideVariable, segmentName.c_str(), 1);

        Dwis_NodesServices services;
        services.delayedCalls = &calls;
        services.startTimer = false;
        main = std::make_unique<Dwis_PluginInstance> (services);
        main->getNodesManager().cancelDefaultRouting();

        auto& params = main->getDwisParamsManager();
        juce::NodeEntry own;
        own.instanceId = main->getOwnInstanceId();
        params.setNaParam (nullptr, 398, juce::NodeEntry::toNaValue (own));
        params.setNaParam (nullptr, 24, 1);
        main->getKmtrPipeline().prepare (kmeterBenchSampleRate, kmeterBenchSamplesPerFrame, 2);

        // Ten seconds of pink noise (seeded white noise through a three-pole pink filter).
        std::minstd_rand random (26);
        std::uniform_real_distribution<float> white (-1.0f, 1.0f);
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        noise.setSize (2, static_cast<int> (10.0 * kmeterBenchSampleRate));

        for (int i = 0; i < noise.getNumSamples(); ++i)
        {
            const auto w = static_cast<double> (white (random));
            b0 = 0.99765 * b0 + w * 0.0990460;
            b1 = 0.96300 * b1 + w * 0.2965164;
            b2 = 0.57000 * b2 + w * 1.0526913;
            const auto s = static_cast<float> (0.06 * (b0 + b1 + b2 + w * 0.1848));
            noise.setSample (0, i, s);
            noise.setSample (1, i, s);
        }

        widget = std::make_unique<QSDW_KMeterComponent> (*main, 0, frames);
        holder.setCachedComponentImage (dirty = new qs::bench::DirtyArea());
        holder.setBounds (0, 0, 766, 296);
        holder.addAndMakeVisible (*widget);
        widget->setBounds (0, 0, 766, 296);
        holder.setVisible (true);

        // Two seconds in, so that the meters move as they do in use.
        for (int f = 0; f < 120; ++f)
            feedFrame();
    }

    ~KMeterBenchRig()
    {
        widget.reset();
        holder.setCachedComponentImage (nullptr);
        main.reset();
        ::unsetenv (juce::QsSharedMemorySegment::nameOverrideVariable);
    }

    /** The next 1/60 s of the noise through the processor's own K-meter pipeline. */
    void feedFrame()
    {
        auto& pipeline = main->getKmtrPipeline();

        if (position + kmeterBenchSamplesPerFrame > noise.getNumSamples())
            position = 0;

        const juce::AudioBuffer<float> block (noise.getArrayOfWritePointers(), 2, position, kmeterBenchSamplesPerFrame);
        pipeline.capture().push (block);
        position += kmeterBenchSamplesPerFrame;

        while (pipeline.frameReady())
            pipeline.processFrame();

        pipeline.publish (kmeterBenchSamplesPerFrame / kmeterBenchSampleRate);
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const std::string segmentName;
    qs::bench::NoDelayedCalls calls;
    std::unique_ptr<Dwis_PluginInstance> main;
    juce::AudioBuffer<float> noise;
    int position = 0;
    KMeterBenchFrames frames;
    juce::Component holder;
    qs::bench::DirtyArea* dirty = nullptr; // owned by the holder
    std::unique_ptr<QSDW_KMeterComponent> widget;
};

/** Arg 0: editor scale (1 or 2); arg 1: 1 paints only what the frame repaints, 0 the whole widget. */
void BM_KMeterWidgetFrame (benchmark::State& state)
{
    const auto scale = static_cast<float> (state.range (0));
    const auto live = state.range (1) != 0;
    KMeterBenchRig rig;
    juce::Image canvas (juce::Image::ARGB, juce::roundToInt (766 * scale), juce::roundToInt (296 * scale), true);
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (scale));
    double frameSeconds = 0.0;
    double paintedPixels = 0.0;

    for (auto _ : state)
    {
        rig.feedFrame();
        rig.dirty->areas.clear();

        const auto start = std::chrono::steady_clock::now();
        rig.frames.frame();

        {
            const juce::Graphics::ScopedSaveState saved (g);

            if (live)
                g.reduceClipRegion (rig.dirty->areas);

            g.fillAll (ScreenPalette::background);
            rig.widget->paintEntireComponent (g, false);
        }

        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        frameSeconds += seconds;

        const auto area = live ? rig.dirty->areas.getBounds().getIntersection ({ 0, 0, 766, 296 }) : juce::Rectangle<int> (766, 296);
        paintedPixels += static_cast<double> (area.getWidth()) * area.getHeight() * scale * scale;
    }

    const auto frames = static_cast<double> (state.iterations());
    state.counters["core_percent"] = 100.0 * frameSeconds * kmeterBenchFramesPerSecond / frames;
    state.counters["dirty_bounds_px"] = paintedPixels / frames;
    state.SetLabel ((juce::String ("scale ") + juce::String (scale, 1) + (live ? ", what the frame repaints" : ", whole widget")).toStdString());
}

} // namespace

BENCHMARK (BM_KMeterWidgetFrame)->Args ({ 1, 1 })->Args ({ 2, 1 })->Args ({ 1, 0 })->Args ({ 2, 0 })->UseManualTime()->Unit (benchmark::kMicrosecond);
