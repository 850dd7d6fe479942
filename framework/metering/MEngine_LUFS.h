#pragma once

#include "framework/metering/LufsAudioCapture.h"
#include "framework/metering/LufsContainers.h"
#include "framework/metering/MData_LUFS.h"
#include "framework/metering/MEngine.h"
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
    warning and a measurement number), driven by a play state.

    Frames come from the loudness capture (K-weighted already) as 400 ms windows every 100 ms. Each
    frame's oldest 100 ms enters the block rings, so every 100 ms of audio is counted exactly once, and
    the values lag the input by 300 ms. The true peak comes from the capture, which measures it on the
    oversampled input when the audio is pushed.

    After a prepare or a reset the rings fill from silence: the momentary and short-term values rise
    over 4 and 30 hops. Those partly empty windows are shown but not measured: a block enters the
    integrated loudness only once its 400 ms are all audio since the reset, a short-term value enters
    the loudness range and the limit counts only once its 3 s are; otherwise the silence before a
    measurement would pull the integrated value down and widen the range.

    Two sets of rings: the shown ones take every hop (momentary, short-term and true peak follow the
    audio in every state); the measured ones take only the hops that arrived in READY or PLAYING (a
    hop enters 300 ms after it arrived, so the state it arrived in is kept until then). While PAUSED
    or STOPPED the integrated loudness, the range, the limit counts and the maxima therefore hold, and
    PLAYING after a pause goes on from the audio played before it, as if the pause had been cut out.

    The measured time is the duration of the audio taken in while PLAYING, counted in samples: an
    offline render counts the programme's duration, not the render's, and a host that stops calling
    the plug-in stops the time, although the worker goes on publishing. The timer and the warning's
    hold run on the same time.

    Threads
    - Worker: process, getData and the requests below (through MEngine's request bits), so the
      engine's own state changes only on the worker, between frames.
    - Owner, any thread, lock-free: setRequestedPlayState, setRequestedTimer, setTarget,
      setHoldWarning, setShortTermMin, setShortTermMax, resetMeasurement, resetTruePeakMax,
      resetMomentaryMax. Play state and timer are taken over at the next publish; the resets and the
      limits before the next frame or publish, whichever comes first.
    - Owner with the worker out of the pipeline: prepare, setTruePeakSource. */
template <int NumChannels>
class MEngine_LUFS : public MEngine<NumChannels, MData_LUFS>
{
public:
    using Base = MEngine<NumChannels, MData_LUFS>;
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

    /** Owner with the worker out of the pipeline: sizes the block rings for `sampleRate` and
        `channels` (at most NumChannels count), clears them and returns the records to their initial
        values. The measurement goes on: the histograms, the statistics and the measured time keep
        their content (the time counts at the new rate from here on). */
    void prepare (double sampleRate, int frameLength, int channels) override
    {
        static_cast<void> (frameLength);
        numActiveChannels = std::clamp (channels, 0, NumChannels);

        // Window lengths in samples: 400 ms and 3 s.
        momentaryLength = std::max (1.0, std::nearbyint (sampleRate * 0.4));
        shortTermLength = std::max (1.0, std::nearbyint (sampleRate * 3.0));

        restartFrames();

        this->currentRecord = MData_LUFS {};
        this->accumulatedRecord = MData_LUFS {};
        measuredTime.setSampleRate (sampleRate);
        timeSinceOffTarget.setSampleRate (sampleRate);
        timeSinceOffTarget.clear();
    }

    /** The worker's side: the block rings empty and the provider's padding is expected again, so that
        nothing of the audio before enters the windows, and silence in front of the new audio is not
        measured. The measurement (histograms, statistics) goes on. */
    void restartFrames() override
    {
        clearRings();

        // The provider's first frames are silent but for their newest hops; how many hops of padding
        // enter first is known once the first frame shows the window and hop lengths.
        paddingHopsLeft = -1;
    }

    /** Worker: one frame (400 ms of K-weighted audio, oldest first; `numNew` = the 100 ms hop). */
    void process (juce::AudioBuffer<float>& frame, int numNew) override
    {
        const auto channels = std::min (frame.getNumChannels(), numActiveChannels);
        const auto hop = std::clamp (numNew, 0, frame.getNumSamples());
        const auto measuringNow = playState == PlayState::READY || playState == PlayState::PLAYING;
        const auto measuring = tookHopWhileMeasuring (frame.getNumSamples(), hop, measuringNow);

        // The time counts the audio as it arrives: the frame's newest hop.
        if (playState == PlayState::PLAYING)
        {
            measuredTime.add (hop);
            timeSinceOffTarget.add (hop);
            noteTimerReached();
        }

        auto momentaryPower = 0.0f, shortTermPower = 0.0f;
        auto measuredMomentaryPower = 0.0f, measuredShortTermPower = 0.0f;

        for (int c = 0; c < channels; ++c)
        {
            // The oldest hop of the window: it has just become 300 ms old and enters exactly once.
            const auto e = sumOfSquares (frame.getReadPointer (c), hop);
            const auto index = static_cast<size_t> (c);
            const auto weight = channelWeight (c);

            momentaryPower += ringPower (shownRings[index].momentary, e, momentaryLength, weight);
            shortTermPower += ringPower (shownRings[index].shortTerm, e, shortTermLength, weight);

            if (measuring)
            {
                measuredMomentaryPower += ringPower (measuredRings[index].momentary, e, momentaryLength, weight);
                measuredShortTermPower += ringPower (measuredRings[index].shortTerm, e, shortTermLength, weight);
            }
        }

        const auto padding = takePaddingHop (frame.getNumSamples(), hop);

        auto& current = this->currentRecord;
        current.momentary = static_cast<float> (IntegrLufsContainer::loudnessOf (momentaryPower));
        current.shortTerm = static_cast<float> (IntegrLufsContainer::loudnessOf (shortTermPower));
        current.truePeak = takeTruePeak();

        // Every frame enters the statistics, however many frames a worker pass processes before it
        // publishes (a large host block brings several). The true peak is the newest audio's.
        if (measuringNow)
            truePeakMax = std::max (truePeakMax, static_cast<float> (current.truePeak));

        if (! measuring)
        {
            current.integrated = static_cast<float> (integrated.result());
            current.loudnessRange = static_cast<float> (loudnessRange.result());
            return;
        }

        if (! padding)
        {
            momentaryHops = std::min (momentaryHops + 1, momentaryBlocks);
            shortTermHops = std::min (shortTermHops + 1, shortTermBlocks);
        }

        const auto momentaryComplete = momentaryHops >= momentaryBlocks;
        const auto shortTermComplete = shortTermHops >= shortTermBlocks;
        const auto measuredMomentary = static_cast<float> (IntegrLufsContainer::loudnessOf (measuredMomentaryPower));
        const auto measuredShortTerm = static_cast<float> (IntegrLufsContainer::loudnessOf (measuredShortTermPower));

        // Only short-term values above the integrated relative gate (in whole LU, towards zero) count.
        const auto gate = static_cast<float> (integrated.getRelativeGateKey() / 10);

        if (shortTermComplete && measuredShortTerm > gate)
        {
            if (measuredShortTerm < shortTermMin)
                ++current.shortTermBelowMin;

            if (measuredShortTerm > shortTermMax)
                ++current.shortTermAboveMax;
        }

        current.integrated = static_cast<float> (momentaryComplete ? integrated.add (measuredMomentaryPower) : integrated.result());
        current.loudnessRange = static_cast<float> (shortTermComplete ? loudnessRange.add (measuredShortTermPower)
                                                                      : loudnessRange.result());

        momentaryMax = std::max (momentaryMax, measuredMomentary);

        if (playState == PlayState::PLAYING && timerReached != 0)
            watchIntegrated (current.integrated);
    }

    /** Worker, from publish: applies the requested play state and timer and hands out the
        accumulated record with the statistics. The time since the previous publish (the second
        argument) is not used: the measured time, the maxima and the range of the integrated value
        are taken from every frame as it is processed. */
    void getData (MData_LUFS& out, double) override
    {
        // The timer first: a new timer stops the measurement that runs, but must not stop the one
        // that a PLAYING requested together with it is about to start.
        applyRequestedTimer();
        applyRequestedPlayState();

        // A timer of 0 s is reached as soon as the measurement plays, before any audio.
        if (playState == PlayState::PLAYING)
            noteTimerReached();

        // Once more at the publish: the timer may have been reached just now, or the target changed.
        auto& current = this->currentRecord;

        if (playState == PlayState::PLAYING && timerReached != 0)
            watchIntegrated (current.integrated);

        copyStatisticsInto (current);
        copyStatisticsInto (this->accumulatedRecord);
        out = this->accumulatedRecord;
    }

    //==============================================================================================
    // Owners

    /** Owner with the worker out of the pipeline: the capture whose true-peak maximum this engine takes
        once per frame (and clears on resets); nullptr for none (true peak then reads -120). */
    void setTruePeakSource (LufsAudioCapture* capture) noexcept { truePeakSource = capture; }

    /** Any thread: asks the worker to start the measurement afresh (block rings, histograms,
        statistics, the capture's true-peak maximum and the records) with its time from 0, so that
        the timer has to be reached again; the play state and the measurement number stay. */
    void resetMeasurement() noexcept { this->postRequests (resetMeasurementRequest); }

    /** Any thread: asks the worker to clear the true peak and its maximum (and the capture's). */
    void resetTruePeakMax() noexcept { this->postRequests (resetTruePeakMaxRequest); }

    /** Any thread: asks the worker to clear the momentary loudness, its block ring and its maximum. */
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

    /** Any thread: the play state the worker applies at its next publish. */
    void setRequestedPlayState (PlayState state) noexcept { requestedPlayState.store (state, std::memory_order_release); }

    /** Any thread: the timer (ms) after which the integrated value is watched; a change stops and
        restarts the measurement at the next publish. */
    void setRequestedTimer (int milliseconds) noexcept { requestedTimerMs.store (milliseconds, std::memory_order_release); }

    /** Any thread: the target loudness (LUFS) that the warning compares against. */
    void setTarget (float lufs) noexcept { target.store (lufs, std::memory_order_release); }

    /** Any thread: while set, a raised warning stays on until the next reset. */
    void setHoldWarning (bool shouldHold) noexcept { holdWarning.store (shouldHold, std::memory_order_release); }

    /** Any thread: the requested and the applied play state, and the applied timer (ms). */
    PlayState getRequestedPlayState() const noexcept { return requestedPlayState.load (std::memory_order_acquire); }
    PlayState getPlayState() const noexcept { return appliedPlayState.load (std::memory_order_acquire); }
    int getTimer() const noexcept { return appliedTimerMs.load (std::memory_order_acquire); }

protected:
    static constexpr std::uint32_t resetMeasurementRequest = 1u << 0;
    static constexpr std::uint32_t resetTruePeakMaxRequest = 1u << 1;
    static constexpr std::uint32_t resetMomentaryMaxRequest = 1u << 2;
    static constexpr std::uint32_t shortTermMinRequest = 1u << 3;
    static constexpr std::uint32_t shortTermMaxRequest = 1u << 4;

    /** Worker: the owners' requests, before the next frame or publish. */
    void handleRequests (std::uint32_t bits) override
    {
        if ((bits & resetMeasurementRequest) != 0)
        {
            resetMeasurementNow();
            measuredTime.clear();
        }

        if ((bits & resetTruePeakMaxRequest) != 0)
        {
            takeTruePeak();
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
            for (auto* rings : { &shownRings, &measuredRings })
                for (auto& channel : *rings)
                    channel.momentary = {};

            // The momentary windows refill from silence; the short-term ones are untouched.
            momentaryHops = 0;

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
                this->currentRecord.shortTermBelowMin = this->accumulatedRecord.shortTermBelowMin = 0;
            }
        }

        if ((bits & shortTermMaxRequest) != 0)
        {
            const auto limit = requestedShortTermMax.load (std::memory_order_acquire);

            if (limit != shortTermMax)
            {
                shortTermMax = limit;
                this->currentRecord.shortTermAboveMax = this->accumulatedRecord.shortTermAboveMax = 0;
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

    /** A duration of audio, counted in samples so that it is exact however the audio comes in blocks
        and hops; what was counted at an earlier rate is kept in ms. */
    class AudioDuration
    {
    public:
        void add (int samples) noexcept { count += samples; }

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

        double milliseconds() const noexcept
        {
            return sampleRate > 0.0 ? earlierMs + static_cast<double> (count) * 1000.0 / sampleRate : earlierMs;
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

    /** Sum of squares in double precision; a non-finite result (NaN or overflowing input) counts as
        silence, so one bad block cannot poison the histograms. */
    static double sumOfSquares (const float* x, int n) noexcept
    {
        // Four partial sums let the compiler keep several multiplies in flight.
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int i = 0;

        for (; i + 4 <= n; i += 4)
        {
            s0 += static_cast<double> (x[i]) * x[i];
            s1 += static_cast<double> (x[i + 1]) * x[i + 1];
            s2 += static_cast<double> (x[i + 2]) * x[i + 2];
            s3 += static_cast<double> (x[i + 3]) * x[i + 3];
        }

        for (; i < n; ++i)
            s0 += static_cast<double> (x[i]) * x[i];

        const auto sum = (s0 + s1) + (s2 + s3);
        return std::isfinite (sum) ? sum : 0.0;
    }

    /** Worker: one hop into `ring`; the weighted power of the ring's window. */
    template <typename Ring>
    static float ringPower (Ring& ring, double e, double length, double weight) noexcept
    {
        return static_cast<float> (ring.push (e) / length * weight);
    }

    /** Worker: whether the hop that has just entered the rings is the provider's padding (the
        silence in front of the first frames after a prepare), which is never measured. */
    bool takePaddingHop (int frameLength, int hop) noexcept
    {
        // Every frame whose oldest hop still holds some padding: frame / hop - 1 of them, one more
        // where the window is no whole number of hops (at rates such as 123456.78 Hz).
        if (paddingHopsLeft < 0)
            paddingHopsLeft = hop > 0 ? std::max (0, (frameLength + hop - 1) / hop - 1) : 0;

        if (paddingHopsLeft > 0)
        {
            --paddingHopsLeft;
            return true;
        }

        return false;
    }

    /** Worker: notes whether the newest hop arrives while measuring, and returns whether the hop
        that enters the rings now (the frame's oldest, which arrived as the newest one a window ago)
        did. */
    bool tookHopWhileMeasuring (int frameLength, int hop, bool measuringNow) noexcept
    {
        arrivalHistory = (arrivalHistory << 1) | (measuringNow ? 1u : 0u);
        const auto age = hop > 0 ? std::clamp ((frameLength + hop - 1) / hop - 1, 0, 31) : 0;
        return ((arrivalHistory >> age) & 1u) != 0;
    }

    /** Worker: every block ring empty, none of its hops measured. */
    void clearRings() noexcept
    {
        for (auto* rings : { &shownRings, &measuredRings })
            for (auto& channel : *rings)
                channel = {};

        momentaryHops = shortTermHops = 0;
    }

    /** Worker: the capture's true-peak maximum since the last call (dBTP), cleared to the floor. */
    double takeTruePeak() noexcept
    {
        return truePeakSource != nullptr ? truePeakSource->exchangeTruePeakMax (LufsAudioCapture::truePeakFloorDb)
                                         : LufsAudioCapture::truePeakFloorDb;
    }

    void setPlayState (PlayState s) noexcept
    {
        playState = s;
        appliedPlayState.store (s, std::memory_order_release);
    }

    /** Worker: PLAYING from READY or STOPPED starts a new measurement, from PAUSED continues it;
        READY resets. */
    void applyRequestedPlayState() noexcept
    {
        const auto requested = requestedPlayState.load (std::memory_order_acquire);

        if (requested == playState)
            return;

        const auto previous = playState;

        if (requested == PlayState::PLAYING && (previous == PlayState::READY || previous == PlayState::STOPPED))
            measuredTime.clear();

        setPlayState (requested);

        if (requested == PlayState::READY)
        {
            resetMeasurementNow();
        }
        else if (requested == PlayState::PLAYING && previous != PlayState::PAUSED)
        {
            resetMeasurementNow();
            ++measurementNumber;
        }
    }

    /** Worker: a new timer stops a running or paused measurement and starts a new one. */
    void applyRequestedTimer() noexcept
    {
        const auto requested = requestedTimerMs.load (std::memory_order_acquire);

        if (requested == timerMs)
            return;

        timerMs = requested;
        appliedTimerMs.store (requested, std::memory_order_release);
        measuredTime.clear();

        if (playState == PlayState::PLAYING || playState == PlayState::PAUSED)
        {
            // Only replace the request the worker has applied; a newer one from the owner wins.
            auto expected = playState;
            requestedPlayState.compare_exchange_strong (expected, PlayState::STOPPED, std::memory_order_acq_rel);
            setPlayState (PlayState::STOPPED);
        }

        resetMeasurementNow();
        ++measurementNumber;
    }

    /** Worker, while PLAYING: the timer is reached once the measured time has come to it. */
    void noteTimerReached() noexcept
    {
        if (measuredTime.milliseconds() >= timerMs)
            timerReached = 1;
    }

    /** Worker, while PLAYING after the timer, for every frame and at every publish: the warning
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

    void copyStatisticsInto (MData_LUFS& r) const noexcept
    {
        r.truePeakMax = truePeakMax;
        r.momentaryMax = momentaryMax;
        r.lastIntegrated = lastIntegrated;
        r.integratedMin = integratedMin;
        r.integratedMax = integratedMax;
        r.warning = warning;
        r.warningHeld = warningHeld;
        r.timerReached = timerReached;
        r.measuredTime = measuredTime.milliseconds();
        r.measurementNumber = measurementNumber;
    }

    /** Worker: a fresh measurement (the measured time and the number are left to the caller). */
    void resetMeasurementNow() noexcept
    {
        takeTruePeak();
        clearRings();
        integrated.reset();
        loudnessRange.reset();

        truePeakMax = -120.0f;
        momentaryMax = -120.0f;
        lastIntegrated = -120.0f;
        integratedMin = 120.0f;
        integratedMax = -120.0f;
        timerReached = offTarget = warning = warningHeld = 0;
        timeSinceOffTarget.clear();

        this->currentRecord = MData_LUFS {};
        this->accumulatedRecord = MData_LUFS {};
        this->restartReaders();
    }

    LufsAudioCapture* truePeakSource = nullptr; // set by the owner before the worker runs
    MResponse_LUFS<NumChannels> response;

    // Worker only.
    std::array<ChannelRings, NumChannels> shownRings {};    // every hop
    std::array<ChannelRings, NumChannels> measuredRings {}; // the hops of READY and PLAYING
    int numActiveChannels = 0;
    double momentaryLength = 1.0, shortTermLength = 1.0; // samples per window
    int paddingHopsLeft = -1; // provider padding still to come after a prepare (-1: not known yet)
    std::uint32_t arrivalHistory = ~0u; // bit k: the hop that arrived k frames ago came while measuring
    int momentaryHops = 0, shortTermHops = 0; // measured hops of audio since the rings were cleared (capped at their sizes)
    IntegrLufsContainer integrated;
    LoudRangeContainer loudnessRange;
    double shortTermMin = defaultShortTermMin, shortTermMax = defaultShortTermMax;
    PlayState playState = PlayState::READY;
    AudioDuration measuredTime, timeSinceOffTarget; // audio taken in while PLAYING
    int timerMs = defaultTimerMs;
    float truePeakMax = -120.0f, momentaryMax = -120.0f, lastIntegrated = -120.0f;
    float integratedMin = 120.0f, integratedMax = -120.0f;
    std::uint8_t timerReached = 0, offTarget = 0, warning = 0, warningHeld = 0;
    std::int32_t measurementNumber = 0;

    // Written by owners, read by the worker.
    std::atomic<PlayState> requestedPlayState { PlayState::READY }; // the worker may also stop it (timer change)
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
