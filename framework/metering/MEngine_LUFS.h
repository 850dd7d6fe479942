#pragma once

#include "framework/metering/HopGeometry.h"
#include "framework/metering/LufsAudioCapture.h"
#include "framework/metering/LufsContainers.h"
#include "framework/metering/LufsMeasurementControl.h"
#include "framework/metering/MData_LUFS.h"
#include "framework/metering/MHopEngine.h"
#include "framework/metering/MResponse_LUFS.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace juce::qs::dsp_meter
{

/** The loudness engine: momentary (400 ms) and short-term (3 s) loudness, gated integrated loudness,
    loudness range and the true-peak maximum, with the statistics of one measurement (maxima, the range
    of the integrated value, short-term counts outside two limits, the measured time, an off-target
    warning and a measurement number), driven by the measurement's control word.

    Its input is the loudness capture's records (LufsHop), one per 100 ms hop, measured on the audio
    thread: the K-weighted energy per channel and the true peak. Each 100 ms enters the windows when it
    is complete. Two sets of windows:
    - the shown ones take the hops of every sample (momentary, short-term and true peak follow the
      audio in every play state);
    - the measured ones take the hops of the measured grid only: the samples the capture was given
      while the measurement was READY or PLAYING, as if the other blocks had been cut out, from the
      first sample of the measurement's reset count on. The integrated loudness, the range, the
      momentary maximum, the limit counts and the true-peak maximum come from them alone, so they hold
      while PAUSED or STOPPED, and PLAYING after a pause goes on from the audio played before it.

    A new measurement (a reset) and a restart of the capture empty both sets of windows; a gap empties
    those it cut through; a prepare at another rate empties them too. They then fill again: the
    momentary and short-term values rise over 4 and 30 hops, reading lower than the audio, never
    higher. Those partly empty windows are shown but not measured: a hop enters the integrated loudness
    only once its 400 ms are all audio of the measurement, a short-term value enters the loudness range
    and the limit counts only once its 3 s are. A prepare at the same rate leaves them as they are.

    The measured time is the duration of the audio taken while PLAYING, counted on the audio thread in
    samples: the records carry theirs, and the hop in progress is added at each publish, so an offline
    render counts the programme's duration to the block and a host that stops calling the plug-in
    stops the time, although the worker goes on publishing. A gap (audio the capture had no room for)
    is not counted: the time is short by it, its true peak still reaches the maximum.

    A measurement's reset count comes from the control word: records of an older one are dropped, a
    newer one (from a record, or from the word at a publish, so that a reset shows while no audio
    comes) starts the statistics afresh with the time from 0.

    Threads
    - Worker: process, getData and the requests below (through MEngine's request bits), so the
      engine's own state changes only on the worker, between records.
    - Owner, any thread, lock-free: setRequestedPlayState, setRequestedTimer, resetMeasurement (on the
      control word), setTarget, setHoldWarning, setShortTermMin, setShortTermMax, resetTruePeakMax,
      resetMomentaryMax. The timer's value is taken over at the next publish; the resets and the limits
      before the next record or publish, whichever comes first.
    - Owner with the worker out of the pipeline: prepare, takeTimedInProgress, takeMeasuredPeak,
      setSources. */
template <int NumChannels>
class MEngine_LUFS : public MHopEngine<NumChannels, MData_LUFS, LufsHop>
{
public:
    using Base = MHopEngine<NumChannels, MData_LUFS, LufsHop>;
    using Response = typename Base::Response;
    using IntegrLufsContainer = lufs::IntegrLufsContainer;
    using LoudRangeContainer = lufs::LoudRangeContainer;
    using PlayState = lufs::LufsPlayState;

    static constexpr int momentaryBlocks = 4;  // 4 × 100 ms
    static constexpr int shortTermBlocks = 30; // 30 × 100 ms
    static constexpr double defaultShortTermMin = -90.0;
    static constexpr double defaultShortTermMax = -12.0;
    static constexpr int defaultTimerMs = 5000;
    static constexpr float defaultTarget = -23.0f;
    static constexpr double offTargetToleranceLu = 1.0;
    static constexpr double warningHoldMs = 3000.0;
    static constexpr float statisticsGateLufs = -70.0f; // an integrated value at or below: no gated block yet

    explicit MEngine_LUFS (const ::qs::platform::EngineClock& engineClock = ::qs::platform::systemEngineClock())
        : Base (MData_LUFS {}, engineClock)
    {
    }

    //==============================================================================================
    // Engine slots

    Response* getResponse() override { return &response; }

    /** Owner with the worker out of the pipeline, after it took the records still waiting: sets the
        windows' lengths for `sampleRate` and `channels` (at most NumChannels count). The measurement
        goes on: its histograms, statistics, counts and measured time stay (the time counts at the new
        rate from here on). Where the audio goes on (`continuesStream`: the rate and channel count
        prepared before, and no new render) the windows stay too, so a steady tone reads steady across
        a host's new block size; otherwise they start empty and the true peak shown starts from the
        floor. */
    void prepare (double sampleRate, int channels, bool continuesStream)
    {
        const auto sameStream = continuesStream;
        numActiveChannels = std::clamp (channels, 0, std::min (NumChannels, LufsHop::maxChannels));

        const auto hop = HopGeometry::of (sampleRate, LufsAudioCapture::hopMs, LufsAudioCapture::hopMs).hopLength;
        momentaryLength = std::max (1.0, static_cast<double> (hop) * momentaryBlocks);
        shortTermLength = std::max (1.0, static_cast<double> (hop) * shortTermBlocks);

        if (! sameStream)
        {
            clearShownWindows();
            clearMeasuredWindows();
            measuredTime.setSampleRate (sampleRate);
            timeSinceOffTarget.setSampleRate (sampleRate);
            this->accumulatedRecord.momentary = this->accumulatedRecord.shortTerm = -120.0f;
        }

        // At another rate the true peak shown starts anew with the audio (a render after playback shows
        // its own); at the same rate the audio goes on, and so does what it shows.
        if (! sameStream)
            for (auto* r : { &this->currentRecord, &this->accumulatedRecord })
                r->truePeak = -120.0;

        // The record the prepare hands out holds the capture's hop in progress as a publish does:
        // where the stream goes on, no record carried its samples yet (at another rate the pipeline
        // took them into the time already).
        const auto inProgress = sameStream && capture != nullptr ? timedSamplesInProgress (capture->getTimedInProgress()) : 0;
        const auto milliseconds = measuredTime.millisecondsWith (inProgress);
        copyStatisticsInto (this->currentRecord, milliseconds);
        copyStatisticsInto (this->accumulatedRecord, milliseconds);
    }

    /** Owner, in a prepare that ends the capture's stream (another rate): the PLAYING samples of the
        capture's measured hop in progress (LufsAudioCapture::getTimedInProgress), which no record
        will carry, join the measured time when they follow the last record taken. */
    void takeTimedInProgress (std::uint64_t serialAndSamples) noexcept
    {
        measuredTime.add (timedSamplesInProgress (serialAndSamples));
    }

    /** Owner, in a prepare that ends the capture's stream (another rate): the true peak of the
        capture's measured hop in progress (LufsAudioCapture::takePeaksInProgress) joins the maximum of
        the measurement it belongs to. */
    void takeMeasuredPeak (const LufsAudioCapture::MeasuredPeak& measured) noexcept
    {
        if (measured.resetCount == resetCount)
            truePeakMax = std::max (truePeakMax, truePeakDbOf (measured.peak));
    }

    /** The worker's side: the capture started again from empty; the windows start again too, what
        was measured stays. */
    void restartWindows() override
    {
        clearShownWindows();
        clearMeasuredWindows();
    }

    /** Worker: one record. */
    bool process (const LufsHop& hop) override
    {
        switch (hop.kind)
        {
            case LufsHop::Kind::shown:
                takeShownHop (hop);
                return true;

            case LufsHop::Kind::measured:
                takeMeasuredHop (hop);
                return false;

            case LufsHop::Kind::restart:
                // The measured grid starts again (a new measurement, or the capture restarted): its
                // hops before are no neighbours of those after, and what is shown starts afresh too.
                if (noteMeasuredGrid (hop))
                    restartWindows();

                return true;

            case LufsHop::Kind::gap:
                return takeGap (hop);
        }

        return false;
    }

    /** Worker, from publish: takes over the timer and the control word (a newer reset count starts
        the statistics afresh, so a reset shows while no audio comes) and hands out the accumulated
        record with the statistics and the measured time, the hop in progress included. The time since
        the previous publish (the second argument) is not used. */
    void getData (MData_LUFS& out, double) override
    {
        applyRequestedTimer();

        const auto word = control != nullptr ? control->snapshot() : LufsMeasurementControl::Snapshot {};

        if (LufsMeasurementControl::isNewerResetCount (word.resetCount, resetCount))
            adopt (word.resetCount);

        setPlayState (word.state);
        measurementNumber = word.measurementNumber;

        const auto inProgress = capture != nullptr ? timedSamplesInProgress (capture->getTimedInProgress()) : 0;
        const auto milliseconds = measuredTime.millisecondsWith (inProgress);

        // A timer of 0 s is reached as soon as the measurement plays, before any audio.
        if (playState == PlayState::PLAYING)
        {
            noteTimerReached (milliseconds);

            if (timerReached != 0)
                watchIntegrated (static_cast<float> (integrated.result()));
        }

        copyStatisticsInto (this->currentRecord, milliseconds);
        copyStatisticsInto (this->accumulatedRecord, milliseconds);
        out = this->accumulatedRecord;
    }

    //==============================================================================================
    // Owners

    /** Owner with the worker out of the pipeline: the control word that plays the measurement and the
        capture whose hop in progress counts at publishes; nullptr for none (then the measurement stays
        READY). Both must outlive the engine's use. */
    void setSources (LufsMeasurementControl* controlToUse, const LufsAudioCapture* captureToRead) noexcept
    {
        control = controlToUse;
        capture = captureToRead;
    }

    /** Any thread: the measurement starts afresh (histograms, statistics and records) with its time
        from 0, so that the timer has to be reached again; the play state and the measurement number
        stay. On the control word: the audio thread's next block starts the measured grid again. */
    void resetMeasurement() noexcept
    {
        if (control != nullptr)
            control->resetMeasurement();
    }

    /** Any thread: asks the worker to clear the true peak and its maximum. */
    void resetTruePeakMax() noexcept { this->postRequests (resetTruePeakMaxRequest); }

    /** Any thread: asks the worker to clear the momentary loudness, its windows and its maximum. */
    void resetMomentaryMax() noexcept { this->postRequests (resetMomentaryMaxRequest); }

    /** Any thread: the lower short-term limit (LUFS); its count restarts at 0 when the limit differs
        from the one the engine has. */
    void setShortTermMin (double lufs) noexcept
    {
        requestedShortTermMin.store (lufs, std::memory_order_release);
        this->postRequests (shortTermMinRequest);
    }

    /** Any thread: the upper short-term limit (LUFS); its count restarts at 0 when the limit differs
        from the one the engine has. */
    void setShortTermMax (double lufs) noexcept
    {
        requestedShortTermMax.store (lufs, std::memory_order_release);
        this->postRequests (shortTermMaxRequest);
    }

    /** Owner: the play state (LufsMeasurementControl::requestPlayState); the audio thread's next block
        is measured by it, the worker shows it from its next publish. */
    void setRequestedPlayState (PlayState state) noexcept
    {
        if (control != nullptr)
            control->requestPlayState (state);
    }

    /** Owner: the timer (ms) after which the integrated value is watched. One other than the timer the
        engine runs with stops a running or paused measurement and starts the next afresh
        (LufsMeasurementControl::startNewIntegrationTime); the worker takes the value at its next
        publish. */
    void setRequestedTimer (int milliseconds) noexcept
    {
        requestedTimerMs.store (milliseconds, std::memory_order_release);

        if (milliseconds != getTimer() && control != nullptr)
            control->startNewIntegrationTime();
    }

    /** Any thread: the target loudness (LUFS) that the warning compares against. */
    void setTarget (float lufs) noexcept { target.store (lufs, std::memory_order_release); }

    /** Any thread: while set, a raised warning stays on until the next reset. */
    void setHoldWarning (bool shouldHold) noexcept { holdWarning.store (shouldHold, std::memory_order_release); }

    /** Any thread: the play state of the control word (what the audio thread measures by now), the
        play state the worker showed at its last publish, and the applied timer (ms). */
    PlayState getRequestedPlayState() const noexcept { return control != nullptr ? control->snapshot().state : PlayState::READY; }
    PlayState getPlayState() const noexcept { return appliedPlayState.load (std::memory_order_acquire); }
    int getTimer() const noexcept { return appliedTimerMs.load (std::memory_order_acquire); }

protected:
    static constexpr std::uint32_t resetTruePeakMaxRequest = 1u << 1;
    static constexpr std::uint32_t resetMomentaryMaxRequest = 1u << 2;
    static constexpr std::uint32_t shortTermMinRequest = 1u << 3;
    static constexpr std::uint32_t shortTermMaxRequest = 1u << 4;

    /** Worker: the owners' requests, before the next record or publish. */
    void handleRequests (std::uint32_t bits) override
    {
        if ((bits & resetTruePeakMaxRequest) != 0)
        {
            truePeakMax = -120.0f;

            for (auto* r : { &this->currentRecord, &this->accumulatedRecord })
            {
                r->truePeak = -120.0;
                r->truePeakMax = -120.0f;
            }

            this->restartReaders();
        }

        if ((bits & resetMomentaryMaxRequest) != 0)
        {
            // The momentary windows refill from silence; the short-term ones are untouched.
            for (auto* rings : { &shownRings, &measuredRings })
                for (auto& channel : *rings)
                    channel.momentary = {};

            measuredMomentaryHops = 0;
            momentaryMax = -120.0f;

            for (auto* r : { &this->currentRecord, &this->accumulatedRecord })
            {
                r->momentary = -120.0f;
                r->momentaryMax = -120.0f;
            }

            this->restartReaders();
        }

        // A limit counts afresh only when it changes: the same one given again (a screen that shows
        // the measurement again hands over its settings) leaves the count as it is.
        if ((bits & shortTermMinRequest) != 0)
        {
            const auto limit = requestedShortTermMin.load (std::memory_order_acquire);

            if (limit != shortTermMin)
            {
                shortTermMin = limit;
                shortTermBelowMin = this->currentRecord.shortTermBelowMin = this->accumulatedRecord.shortTermBelowMin = 0;
            }
        }

        if ((bits & shortTermMaxRequest) != 0)
        {
            const auto limit = requestedShortTermMax.load (std::memory_order_acquire);

            if (limit != shortTermMax)
            {
                shortTermMax = limit;
                shortTermAboveMax = this->currentRecord.shortTermAboveMax = this->accumulatedRecord.shortTermAboveMax = 0;
            }
        }
    }

private:
    /** The last `Size` block energies of one channel, oldest overwritten first. */
    template <int Size>
    struct BlockRing
    {
        std::array<double, Size> energies {};
        int lastIndex = Size - 1;

        /** Puts `e` in place of the oldest energy and returns the sum of all of them. */
        double push (double e) noexcept
        {
            lastIndex = (lastIndex + 1) % Size;
            energies[static_cast<size_t> (lastIndex)] = e;

            auto sum = 0.0;
            for (const auto v : energies)
                sum += v;

            return sum;
        }
    };

    struct ChannelRings
    {
        BlockRing<momentaryBlocks> momentary;
        BlockRing<shortTermBlocks> shortTerm;
    };

    /** The powers of the windows after a hop entered them. */
    struct WindowPowers
    {
        double momentary = 0.0, shortTerm = 0.0;
    };

    /** A duration of audio, counted in samples so that it is exact however the audio comes in blocks
        and hops; what was counted at an earlier rate is kept in ms. */
    class AudioDuration
    {
    public:
        void add (std::int64_t samples) noexcept { count += samples; }

        void clear() noexcept
        {
            earlierMs = 0.0;
            count = 0;
        }

        /** Counts at `rate` (Hz) from now on; the duration so far stays. */
        void setSampleRate (double rate) noexcept
        {
            earlierMs = milliseconds();
            count = 0;
            sampleRate = rate;
        }

        double milliseconds() const noexcept { return millisecondsWith (0); }

        /** The duration with `extra` samples more at the current rate. */
        double millisecondsWith (std::int64_t extra) const noexcept
        {
            return sampleRate > 0.0 ? earlierMs + static_cast<double> (count + extra) * 1000.0 / sampleRate : earlierMs;
        }

    private:
        double sampleRate = 0.0, earlierMs = 0.0;
        std::int64_t count = 0; // samples at sampleRate
    };

    /** Channel weights by index (left, right, centre, left and right surround). */
    static double channelWeight (int channel) noexcept
    {
        constexpr std::array<double, 5> weights { 1.0, 1.0, 1.0, 1.41, 1.41 };
        return channel < static_cast<int> (weights.size()) ? weights[static_cast<size_t> (channel)] : 1.0;
    }

    /** A true peak (linear) in dBTP, -120 at the floor. */
    static float truePeakDbOf (float magnitude) noexcept
    {
        return static_cast<float> (20.0 * std::log10 (std::max (static_cast<double> (magnitude), 1.0e-6)));
    }

    /** Worker: the hop's energies into `rings`; the weighted powers of their windows. */
    WindowPowers enter (std::array<ChannelRings, NumChannels>& rings, const LufsHop& hop) const noexcept
    {
        WindowPowers p;
        const auto channels = std::min (numActiveChannels, static_cast<int> (hop.numChannels));

        for (int c = 0; c < channels; ++c)
        {
            const auto index = static_cast<size_t> (c);
            const auto e = hop.energy[index];
            const auto weight = channelWeight (c);
            p.momentary += rings[index].momentary.push (e) / momentaryLength * weight;
            p.shortTerm += rings[index].shortTerm.push (e) / shortTermLength * weight;
        }

        return p;
    }

    /** Worker: a hop of the shown grid: momentary, short-term and true peak. */
    void takeShownHop (const LufsHop& hop) noexcept
    {
        const auto p = enter (shownRings, hop);
        auto& current = this->currentRecord;
        current.momentary = static_cast<float> (IntegrLufsContainer::loudnessOf (p.momentary));
        current.shortTerm = static_cast<float> (IntegrLufsContainer::loudnessOf (p.shortTerm));
        current.truePeak = truePeakDbOf (hop.truePeak);
    }

    /** Worker: a hop of the measured grid, into the statistics of its measurement. */
    void takeMeasuredHop (const LufsHop& hop)
    {
        if (! noteMeasuredGrid (hop))
            return;

        const auto p = enter (measuredRings, hop);
        measuredMomentaryHops = std::min (measuredMomentaryHops + 1, momentaryBlocks);
        measuredShortTermHops = std::min (measuredShortTermHops + 1, shortTermBlocks);

        const auto momentaryComplete = measuredMomentaryHops >= momentaryBlocks;
        const auto shortTermComplete = measuredShortTermHops >= shortTermBlocks;
        const auto momentary = static_cast<float> (IntegrLufsContainer::loudnessOf (p.momentary));
        const auto shortTerm = static_cast<float> (IntegrLufsContainer::loudnessOf (p.shortTerm));

        // Only short-term values above the integrated relative gate (in whole LU, towards zero) count.
        const auto gate = static_cast<float> (integrated.getRelativeGateKey() / 10);

        if (shortTermComplete && shortTerm > gate)
        {
            if (shortTerm < shortTermMin)
                ++shortTermBelowMin;

            if (shortTerm > shortTermMax)
                ++shortTermAboveMax;
        }

        if (momentaryComplete)
            integrated.add (static_cast<float> (p.momentary));

        if (shortTermComplete)
            loudnessRange.add (static_cast<float> (p.shortTerm));

        momentaryMax = std::max (momentaryMax, momentary);
        truePeakMax = std::max (truePeakMax, truePeakDbOf (hop.truePeak));

        if (hop.timedSamples > 0)
        {
            measuredTime.add (hop.timedSamples);
            timeSinceOffTarget.add (hop.timedSamples);
            noteTimerReached (measuredTime.milliseconds());

            if (timerReached != 0)
                watchIntegrated (static_cast<float> (integrated.result()));
        }
    }

    /** Worker: records the capture had no room for. Their peaks reach the true peak and its maximum;
        the windows they held a part of start again, so that none joins audio across the gap. */
    bool takeGap (const LufsHop& gap) noexcept
    {
        const auto shows = gap.numSamples > 0;

        if (shows)
        {
            clearShownWindows();
            this->currentRecord.truePeak = truePeakDbOf (gap.truePeak);
        }

        if (gap.measuredLost && noteMeasuredGrid (gap))
        {
            truePeakMax = std::max (truePeakMax, truePeakDbOf (gap.measuredTruePeak));
            clearMeasuredWindows();
        }

        return shows;
    }

    /** Worker: a record of the measured grid came (a hop, a restart, a gap with such records): a
        newer reset count is adopted, and the grid's serial noted. Returns whether the record belongs
        to the measurement now current (an older one's records are dropped). */
    bool noteMeasuredGrid (const LufsHop& hop) noexcept
    {
        if (LufsMeasurementControl::isNewerResetCount (hop.resetCount, resetCount))
            adopt (hop.resetCount);

        lastSerial = hop.serialAfter;
        lastSerialResetCount = hop.resetCount;
        return hop.resetCount == resetCount;
    }

    /** Worker: the capture's measured hop in progress, when it follows the last record taken of the
        current measurement: its PLAYING samples; else 0 (a figure may be short for a publish, never
        count a sample twice). */
    std::int64_t timedSamplesInProgress (std::uint64_t serialAndSamples) const noexcept
    {
        const auto serial = static_cast<std::uint32_t> (serialAndSamples >> 32);
        return serial == lastSerial && lastSerialResetCount == resetCount ? static_cast<std::int64_t> (serialAndSamples & 0xffffffffu) : 0;
    }

    /** Worker: a newer measurement (or the same started afresh): the statistics restart, the time
        from 0. */
    void adopt (std::uint32_t newResetCount) noexcept
    {
        resetCount = newResetCount;
        measuredTime.clear();
        resetMeasurementNow();
    }

    /** Worker (or the owner in a prepare): the shown windows empty, and what the current record shows
        of them and of the true peak since the last hop with them. */
    void clearShownWindows() noexcept
    {
        for (auto& channel : shownRings)
            channel = {};

        auto& current = this->currentRecord;
        current.truePeak = -120.0;
        current.momentary = current.shortTerm = -120.0f;
    }

    void clearMeasuredWindows() noexcept
    {
        for (auto& channel : measuredRings)
            channel = {};

        measuredMomentaryHops = measuredShortTermHops = 0;
    }

    void setPlayState (PlayState s) noexcept
    {
        playState = s;
        appliedPlayState.store (s, std::memory_order_release);
    }

    /** Worker: the timer's value (the control word starts the new measurement that goes with it). */
    void applyRequestedTimer() noexcept
    {
        const auto requested = requestedTimerMs.load (std::memory_order_acquire);

        if (requested == timerMs)
            return;

        timerMs = requested;
        appliedTimerMs.store (requested, std::memory_order_release);
    }

    /** Worker, while PLAYING: the timer is reached once the measured time has come to it. */
    void noteTimerReached (double milliseconds) noexcept
    {
        if (milliseconds >= timerMs)
            timerReached = 1;
    }

    /** Worker, while PLAYING after the timer, for every measured hop and at every publish: the warning
        against the target and the range of the integrated value. Without a gated block there is no
        integrated loudness yet (it rests at -120), which is neither off target nor a value. */
    void watchIntegrated (float integratedNow) noexcept
    {
        if (integratedNow <= statisticsGateLufs)
            return;

        const auto offTargetNow = std::abs (target.load (std::memory_order_acquire) - integratedNow) > offTargetToleranceLu;
        offTarget = offTargetNow ? 1 : 0;

        if (offTargetNow)
        {
            timeSinceOffTarget.clear();
            warning = 1;
            warningHeld = 1;
        }
        else if (! holdWarning.load (std::memory_order_acquire))
        {
            warning = 0;

            if (timeSinceOffTarget.milliseconds() > warningHoldMs)
                warningHeld = 0;
        }

        if (integratedNow != lastIntegrated)
        {
            lastIntegrated = integratedNow;
            integratedMin = std::min (integratedMin, integratedNow);
            integratedMax = std::max (integratedMax, integratedNow);
        }
    }

    void copyStatisticsInto (MData_LUFS& r, double measuredMilliseconds) const noexcept
    {
        r.integrated = static_cast<float> (integrated.result());
        r.loudnessRange = static_cast<float> (loudnessRange.result());
        r.shortTermBelowMin = shortTermBelowMin;
        r.shortTermAboveMax = shortTermAboveMax;
        r.truePeakMax = truePeakMax;
        r.momentaryMax = momentaryMax;
        r.lastIntegrated = lastIntegrated;
        r.integratedMin = integratedMin;
        r.integratedMax = integratedMax;
        r.warning = warning;
        r.warningHeld = warningHeld;
        r.timerReached = timerReached;
        r.measuredTime = measuredMilliseconds;
        r.measurementNumber = measurementNumber;
    }

    /** Worker: a fresh measurement (the measured time is left to the caller); the windows start empty. */
    void resetMeasurementNow() noexcept
    {
        restartWindows();
        integrated.reset();
        loudnessRange.reset();

        truePeakMax = -120.0f;
        momentaryMax = -120.0f;
        lastIntegrated = -120.0f;
        integratedMin = 120.0f;
        integratedMax = -120.0f;
        shortTermBelowMin = shortTermAboveMax = 0;
        timerReached = offTarget = warning = warningHeld = 0;
        timeSinceOffTarget.clear();

        const auto milliseconds = measuredTime.milliseconds();
        copyStatisticsInto (this->currentRecord, milliseconds);
        copyStatisticsInto (this->accumulatedRecord, milliseconds);
        this->restartReaders();
    }

    LufsMeasurementControl* control = nullptr;   // set by the owner before the worker runs
    const LufsAudioCapture* capture = nullptr;   // set by the owner before the worker runs
    MResponse_LUFS<NumChannels> response;

    // Worker only.
    std::array<ChannelRings, NumChannels> shownRings {};    // every hop
    std::array<ChannelRings, NumChannels> measuredRings {}; // the hops of READY and PLAYING
    int numActiveChannels = 0;
    double momentaryLength = 1.0, shortTermLength = 1.0; // samples per window
    int measuredMomentaryHops = 0, measuredShortTermHops = 0; // measured hops since the windows were cleared (capped)
    IntegrLufsContainer integrated;
    LoudRangeContainer loudnessRange;
    double shortTermMin = defaultShortTermMin, shortTermMax = defaultShortTermMax;
    std::int32_t shortTermBelowMin = 0, shortTermAboveMax = 0;
    PlayState playState = PlayState::READY;
    std::uint32_t resetCount = 0;                          // of the measurement now current
    std::uint32_t lastSerial = 0, lastSerialResetCount = 0; // of the last record of the measured grid
    AudioDuration measuredTime, timeSinceOffTarget;        // audio taken in while PLAYING
    int timerMs = defaultTimerMs;
    float truePeakMax = -120.0f, momentaryMax = -120.0f, lastIntegrated = -120.0f;
    float integratedMin = 120.0f, integratedMax = -120.0f;
    std::uint8_t timerReached = 0, offTarget = 0, warning = 0, warningHeld = 0;
    std::int32_t measurementNumber = 0;

    // Written by owners, read by the worker.
    std::atomic<int> requestedTimerMs { defaultTimerMs };
    std::atomic<float> target { defaultTarget };
    std::atomic<bool> holdWarning { false };
    std::atomic<double> requestedShortTermMin { defaultShortTermMin };
    std::atomic<double> requestedShortTermMax { defaultShortTermMax };

    // Written by the worker, read by anyone.
    std::atomic<PlayState> appliedPlayState { PlayState::READY };
    std::atomic<int> appliedTimerMs { defaultTimerMs };
};

} // namespace juce::qs::dsp_meter
