#pragma once

#include "Dialwise/screens/QSDW_VuScr.h"
#include "Dialwise/screens/QSDW_VuScrCell.h"
#include "tests/Dialwise/screens/ScreenViewTestRig.h"
#include "tests/framework/metering/PipelineDriver.h"
#include "tests/framework/metering/TestSignals.h"

#include <cmath>
#include <memory>

namespace qs::test
{

/** VU screens of the screen rig's processor, whose own VU pipeline the test plays audio into as the
    audio thread and the worker would (on a manual engine clock), while the frames of 16 ms that the
    screens take come from the rig's frame source. */
struct VuScreenRig : ScreenRig
{
    using Pipeline = Dwis_PluginInstance::VuPipeline;

    static constexpr double sampleRate = 48000.0;
    static constexpr juce::uint32 frameMs = 16;
    static constexpr int samplesPerFrame = 768; // 16 ms at 48 kHz

    VuScreenRig() { pipeline().prepare (sampleRate, PipelineDriver<Pipeline>::maxBlockSize, 2); }

    Pipeline& pipeline() { return processor.getVuPipeline(); }
    QSDW_MeterContext context() { return { processor, processor.getDwisParamsManager(), *animator, frames }; }
    std::uint32_t ownId() { return processor.getNodesManager().getOwnInstanceId(); }

    /** A visible screen in the style NA 346 holds, as the screen view builds it. */
    std::unique_ptr<QSDW_VuScr> makeScreen (int side, int variant, int channel = 0, QSDW_VuScr* spanSource = nullptr)
    {
        auto screen = std::make_unique<QSDW_VuScr> (context(), side, static_cast<int> (na (346)), variant, channel, spanSource);
        screen->setVisible (true);
        return screen;
    }

    /** `count` frames of a 1 kHz sine peaking at `leftDb` and `rightDb` through the own pipeline. */
    void playSine (float leftDb, float rightDb, int count)
    {
        const double amplitudes[] { std::pow (10.0, leftDb / 20.0), std::pow (10.0, rightDb / 20.0) };

        for (int f = 0; f < count; ++f)
        {
            driver.feed (2, samplesPerFrame, [&] (int c, int n)
            {
                return static_cast<float> (amplitudes[c] * std::sin (signals::twoPi * 1000.0 * n / sampleRate));
            });
            frames.frame (frameMs);
        }
    }

    /** `count` frames while the pipeline gets no audio. */
    void idleFrames (int count)
    {
        for (int f = 0; f < count; ++f)
        {
            driver.idlePass (frameMs / 1000.0);
            frames.frame (frameMs);
        }
    }

    qs::platform::ManualEngineClock engineClock;
    PipelineDriver<Pipeline> driver { pipeline(), engineClock, sampleRate };
};

} // namespace qs::test
