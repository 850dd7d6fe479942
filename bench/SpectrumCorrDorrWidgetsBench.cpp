// One display frame of each live widget and of each screen of the spectrum, correlation and Dorrough
// pages, with live data, on the software renderer at editor scale 1.0 and 2.0: the widget reads its
// source (a real engine fed with music-like audio, as the instance's own input) and paints what the
// frame repaints (for each bar or LED that moved, the span it moved over; the phase marker's old and
// new place). The screen benchmarks build the screen as the screen view does and paint those areas
// through the whole screen (its background, the widget and whatever lies over it). Argument "whole"
// 1 paints the whole widget or screen instead, as after a change of layout. The audio is fed outside
// the timing. At 60 Hz a frame of t ms costs 6 t % of one core; the editor shows two screens.

#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "Dialwise/screens/QSDW_DorrScr.h"
#include "Dialwise/screens/QSDW_RtaScr.h"
#include "Dialwise/widgets/QSDW_DorroughComponent.h"
#include "Dialwise/widgets/QSDW_RtaComponent.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "Dialwise/screens/QSDW_CorrScrMB.h"
#include "tests/framework/metering/PipelineDriver.h"
#include "tests/shared/kit/ManualFrameSource.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>

namespace
{

constexpr double SpectrumCorrDorrBenchRate = 48000.0;
constexpr int SpectrumCorrDorrBenchFrameSamples = 768; // 16 ms

/** A processor on a segment of the benchmark's own (its nodes manager gives the own instance id),
    local pipelines on a manual clock that stand for its own input, and frames stepped by hand. */
struct SpectrumCorrDorrBenchWorld
{
    SpectrumCorrDorrBenchWorld()
    {
        const auto name = "Local\\Quillstrand_Bench_" + std::to_string (::getpid());
        ::setenv (juce::QsSharedMemorySegment::nameOverrideVariable, name.c_str(), 1);
        processor = std::make_unique<Dwis_PluginInstance>();

        correlation30.setBandCount (30);
        correlation10.setBandCount (10);
        correlation3.setBandCount (3);
        spectrum.prepare (SpectrumCorrDorrBenchRate, SpectrumCorrDorrBenchFrameSamples, 2);
        dorrough.prepare (SpectrumCorrDorrBenchRate, SpectrumCorrDorrBenchFrameSamples, 2);

        for (auto* c : { &correlation30, &correlation10, &correlation3 })
        {
            c->setTimeConstant (100.0f);
            c->prepare (SpectrumCorrDorrBenchRate, SpectrumCorrDorrBenchFrameSamples, 2);
            c->engine().registerReaderThread();
        }

        spectrum.engine().registerReaderThread();
        dorrough.engine().registerReaderThread();
    }

    ~SpectrumCorrDorrBenchWorld()
    {
        processor.reset();
        ::unsetenv (juce::QsSharedMemorySegment::nameOverrideVariable);
    }

    QSDW_MeterContext context()
    {
        auto c = QSDW_MeterContext::of (*processor, animator);
        c.spectrum = &spectrum;
        c.correlation = { &correlation30, &correlation10, &correlation3 };
        c.dorrough = &dorrough;
        return c;
    }

    juce::var ownEntry() const
    {
        juce::NodeEntry e;
        e.instanceId = processor->getOwnInstanceId();
        e.channelMode = juce::NodeEntry::stereo;
        return juce::NodeEntry::toNaValue (e);
    }

    /** The screen of a type for the left side, as the screen view builds and places it. */
    std::unique_ptr<Dwis_ScreenInterface> screen (int type)
    {
        auto built = createScreen (type, 0, context());
        auto& component = built->getScreenComponent();
        component.setBounds (0, 0, 800, 480);
        component.setOpaque (true);
        component.setVisible (true);
        return built;
    }

    /** A tone sweep over noise, partly different on the right, with a kick twice a second. */
    static float music (int c, int i)
    {
        const auto t = i / SpectrumCorrDorrBenchRate;
        const auto noise = static_cast<float> ((static_cast<unsigned> (i * 1103515245u + 12345u + static_cast<unsigned> (c) * 7919u) >> 8) & 0xffff) / 65536.0f - 0.5f;
        const auto sweep = 0.35 * std::sin (6.283185307 * (300.0 * t + 200.0 * t * t));
        const auto beat = std::fmod (t, 0.5);
        const auto kick = beat < 0.12 ? 0.6 * std::exp (-beat * 30.0) * std::sin (6.283185307 * 55.0 * beat) : 0.0;
        return static_cast<float> (0.3 * noise + sweep + kick);
    }

    template <typename Pipeline>
    void feed (qs::test::PipelineDriver<Pipeline>& driver)
    {
        driver.feed (2, SpectrumCorrDorrBenchFrameSamples, music);
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    qs::platform::ManualEngineClock clock;
    qs::test::ManualFrameSource frames;
    Dwis_ScreenAnimator animator { frames };
    QSDW_MeterContext::FftPipeline spectrum { clock };
    QSDW_MeterContext::CorrelationPipeline correlation30 { clock }, correlation10 { clock }, correlation3 { clock };
    QSDW_MeterContext::DorrPipeline dorrough { clock };
    std::unique_ptr<Dwis_PluginInstance> processor;
};

/** Per iteration: 16 ms of audio through the pipeline (untimed), one frame, and the paint of what the
    frame repainted (`frameArea`, in the component's coordinates), or of the whole component, into an
    image at the scale. */
template <typename Pipeline>
void SpectrumCorrDorrBenchFrames (benchmark::State& state, SpectrumCorrDorrBenchWorld& world, Pipeline& pipeline,
                                  juce::Component& component, const std::function<juce::RectangleList<int>()>& frameArea)
{
    const auto scale = static_cast<float> (state.range (0));
    const auto whole = state.range (1) != 0;
    qs::test::PipelineDriver<Pipeline> driver (pipeline, world.clock, SpectrumCorrDorrBenchRate);
    juce::Image canvas (juce::Image::ARGB, juce::roundToInt (component.getWidth() * scale), juce::roundToInt (component.getHeight() * scale), true);
    auto pixels = 0.0;

    const auto paint = [&]
    {
        const auto area = whole ? juce::RectangleList<int> (component.getLocalBounds()) : frameArea();
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));

        if (g.reduceClipRegion (area))
            component.paintEntireComponent (g, true);

        for (const auto& r : area)
            pixels += r.getWidth() * r.getHeight() * scale * scale;
    };

    // Two seconds of audio and frames first, so that the bars have risen and the caches are warm.
    for (int i = 0; i < 125; ++i)
    {
        world.feed (driver);
        world.frames.frame (16);
        paint();
    }

    pixels = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        world.feed (driver);
        state.ResumeTiming();

        world.frames.frame (16);
        paint();
        benchmark::ClobberMemory();
    }

    state.counters["pixels_per_frame"] = benchmark::Counter (pixels, benchmark::Counter::kAvgIterations);
}

void BM_RtaWidgetFrame (benchmark::State& state)
{
    SpectrumCorrDorrBenchWorld world;
    world.processor->getDwisParamsManager().setNaParam (nullptr, 291, true);
    QSDW_RtaComponent view (world.context(), 0);
    view.setBounds (0, 0, 770, 450);
    view.setVisible (true);
    world.processor->getDwisParamsManager().setNaParam (nullptr, 420, world.ownEntry());
    SpectrumCorrDorrBenchFrames (state, world, world.spectrum, view, [&] { return view.getLastFrameArea(); });
}

/** The areas of a child's frame, in the coordinates of the screen that holds it. */
juce::RectangleList<int> SpectrumCorrDorrBenchInScreen (juce::Component& screen, juce::Component& child, const juce::RectangleList<int>& area)
{
    juce::RectangleList<int> mapped;

    for (const auto& r : area)
        mapped.add (screen.getLocalArea (&child, r));

    return mapped;
}

template <int Variant>
void SpectrumCorrDorrBenchCorrelationScreen (benchmark::State& state, SpectrumCorrDorrBenchWorld& world)
{
    auto built = world.screen (10 + Variant);
    auto& screen = dynamic_cast<QSDW_CorrScrMB<Variant>&> (*built);
    world.processor->getDwisParamsManager().setNaParam (nullptr, 422 + 2 * Variant, world.ownEntry());
    auto& pipeline = Variant == 0 ? world.correlation30 : Variant == 1 ? world.correlation10 : world.correlation3;
    auto markerBefore = 0.5f;

    SpectrumCorrDorrBenchFrames (state, world, pipeline, screen, [&]
    {
        auto area = SpectrumCorrDorrBenchInScreen (screen, screen.getBarsView(), screen.getBarsView().getLastFrameArea());
        auto& ruler = screen.getChart().getRuler();
        const auto marker = ruler.getMarkerBounds (markerBefore).getUnion (ruler.getMarkerBounds (ruler.getMarkerPosition()));
        markerBefore = ruler.getMarkerPosition();
        area.add (screen.getLocalArea (&ruler, marker.getSmallestIntegerContainer()));
        return area;
    });
}

void BM_CorrelationScreenFrame (benchmark::State& state)
{
    SpectrumCorrDorrBenchWorld world;
    world.processor->getDwisParamsManager().setNaParam (nullptr, 316, true);

    switch (state.range (2))
    {
        case 0: SpectrumCorrDorrBenchCorrelationScreen<0> (state, world); break;
        case 1: SpectrumCorrDorrBenchCorrelationScreen<1> (state, world); break;
        default: SpectrumCorrDorrBenchCorrelationScreen<2> (state, world); break;
    }
}

void BM_RtaScreenFrame (benchmark::State& state)
{
    SpectrumCorrDorrBenchWorld world;
    world.processor->getDwisParamsManager().setNaParam (nullptr, 291, true);
    auto built = world.screen (9);
    auto& screen = dynamic_cast<QSDW_RtaScr&> (*built);
    world.processor->getDwisParamsManager().setNaParam (nullptr, 420, world.ownEntry());
    SpectrumCorrDorrBenchFrames (state, world, world.spectrum, screen,
                                 [&] { return SpectrumCorrDorrBenchInScreen (screen, screen.getView(), screen.getView().getLastFrameArea()); });
}

void BM_DorroughScreenFrame (benchmark::State& state)
{
    SpectrumCorrDorrBenchWorld world;
    const auto type = static_cast<int> (state.range (2));
    world.processor->getDwisParamsManager().setNaParam (nullptr, 359, type);
    world.dorrough.engine().setScaleType (type);
    world.dorrough.engine().setReferenceShift (type == 3 ? 0.0f : 12.0f); // the music lies around -12 dBFS
    auto built = world.screen (15);
    auto& screen = dynamic_cast<QSDW_DorrScr&> (*built);
    world.processor->getDwisParamsManager().setNaParam (nullptr, 436, world.ownEntry());
    SpectrumCorrDorrBenchFrames (state, world, world.dorrough, screen,
                                 [&] { return SpectrumCorrDorrBenchInScreen (screen, screen.getDisplay(), screen.getDisplay().getLastFrameArea()); });
}

void BM_DorroughWidgetFrame (benchmark::State& state)
{
    SpectrumCorrDorrBenchWorld world;
    const auto type = static_cast<int> (state.range (2));
    world.processor->getDwisParamsManager().setNaParam (nullptr, 359, type);
    world.dorrough.engine().setScaleType (type);
    world.dorrough.engine().setReferenceShift (type == 3 ? 0.0f : 12.0f); // the music lies around -12 dBFS
    QSDW_DorroughComponent meter (world.context(), 0);
    meter.setBounds (0, 0, 766, 296);
    meter.setVisible (true);
    world.processor->getDwisParamsManager().setNaParam (nullptr, 436, world.ownEntry());
    SpectrumCorrDorrBenchFrames (state, world, world.dorrough, meter, [&] { return meter.getLastFrameArea(); });
}

} // namespace

BENCHMARK (BM_RtaWidgetFrame)->ArgNames ({ "scale", "whole" })->ArgsProduct ({ { 1, 2 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DorroughWidgetFrame)->ArgNames ({ "scale", "whole", "type" })->ArgsProduct ({ { 1, 2 }, { 0, 1 }, { 0, 3 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RtaScreenFrame)->ArgNames ({ "scale", "whole" })->ArgsProduct ({ { 1, 2 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CorrelationScreenFrame)->ArgNames ({ "scale", "whole", "variant" })->ArgsProduct ({ { 1, 2 }, { 0, 1 }, { 0, 1, 2 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DorroughScreenFrame)->ArgNames ({ "scale", "whole", "type" })->ArgsProduct ({ { 1, 2 }, { 0, 1 }, { 0, 3 } })->Unit (benchmark::kMicrosecond);
