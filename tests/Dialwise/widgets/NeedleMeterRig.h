#pragma once

#include "Dialwise/widgets/QSDW_NeedleMeterFeed.h"
#include "tests/framework/metering/PipelineDriver.h"
#include "tests/framework/metering/TestSignals.h"

#include <cmath>
#include <memory>

namespace qs::test
{

/** One needle meter of a style, laid out as the VU screen lays it out (380 pixels wide), fed live by a
    feed from a VU pipeline of its own that runs on a manual engine clock: the test plays audio into
    the pipeline as the audio thread and the worker would, and each display frame of 1/60 s then
    advances the feed. The calling thread is the pipeline's registered reader, as the editor's
    message thread is. A node updater stands by for the feed's node source. */
class NeedleMeterRig
{
public:
    using Pipeline = juce::qs::dsp_meter::MPipeline_VU_dbfs<2, 2>;

    static constexpr double sampleRate = 48000.0;
    static constexpr double frameSeconds = 1.0 / 60.0;
    static constexpr int samplesPerFrame = 800;

    /** The pipeline measures for `style`, with the reference shift its owner would give it. */
    explicit NeedleMeterRig (VuMeterStyle meterStyle, float referenceShift = 0.0f)
        : style (meterStyle), meter (makeNeedleMeter (meterStyle)), feed (*meter, meterStyle, pipeline, updater)
    {
        pipeline.engine().setScaleType (static_cast<int> (style));
        pipeline.engine().setReferenceShift (referenceShift);
        pipeline.prepare (sampleRate, PipelineDriver<Pipeline>::maxBlockSize, 2);
        pipeline.engine().registerReaderThread();
        meter->setSize (380, juce::roundToInt (380.0f * meter->faceAspect()));
        meter->renderFaces();
    }

    ~NeedleMeterRig() { pipeline.engine().unregisterReaderThread(); }

    /** `frames` display frames of a 1 kHz sine peaking at `leftDb` (left) and `rightDb` (right). */
    void playSine (float leftDb, float rightDb, int frames)
    {
        const double amplitudes[] { std::pow (10.0, leftDb / 20.0), std::pow (10.0, rightDb / 20.0) };

        for (int f = 0; f < frames; ++f)
        {
            driver.feed (2, samplesPerFrame, [&] (int c, int n)
            {
                return static_cast<float> (amplitudes[c] * std::sin (signals::twoPi * 1000.0 * n / sampleRate));
            });
            feed.advance (frameSeconds);
        }
    }

    void playSine (float dB, int frames) { playSine (dB, dB, frames); }

    /** `frames` display frames while the pipeline gets no audio (its worker keeps publishing). */
    void idleFrames (int frames, double seconds = frameSeconds)
    {
        for (int f = 0; f < frames; ++f)
        {
            driver.idlePass (seconds);
            feed.advance (seconds);
        }
    }

    /** Pixels between the needle's tip at `angle` and at its current angle. */
    float tipDistanceTo (float angle) const
    {
        const auto radius = meter->getPivot().getDistanceFrom (meter->getNeedleTip());
        return radius * 2.0f * std::abs (std::sin ((meter->getNeedleAngle() - angle) / 2.0f));
    }

    const VuMeterStyle style;
    qs::platform::ManualEngineClock clock;
    Pipeline pipeline { clock };
    Shm_Updater_VU_dbfs updater { clock };
    PipelineDriver<Pipeline> driver { pipeline, clock, sampleRate };
    std::unique_ptr<QSDW_AnalogMeterInterface> meter;
    QSDW_NeedleMeterFeed feed;
};

} // namespace qs::test
