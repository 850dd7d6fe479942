// One painted frame of the quad VU screen with four live needles, on the software renderer: the
// screen's own frame step (each cell's feed reads the processor's VU pipeline and moves its meter),
// then the paint of what that frame changed (each meter's needle sweeps), beside the paint of the
// whole screen. The scale (in hundredths) is the screen's pixels per screen unit: 100 and 200 for the
// screen at scale 1.0 and 2.0, 63 and 126 for the editor at scale 1.0 and 2.0, whose main view shows
// each 800 x 480 screen 1224/1942 as large. The four cells show the own input as stereo, left, right
// and mono; its tone swings slowly and differently on each channel (the audio is untimed: it is the
// audio thread's and the worker's part). "repainted" is the share of the screen's pixels a frame
// paints.

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/screens/QSDW_VuScr.h"
#include "Dialwise/screens/QSDW_VuScrCell.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{

constexpr double vuScreenBenchRate = 48000.0;
constexpr int vuScreenBenchFrameSamples = 800; // 1/60 s
constexpr double vuScreenBenchFrameSeconds = 1.0 / 60.0;

/** Frames the benchmark hands out itself: one frame step per call of the screen's callback. */
class VuScreenBenchFrames final : public juce::QsAnimationFrameSource
{
public:
    std::unique_ptr<Attachment> attach (juce::Component&, std::function<void()>) override { return std::make_unique<Attachment>(); }
    juce::uint32 getMillisecondCounter() const override { return 0; }
};

struct VuScreenBench
{
    explicit VuScreenBench (VuMeterStyle style)
    {
        auto& params = processor.getDwisParamsManager();
        params.setNaParam (nullptr, 346, static_cast<int> (style));
        processor.getVuPipeline().prepare (vuScreenBenchRate, vuScreenBenchFrameSamples, 2);

        const int modes[] { juce::NodeEntry::stereo, juce::NodeEntry::leftChannel, juce::NodeEntry::rightChannel, juce::NodeEntry::mono };

        for (int i = 0; i < 4; ++i)
        {
            juce::NodeEntry entry;
            entry.instanceId = processor.getNodesManager().getOwnInstanceId();
            entry.channelMode = modes[i];
            entry.setName ("Main bus");
            params.setNaParam (nullptr, 428 + i, juce::NodeEntry::toNaValue (entry));
        }

        screen = std::make_unique<QSDW_VuScr> (QSDW_MeterContext { processor, processor.getDwisParamsManager(), animator, frames }, 0, static_cast<int> (style), 4, 0);
        screen->setVisible (true);

        // Every needle in motion before the first timed frame.
        for (int f = 0; f < 60; ++f)
        {
            playFrame();
            screen->advanceFrame (vuScreenBenchFrameSeconds);
        }
    }

    /** 1/60 s of a 1 kHz tone into the own pipeline, each channel's level swinging between -26 and
        -2 dBFS over about three seconds; the worker's part after it. */
    void playFrame()
    {
        auto& pipeline = processor.getVuPipeline();

        for (int c = 0; c < 2; ++c)
        {
            const auto level = -14.0 + 12.0 * std::sin (0.035 * frame + 2.1 * c);
            const auto amplitude = std::pow (10.0, level / 20.0);

            for (int n = 0; n < vuScreenBenchFrameSamples; ++n)
                block.setSample (c, n, static_cast<float> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0
                                                                                  * static_cast<double> (samples + n) / vuScreenBenchRate)));
        }

        pipeline.capture().push (block);

        while (pipeline.frameReady())
            pipeline.processFrame();

        pipeline.publish (vuScreenBenchFrameSeconds);
        samples += vuScreenBenchFrameSamples;
        ++frame;
    }

    /** The screen's frame step, keeping what each meter changed (in the screen's pixels): the feeds
        read and move the meters, which then repaint their changes. */
    juce::RectangleList<int> frameStep()
    {
        juce::RectangleList<int> changed;

        for (int i = 0; i < 4; ++i)
        {
            screen->getFeed (i)->update (vuScreenBenchFrameSeconds);
            auto& meter = *screen->getMeter (i);
            const auto changes = meter.getChanges();

            for (int k = 0; k < changes.size(); ++k)
                changed.add (screen->getLocalArea (&meter, changes[k]));

            meter.repaintChanges();
        }

        return changed;
    }

    Dwis_PluginInstance processor;
    VuScreenBenchFrames frames;
    Dwis_ScreenAnimator animator { frames };
    std::unique_ptr<QSDW_VuScr> screen;
    juce::AudioBuffer<float> block { 2, vuScreenBenchFrameSamples };
    juce::int64 samples = 0;
    int frame = 0;
};

float vuScreenBenchScale (const benchmark::State& state)
{
    return static_cast<float> (state.range (1)) / 100.0f;
}

juce::Image vuScreenBenchCanvas (float scale)
{
    return juce::Image (juce::Image::ARGB, juce::roundToInt (scale * 800.0f), juce::roundToInt (scale * 480.0f), false,
                        juce::SoftwareImageType());
}

/** A first paint at the scale, and the messages after it: the meters draw their faces for the
    resolution they are shown at, as they do after the first frame of an editor. */
void vuScreenBenchFirstPaint (VuScreenBench& bench, juce::Image& canvas, float scale)
{
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        bench.screen->paintEntireComponent (g, true);
    }

    const auto expected = juce::roundToInt (384.0f * scale);

    for (int i = 0; i < 100 && std::abs (bench.screen->getMeter (0)->getLitFace().getWidth() - expected) > 1; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

/** Every frame paints the whole screen. */
void BM_VuScreenWholeFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto scale = vuScreenBenchScale (state);
    VuScreenBench bench (static_cast<VuMeterStyle> (state.range (0)));
    auto canvas = vuScreenBenchCanvas (scale);
    vuScreenBenchFirstPaint (bench, canvas, scale);

    for (auto _ : state)
    {
        state.PauseTiming();
        bench.playFrame();
        state.ResumeTiming();

        bench.screen->advanceFrame (vuScreenBenchFrameSeconds);
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        bench.screen->paintEntireComponent (g, true);
    }
}

/** Every frame paints only what it changed, the needles' sweeps, as the editor's window does. */
void BM_VuScreenSweepFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto scale = vuScreenBenchScale (state);
    VuScreenBench bench (static_cast<VuMeterStyle> (state.range (0)));
    auto canvas = vuScreenBenchCanvas (scale);
    vuScreenBenchFirstPaint (bench, canvas, scale);
    double repaintedShare = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        bench.playFrame();
        state.ResumeTiming();

        juce::RectangleList<int> clip;

        for (const auto& r : bench.frameStep())
            clip.add (r.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());

        {
            juce::Graphics g (canvas);
            g.reduceClipRegion (clip);
            g.addTransform (juce::AffineTransform::scale (scale));
            bench.screen->paintEntireComponent (g, true);
        }

        juce::int64 pixels = 0;

        for (const auto& r : clip)
            pixels += static_cast<juce::int64> (r.getWidth()) * r.getHeight();

        repaintedShare += static_cast<double> (pixels) / (static_cast<double> (canvas.getWidth()) * canvas.getHeight());
    }

    state.counters["repainted"] = benchmark::Counter (repaintedShare / static_cast<double> (state.iterations()));
}

void vuScreenBenchArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "style", "scale" });

    for (const auto style : { 0, 1, 2, 3 })
        for (const auto scale : { 63, 100, 126, 200 })
            b->Args ({ style, scale });
}

} // namespace

BENCHMARK (BM_VuScreenWholeFrame)->Apply (vuScreenBenchArguments)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VuScreenSweepFrame)->Apply (vuScreenBenchArguments)->Unit (benchmark::kMicrosecond);
