// One painted frame of the quad VU screen's four live needle meters, per style, on the software
// renderer: the whole screen painted, and the frame the editor really paints, where each meter
// repaints only the sweep of its needles. The scale (in hundredths) is the screen's pixels per
// screen unit: 100 and 200 for the meters at scale 1.0 and 2.0, 63 and 126 for the editor at scale
// 1.0 and 2.0, whose main view shows each 800 x 480 screen 1224/1942 as large. Each meter reads its own VU pipeline,
// which plays a tone whose level swings slowly (its audio is untimed: that is the audio thread's and
// the worker's part). The "repainted" counter is the share of the screen's pixels a sweep frame
// paints.

#include "Dialwise/widgets/QSDW_NeedleMeterFeed.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <memory>

namespace
{

using NeedleBenchPipeline = juce::qs::dsp_meter::MPipeline_VU_dbfs<2, 2>;

constexpr double needleBenchRate = 48000.0;
constexpr int needleBenchFrameSamples = 800; // 1/60 s
constexpr int needleBenchScreenWidth = 800, needleBenchScreenHeight = 480;

/** The screen's background, under the four cells. */
class NeedleBenchScreenBackground final : public juce::Component
{
public:
    NeedleBenchScreenBackground() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff0b0909)); }
};

/** Four meters of a style where the quad VU screen puts them (cells 384 pixels wide), each fed from a
    pipeline of its own. */
struct NeedleBenchScreen
{
    explicit NeedleBenchScreen (VuMeterStyle style)
    {
        screen.setSize (needleBenchScreenWidth, needleBenchScreenHeight);
        const juce::Point<int> cells[] { { 14, 9 }, { 402, 9 }, { 14, 242 }, { 402, 242 } };

        for (size_t i = 0; i < 4; ++i)
        {
            auto& pipeline = *(pipelines[i] = std::make_unique<NeedleBenchPipeline> (clock));
            pipeline.engine().setScaleType (static_cast<int> (style));
            pipeline.prepare (needleBenchRate, needleBenchFrameSamples, 2);
            pipeline.engine().registerReaderThread();

            auto& meter = *(meters[i] = makeNeedleMeter (style));
            meter.setSize (380, juce::roundToInt (380.0f * meter.faceAspect()));
            meter.setTransform (juce::AffineTransform::scale (384.0f / 380.0f).translated (cells[i].toFloat()));
            meter.renderFaces();
            meter.setLit (true);
            screen.addAndMakeVisible (meter);

            feeds[i] = std::make_unique<QSDW_NeedleMeterFeed> (meter, style, pipeline, updater);
            feeds[i]->selectSource (QSDW_NeedleMeterFeed::Source::local, juce::NodeEntry::mono);
        }

        // Every needle in motion before the first timed frame.
        for (int f = 0; f < 60; ++f)
        {
            playFrame();

            for (auto& feed : feeds)
                feed->advance (1.0 / 60.0);
        }
    }

    ~NeedleBenchScreen()
    {
        for (auto& pipeline : pipelines)
            pipeline->engine().unregisterReaderThread();
    }

    /** 1/60 s of a 1 kHz tone into every pipeline, its level swinging between -26 and -2 dBFS over
        about three seconds, a different phase for each meter; the worker's part after it. */
    void playFrame()
    {
        for (size_t i = 0; i < 4; ++i)
        {
            const auto level = -14.0 + 12.0 * std::sin (0.035 * frame + 1.7 * static_cast<double> (i));
            const auto amplitude = std::pow (10.0, level / 20.0);

            for (int n = 0; n < needleBenchFrameSamples; ++n)
                for (int c = 0; c < 2; ++c)
                    block.setSample (c, n, static_cast<float> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0
                                                                                      * static_cast<double> (samples + n) / needleBenchRate)));

            auto& pipeline = *pipelines[i];
            pipeline.capture().push (block);

            while (pipeline.frameReady())
                pipeline.processFrame();

            pipeline.publish (1.0 / 60.0);
        }

        samples += needleBenchFrameSamples;
        ++frame;
        clock.advance (1.0 / 60.0);
    }

    /** The areas of the screen (in its own pixels) that the meters' changes cover. */
    juce::RectangleList<int> changedArea() const
    {
        juce::RectangleList<int> area;

        for (const auto& meter : meters)
        {
            const auto changes = meter->getChanges();

            for (int k = 0; k < changes.size(); ++k)
                area.add (screen.getLocalArea (meter.get(), changes[k]));
        }

        return area;
    }

    qs::platform::ManualEngineClock clock;
    std::array<std::unique_ptr<NeedleBenchPipeline>, 4> pipelines;
    Shm_Updater_VU_dbfs updater { clock };
    NeedleBenchScreenBackground screen;
    std::array<std::unique_ptr<QSDW_AnalogMeterInterface>, 4> meters;
    std::array<std::unique_ptr<QSDW_NeedleMeterFeed>, 4> feeds;
    juce::AudioBuffer<float> block { 2, needleBenchFrameSamples };
    juce::int64 samples = 0;
    int frame = 0;
};

float needleBenchScale (const benchmark::State& state)
{
    return static_cast<float> (state.range (1)) / 100.0f;
}

VuMeterStyle needleBenchStyle (const benchmark::State& state)
{
    return static_cast<VuMeterStyle> (state.range (0));
}

juce::Image needleBenchCanvas (float scale)
{
    return juce::Image (juce::Image::ARGB, juce::roundToInt (scale * needleBenchScreenWidth), juce::roundToInt (scale * needleBenchScreenHeight),
                        false, juce::SoftwareImageType());
}

/** A first paint at the scale, and the messages after it: the meters draw their faces for the
    resolution they are shown at, as they do after the first frame of an editor. */
void needleBenchFirstPaint (NeedleBenchScreen& bench, juce::Image& canvas, float scale)
{
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        bench.screen.paintEntireComponent (g, true);
    }

    const auto expected = juce::roundToInt (384.0f * scale);

    for (int i = 0; i < 100 && std::abs (bench.meters[0]->getLitFace().getWidth() - expected) > 1; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

/** Every frame paints the whole screen. */
void BM_NeedleMetersWholeFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto scale = needleBenchScale (state);
    NeedleBenchScreen bench (needleBenchStyle (state));
    auto canvas = needleBenchCanvas (scale);
    needleBenchFirstPaint (bench, canvas, scale);

    for (auto _ : state)
    {
        state.PauseTiming();
        bench.playFrame();
        state.ResumeTiming();

        for (auto& feed : bench.feeds)
            feed->advance (1.0 / 60.0);

        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        bench.screen.paintEntireComponent (g, true);
    }
}

/** Every frame paints only the sweeps of the needles that moved, as the editor's window does. */
void BM_NeedleMetersSweepFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto scale = needleBenchScale (state);
    NeedleBenchScreen bench (needleBenchStyle (state));
    auto canvas = needleBenchCanvas (scale);
    needleBenchFirstPaint (bench, canvas, scale);
    double repaintedShare = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        bench.playFrame();
        state.ResumeTiming();

        for (auto& feed : bench.feeds)
            feed->update (1.0 / 60.0);

        auto area = bench.changedArea();

        for (auto& meter : bench.meters)
            meter->repaintChanges();

        juce::RectangleList<int> clip;

        for (const auto& r : area)
            clip.add (r.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());

        {
            juce::Graphics g (canvas);
            g.reduceClipRegion (clip);
            g.addTransform (juce::AffineTransform::scale (scale));
            bench.screen.paintEntireComponent (g, true);
        }

        // The share of the screen's pixels painted (the list keeps no overlaps).
        juce::int64 pixels = 0;

        for (const auto& r : clip)
            pixels += static_cast<juce::int64> (r.getWidth()) * r.getHeight();

        repaintedShare += static_cast<double> (pixels) / (static_cast<double> (canvas.getWidth()) * canvas.getHeight());
    }

    state.counters["repainted"] = benchmark::Counter (repaintedShare / static_cast<double> (state.iterations()));
    state.counters["facePixels"] = benchmark::Counter (bench.meters[0]->getLitFace().getWidth());
}

void needleBenchArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "style", "scale" });

    for (const auto style : { 0, 1, 2, 3 })
        for (const auto scale : { 63, 100, 126, 200 })
            b->Args ({ style, scale });
}

} // namespace

BENCHMARK (BM_NeedleMetersWholeFrame)->Apply (needleBenchArguments)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_NeedleMetersSweepFrame)->Apply (needleBenchArguments)->Unit (benchmark::kMicrosecond);
