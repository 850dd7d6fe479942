#pragma once

#include "framework/metering/LufsAudioCapture.h"
#include "framework/metering/LufsMeasurementControl.h"
#include "framework/metering/MEngine_LUFS.h"
#include "framework/metering/MHopPipeline.h"

namespace juce::qs::dsp_meter
{

/** The loudness pipeline: the measurement's control word, a loudness capture (K-weighting, true peak
    and both grids of 100 ms hops on the audio thread) and the loudness engine. Threads as MPipeline;
    the owner plays the measurement through control() (or the engine's forwarding setters) and sets
    the other loudness controls on engine(). */
template <int NumChannels>
class MPipeline_LUFS final : public MHopPipeline<NumChannels, MData_LUFS, LufsHop>
{
public:
    static constexpr double hopMs = LufsAudioCapture::hopMs;

    explicit MPipeline_LUFS (const ::qs::platform::EngineClock& clock = ::qs::platform::systemEngineClock())
        : lufsEngine (clock)
    {
        lufsCapture.setControl (&measurementControl);
        lufsEngine.setSources (&measurementControl, &lufsCapture);
    }

    /** Owner thread, worker switched off, no push running. The measurement goes on: what the audio
        thread measured before and the worker has not taken yet is taken now, and at the rate and
        channel count prepared before the hops in progress, the windows and the true peak's
        interpolation go on too (a host's new block size); at another rate they start empty, the true
        peak from silence (MEngine_LUFS::prepare). Allocates. */
    void prepare (double sampleRate, int blockSize, int channels) override
    {
        this->takeWaitingRecords();

        // Another rate (or a new render) ends the stream: what the measured hop in progress holds
        // joins the measurement now, since no record will carry it.
        const auto continues = lufsCapture.continuesStream (sampleRate, channels);

        if (! continues)
        {
            lufsEngine.takeMeasuredPeak (lufsCapture.takePeaksInProgress());
            lufsEngine.takeTimedInProgress (lufsCapture.getTimedInProgress());
        }

        lufsEngine.prepare (sampleRate, channels, continues);
        lufsEngine.resetResultRing();
        lufsCapture.prepare (sampleRate, blockSize, channels);
    }

    /** Owner, at a registration (no pass runs the pipeline): the timed samples of the hop in progress
        when the pipeline left the worker are the measurement's (paused or ended meanwhile, it took no
        more) and join its time before the capture starts again from empty; audio that waits from
        before is not measured (it may be long ago). Taken once: the capture keeps no samples in
        progress behind. */
    void startFromEmpty() override
    {
        lufsEngine.takeTimedInProgress (lufsCapture.takeTimedInProgress());
        MHopPipeline<NumChannels, MData_LUFS, LufsHop>::startFromEmpty();
    }

    /** Owner thread, before a prepare: the audio after it does not follow the audio before (a render
        after playback, or playback after a render), so the prepare starts the stream afresh, as at
        another rate. */
    void endStream() noexcept { lufsCapture.endStream(); }

    LufsAudioCapture& capture() noexcept override { return lufsCapture; }
    MEngine_LUFS<NumChannels>& engine() noexcept override { return lufsEngine; }
    const MEngine_LUFS<NumChannels>& engine() const noexcept { return lufsEngine; }

    /** The capture, by its own type (audio thread: push and skipBlock only). */
    LufsAudioCapture& lufsAudioCapture() noexcept { return lufsCapture; }

    /** The measurement's play state and auto play (see LufsMeasurementControl for the threads). */
    LufsMeasurementControl& control() noexcept { return measurementControl; }
    const LufsMeasurementControl& control() const noexcept { return measurementControl; }

private:
    LufsMeasurementControl measurementControl;
    LufsAudioCapture lufsCapture;
    MEngine_LUFS<NumChannels> lufsEngine;
};

} // namespace juce::qs::dsp_meter
