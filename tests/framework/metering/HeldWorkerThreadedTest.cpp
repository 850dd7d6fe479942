// A meter's figures are those of its audio, whenever its worker runs. The real pipelines and the real
// worker thread; the worker's waits are released by the test (StepWait), so "held" means that no pass
// runs while the audio thread goes on pushing paced blocks, and nothing depends on timing.
//
// - Held for up to 2 s, at 48 and 96 kHz, in blocks of 64 to 4800 samples: once let go, every figure
//   equals that of an undisturbed run (loudness, levels, needles, Dorrough, K-meter).
// - Held for 10 s: no figure above the audio's, the measured time short by the gap, peaks and clips
//   kept; spectrum and correlation never show a frame that joins the audio before the gap to the
//   audio after it.
// - Held for 5 or 30 s while a burst plays late in the hold, and then no more audio: the burst's
//   peaks, clips, overs and true peak reach the meters at the worker's first pass.

#include "framework/metering/MPipeline_Correl_WMB.h"
#include "framework/metering/MPipeline_Dorr.h"
#include "framework/metering/MPipeline_FFT.h"
#include "framework/metering/MPipeline_KMTR.h"
#include "framework/metering/MPipeline_LEVEL.h"
#include "framework/metering/MPipeline_LUFS.h"
#include "framework/metering/MPipeline_VU_dbfs.h"
#include "framework/metering/MWorkerThread.h"
#include "tests/framework/metering/TestSignals.h"
#include "tests/framework/metering/WorkerTestDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;
namespace sig = qs::test::signals;

constexpr double heldLeadSeconds = 3.0; // audio before the hold: every window full
constexpr double heldTailSeconds = 1.0; // audio after it
constexpr double passSeconds = 0.02;    // an undisturbed worker passes every 20 ms of audio

/** What the test reads of every kind once the audio is through: figures that do not depend on when
    the worker published (the raw record of the newest hop, running maxima, counts, holds that do not
    end). */
struct Figures
{
    MData_LUFS loudness;        // published
    MData_LUFS loudnessCurrent; // the engine's newest hop
    MData_LEVEL levels;         // published: maxima and clips hold until reset
    MData_VU_dbfs<2> needles;   // the engine's newest hop
    MData_Dorr<2> dorrough;     // published, peaks held until reset
    MData_Dorr<2> dorroughCurrent;
    MData_KMTR<2> kMeter;       // published, maxima held without end
    MData_KMTR<2> kMeterCurrent;
};

/** The programme of the level-like kinds and loudness: a 997 Hz tone at -20 dBFS, L = R; inside the
    hold (from `holdStart`, `holdSeconds` long) a 10 ms burst at +2 dBFS (clips, overs, the true peak)
    a third of the way in and, for its second half, the tone at -8 dBFS (so that the measurement
    depends on what the worker was late for). */
float levelProgramme (std::int64_t n, double rate, double holdStart, double holdSeconds)
{
    const auto t = static_cast<double> (n) / rate;
    const auto inHold = t - holdStart;
    auto db = -20.0;

    if (inHold >= holdSeconds / 3.0 && inHold < holdSeconds / 3.0 + 0.01)
        db = 2.0;
    else if (inHold >= holdSeconds / 2.0 && inHold < holdSeconds)
        db = -8.0;

    return static_cast<float> (std::pow (10.0, db / 20.0) * std::sin (sig::twoPi * 997.0 * t));
}

/** Every kind's pipeline on one manual clock and one real worker whose passes the test releases. */
class HeldWorkerRig
{
public:
    HeldWorkerRig (double sampleRate, int hostBlockSize) : rate (sampleRate), blockSize (hostBlockSize), block (2, hostBlockSize)
    {
        forEachLevelKind ([this] (auto& p) { p.prepare (rate, blockSize, 2); });

        fft.prepare (rate, blockSize, 2);
        correlation.prepare (rate, blockSize, 2);

        loudness.engine().setShortTermMin (-18.0); // the -20 dBFS tone (about -20 LUFS) counts below,
        loudness.engine().setShortTermMax (-15.0); // the -8 dBFS part above
        dorrough.engine().setHoldMode (2);         // peaks held until a reset
        kMeter.engine().setRequestedHoldTime (MResponse_KMTR<2, 2>::unlimitedHoldSeconds);

        worker.setEnabled (true);

        forEachLevelKind ([this] (auto& p) { worker.addPipeline (&p); });

        worker.addPipeline (&fft);
        worker.addPipeline (&correlation);
        EXPECT_NE (steps.awaitWait (++waits), -2);

        // The measurement plays from the first sample.
        loudness.engine().setRequestedPlayState (lufs::LufsPlayState::PLAYING);
        pass();
    }

    /** One pass of the worker. */
    void pass()
    {
        steps.releaseOne();
        EXPECT_NE (steps.awaitWait (++waits), -2);
    }

    /** The audio thread pushes `seconds` of `levelSample` into the level-like and loudness captures
        and of `rawSample` (L, R) into the spectrum and correlation captures, in paced blocks; the
        worker passes every 20 ms of audio unless `held`. */
    void play (double seconds, bool held, const std::function<float (std::int64_t)>& levelSample,
               const std::function<std::pair<float, float> (std::int64_t)>& rawSample)
    {
        juce::AudioBuffer<float> raw (2, blockSize);

        for (auto left = static_cast<std::int64_t> (std::llround (seconds * rate)); left > 0;)
        {
            const auto n = static_cast<int> (std::min<std::int64_t> (left, blockSize));
            juce::AudioBuffer<float> levelBlock (block.getArrayOfWritePointers(), 2, n);
            juce::AudioBuffer<float> rawBlock (raw.getArrayOfWritePointers(), 2, n);

            for (int i = 0; i < n; ++i)
            {
                const auto v = levelSample (position + i);
                levelBlock.setSample (0, i, v);
                levelBlock.setSample (1, i, v);
                const auto [l, r] = rawSample (position + i);
                rawBlock.setSample (0, i, l);
                rawBlock.setSample (1, i, r);
            }

            forEachLevelKind ([&levelBlock] (auto& p) { p.capture().push (levelBlock); });

            fft.capture().push (rawBlock);
            correlation.capture().push (rawBlock);

            position += n;
            left -= n;
            clock.advance (n / rate);
            sincePass += n;

            if (! held && sincePass >= passSeconds * rate)
            {
                pass();
                sincePass = 0;
            }
        }
    }

    /** The worker takes what waits, then publishes once more; the figures as a reader sees them. */
    Figures finish()
    {
        pass();
        pass();
        return read();
    }

    /** The figures as a reader sees them now, between passes. */
    Figures read()
    {
        Figures f;
        loudness.readForCallingThread (f.loudness);
        levels.readForCallingThread (f.levels);
        dorrough.readForCallingThread (f.dorrough);
        kMeter.readForCallingThread (f.kMeter);

        // The worker is parked in its wait: what it wrote is visible through the wait's lock.
        f.loudnessCurrent = loudness.engine().getCurrentRecord();
        f.needles = needles.engine().getCurrentRecord();
        f.dorroughCurrent = dorrough.engine().getCurrentRecord();
        f.kMeterCurrent = kMeter.engine().getCurrentRecord();
        return f;
    }

    const double rate;
    const int blockSize;
    std::int64_t position = 0;

    qs::platform::ManualEngineClock clock { 1000.0 };
    MPipeline_LUFS<2> loudness { clock };
    MPipeline_LEVEL<2> levels { clock };
    MPipeline_VU_dbfs<2, 2> needles { clock };
    MPipeline_Dorr<2, 2> dorrough { clock };
    MPipeline_KMTR<2, 2> kMeter { clock };
    MPipeline_FFT<2> fft { clock };
    MPipeline_Correl_WMB correlation { clock };

private:
    /** Calls `fn` with the pipeline of each kind that gets the level programme. */
    template <typename Fn>
    void forEachLevelKind (Fn&& fn)
    {
        fn (loudness);
        fn (levels);
        fn (needles);
        fn (dorrough);
        fn (kMeter);
    }

    juce::AudioBuffer<float> block;
    std::int64_t sincePass = 0;
    qs::test::StepWait steps;
    int waits = 0;

public:
    MWorkerThread<2> worker { clock, &steps }; // last: stopped before the rest goes
};

/** The programme through a fresh rig, the worker held from `holdStart` for `holdSeconds` (0: never). */
Figures runHeld (double rate, int blockSize, double holdStart, double holdSeconds, bool holdIt)
{
    HeldWorkerRig rig (rate, blockSize);
    const auto level = [&] (std::int64_t n) { return levelProgramme (n, rate, holdStart, holdSeconds); };
    const auto raw = [] (std::int64_t) { return std::pair<float, float> { 0.0f, 0.0f }; };

    rig.play (holdStart, false, level, raw);
    rig.play (holdSeconds, holdIt, level, raw);
    rig.play (heldTailSeconds, false, level, raw);
    return rig.finish();
}

struct HeldCase
{
    double rate;
    int blockSize;
    double holdSeconds;
};

class HeldWorkerThreaded : public ::testing::TestWithParam<HeldCase>
{
};

TEST_P (HeldWorkerThreaded, OnceLetGoEveryFigureIsThatOfAnUndisturbedRun)
{
    const auto c = GetParam();
    const auto undisturbed = runHeld (c.rate, c.blockSize, heldLeadSeconds, c.holdSeconds, false);
    const auto held = runHeld (c.rate, c.blockSize, heldLeadSeconds, c.holdSeconds, true);

    // The figures are real: the burst and the louder part were measured.
    const auto& u = undisturbed.loudness;
    ASSERT_GT (u.truePeakMax, 1.9f); // the burst switches on with a step, which overshoots
    ASSERT_GT (u.momentaryMax, -19.0f);
    ASSERT_GT (u.shortTermBelowMin + u.shortTermAboveMax, 0);
    ASSERT_EQ (undisturbed.levels.clip[0], 1);
    ASSERT_GE (undisturbed.kMeter.overCount[0], 1u);

    // Loudness: within 0.01 LU; peaks, counts and the measured time exact.
    const auto& h = held.loudness;
    EXPECT_NEAR (h.integrated, u.integrated, 0.01f);
    EXPECT_NEAR (h.loudnessRange, u.loudnessRange, 0.01f);
    EXPECT_NEAR (h.momentaryMax, u.momentaryMax, 0.01f);
    EXPECT_NEAR (held.loudnessCurrent.momentary, undisturbed.loudnessCurrent.momentary, 0.01f);
    EXPECT_NEAR (held.loudnessCurrent.shortTerm, undisturbed.loudnessCurrent.shortTerm, 0.01f);
    EXPECT_EQ (h.truePeakMax, u.truePeakMax);
    EXPECT_EQ (h.shortTermBelowMin, u.shortTermBelowMin);
    EXPECT_EQ (h.shortTermAboveMax, u.shortTermAboveMax);
    EXPECT_EQ (h.measuredTime, u.measuredTime);

    // Levels: maxima and clips, held until a reset.
    EXPECT_EQ (held.levels.max, undisturbed.levels.max);
    EXPECT_EQ (held.levels.clip, undisturbed.levels.clip);

    // Needles: the newest hop's peak and window RMS.
    EXPECT_EQ (held.needles.peakNeedle, undisturbed.needles.peakNeedle);
    EXPECT_EQ (held.needles.rmsNeedle, undisturbed.needles.rmsNeedle);

    // Dorrough: the held peaks and the newest hop.
    EXPECT_EQ (held.dorrough.heldPeak, undisturbed.dorrough.heldPeak);
    EXPECT_EQ (held.dorroughCurrent.rms, undisturbed.dorroughCurrent.rms);

    // K-meter: maxima held without end, the over counts, the newest hop.
    EXPECT_EQ (held.kMeter.peakMax, undisturbed.kMeter.peakMax);
    EXPECT_EQ (held.kMeter.rmsMax, undisturbed.kMeter.rmsMax);
    EXPECT_EQ (held.kMeter.overCount, undisturbed.kMeter.overCount);
    EXPECT_EQ (held.kMeterCurrent.rms, undisturbed.kMeterCurrent.rms);
}

std::vector<HeldCase> heldCases()
{
    std::vector<HeldCase> cases;

    for (const auto rate : { 48000.0, 96000.0 })
        for (const auto blockSize : { 64, 1024, 4800 })
            for (const auto hold : { 0.1, 0.5, 2.0 })
                cases.push_back ({ rate, blockSize, hold });

    return cases;
}

INSTANTIATE_TEST_SUITE_P (RatesBlocksHolds, HeldWorkerThreaded, ::testing::ValuesIn (heldCases()),
                          [] (const auto& info)
                          {
                              const auto& c = info.param;
                              return std::to_string (static_cast<int> (c.rate)) + "Hz_" + std::to_string (c.blockSize) + "_held"
                                   + std::to_string (static_cast<int> (c.holdSeconds * 1000.0)) + "ms";
                          });

//==================================================================================================
// Held for 10 s, far beyond what the worker is given room for.

/** The index of the spectrum band that holds `hz`. */
int spectrumBandOf (double hz)
{
    for (int b = 0; b < MData_FFT::numBands; ++b)
        if (std::abs (std::log2 (SpectrumBandAnalyser::bandCentreHz (b) / hz)) < 1.0 / 6.0)
            return b;

    return -1;
}

TEST (HeldWorkerTenSecondsThreaded, NoFigureAboveTheAudiosTheTimeShortByTheGapPeaksAndClipsKeptAndNoFrameAcrossIt)
{
    constexpr double rate = 48000.0, hold = 10.0;
    constexpr int blockSize = 1024;

    // Level-like kinds and loudness: the -20 dBFS tone, the burst late in the hold (in what the
    // worker has no room for), the louder part in its second half.
    // Spectrum and correlation: 250 Hz with L = R until 0.5 s into the hold, then silence; after the
    // hold 4 kHz with L = -R. No frame of the audio holds both tones: one that does joins the audio
    // across the gap.
    const auto holdStart = heldLeadSeconds;
    const auto raw = [holdStart] (std::int64_t n)
    {
        const auto t = static_cast<double> (n) / rate;

        if (t < holdStart + 0.5)
        {
            const auto v = static_cast<float> (0.25 * std::sin (sig::twoPi * 250.0 * t));
            return std::pair<float, float> { v, v };
        }

        if (t < holdStart + hold)
            return std::pair<float, float> { 0.0f, 0.0f };

        const auto v = static_cast<float> (0.25 * std::sin (sig::twoPi * 4000.0 * t));
        return std::pair<float, float> { v, -v };
    };

    const auto level = [holdStart] (std::int64_t n)
    {
        const auto t = static_cast<double> (n) / rate;
        const auto inHold = t - holdStart;
        const auto db = inHold >= 8.0 && inHold < 8.01 ? 2.0 : inHold >= hold / 2.0 && inHold < hold ? -8.0 : -20.0;
        return static_cast<float> (std::pow (10.0, db / 20.0) * std::sin (sig::twoPi * 997.0 * t));
    };

    struct Run
    {
        Figures figures;
        bool spectrumLow = false, spectrumHigh = false, spectrumJoins = false;
        bool correlationLow = false, correlationHigh = false, correlationJoins = false;
    };

    const auto low = spectrumBandOf (250.0), high = spectrumBandOf (4000.0);
    EXPECT_GE (low, 0);
    EXPECT_GE (high, 0);

    const auto run = [&] (bool holdIt)
    {
        Run r;
        HeldWorkerRig rig (rate, blockSize);

        const auto& correlation = rig.correlation.engine();
        const auto correlationBandOf = [&correlation] (double hz)
        {
            for (int b = 0; b < correlation.getBandCount(); ++b)
                if (hz >= correlation.getBandLowerEdgeHz (b) && hz < correlation.getBandUpperEdgeHz (b))
                    return static_cast<size_t> (b);

            return size_t { 0 };
        };

        const auto lowBand = correlationBandOf (250.0), highBand = correlationBandOf (4000.0);

        // Every record a main would be sent, one per publish (the peaks of the pass's frames in it).
        rig.fft.engine().setDataCallback ([&r, low, high] (const MData_FFT& d, double)
        {
            const auto l = d.bands[static_cast<size_t> (low)] > -40.0f, h = d.bands[static_cast<size_t> (high)] > -40.0f;
            r.spectrumLow = r.spectrumLow || l;
            r.spectrumHigh = r.spectrumHigh || h;
            r.spectrumJoins = r.spectrumJoins || (l && h);
        });

        rig.correlation.engine().setDataCallback ([&r, lowBand, highBand] (const MData_Correl_WMB& d, double)
        {
            const auto l = d.bands[lowBand] > 0.5f, h = d.bands[highBand] < -0.5f;
            r.correlationLow = r.correlationLow || l;
            r.correlationHigh = r.correlationHigh || h;
            r.correlationJoins = r.correlationJoins || (l && h);
        });

        rig.play (holdStart, false, level, raw);
        rig.play (hold, holdIt, level, raw);
        rig.play (heldTailSeconds, false, level, raw);
        r.figures = rig.finish();

        rig.fft.engine().setDataCallback ({});
        rig.correlation.engine().setDataCallback ({});
        return r;
    };

    const auto undisturbed = run (false);
    const auto held = run (true);
    const auto& u = undisturbed.figures;
    const auto& h = held.figures;

    // No figure above the audio's.
    EXPECT_LE (h.loudness.momentaryMax, u.loudness.momentaryMax + 0.01f);
    EXPECT_LE (h.loudness.integrated, u.loudness.integrated + 0.01f);
    EXPECT_GE (h.loudness.integrated, -20.1f); // nothing below the quietest part either
    EXPECT_LE (h.kMeter.rmsMax[0], u.kMeter.rmsMax[0]);
    EXPECT_LE (h.kMeter.overCount[0], u.kMeter.overCount[0]);
    EXPECT_LE (h.dorroughCurrent.rms[0], u.dorroughCurrent.rms[0] + 0.01f);

    // The measured time is short by the gap: more than the hold's last seconds went, at most the hold.
    const auto lostMs = u.loudness.measuredTime - h.loudness.measuredTime;
    EXPECT_GT (lostMs, 1000.0);
    EXPECT_LE (lostMs, hold * 1000.0 - 4000.0); // at least 4 s of the hold were kept

    // Peaks and clips in what was lost are kept.
    ASSERT_GT (u.loudness.truePeakMax, 1.9f);
    EXPECT_EQ (h.loudness.truePeakMax, u.loudness.truePeakMax);
    EXPECT_EQ (h.levels.max, u.levels.max);
    EXPECT_EQ (h.levels.clip[0], 1);
    EXPECT_EQ (h.kMeter.peakMax, u.kMeter.peakMax);
    EXPECT_GE (h.kMeter.overCount[0], 1u);
    EXPECT_EQ (h.dorrough.heldPeak, u.dorrough.heldPeak);

    // After the gap the windows have refilled: the newest hop reads as in the undisturbed run.
    EXPECT_NEAR (h.loudnessCurrent.momentary, u.loudnessCurrent.momentary, 0.01f);
    EXPECT_EQ (h.needles.rmsNeedle, u.needles.rmsNeedle);

    // Spectrum and correlation: the tone before the gap never shows with the tone after it.
    for (const auto* r : { &undisturbed, &held })
    {
        const auto what = r == &held ? "held" : "undisturbed";
        EXPECT_TRUE (r->spectrumLow && r->spectrumHigh) << what << ": both tones measured";
        EXPECT_TRUE (r->correlationLow && r->correlationHigh) << what << ": both tones measured";
        EXPECT_FALSE (r->spectrumJoins) << what;
        EXPECT_FALSE (r->correlationJoins) << what;
    }
}

//==================================================================================================
// Held longer than the FIFO holds, and then no more audio (the host stops calling the plug-in, or
// bypasses it): what was lost is handed over whether or not more audio comes.

class HeldWorkerLongerThanItsFifoThreaded : public ::testing::TestWithParam<double>
{
};

TEST_P (HeldWorkerLongerThanItsFifoThreaded, ThePeaksOfTheAudioLostReachTheMetersAtTheFirstPassWithoutMoreAudio)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 1024;
    const auto hold = GetParam();

    // The -20 dBFS tone; half a second before the end of the hold, long after the FIFO filled, 10 ms
    // at +5 dBFS, starting on a hop of the level-like kinds, so that one of their hops is over.
    const auto holdStart = heldLeadSeconds;
    const auto level = [holdStart, hold] (std::int64_t n)
    {
        const auto t = static_cast<double> (n) / rate;
        const auto inHold = t - holdStart;
        const auto db = inHold >= hold - 0.5 && inHold < hold - 0.49 ? 5.0 : -20.0;
        return static_cast<float> (std::pow (10.0, db / 20.0) * std::sin (sig::twoPi * 997.0 * t));
    };
    const auto raw = [] (std::int64_t) { return std::pair<float, float> { 0.0f, 0.0f }; };

    HeldWorkerRig rig (rate, blockSize);
    rig.play (holdStart, false, level, raw);
    rig.play (hold, true, level, raw);
    EXPECT_GT (rig.levels.hopsWaiting(), rig.levels.capture().getCapacity()); // the FIFO's records and a gap

    rig.pass();
    const auto f = rig.read();

    EXPECT_NEAR (f.levels.max[0], 5.0f, 0.05f);
    EXPECT_EQ (f.levels.clip[0], 1);
    EXPECT_NEAR (f.kMeter.peakMax[0], 5.0f + 12.0f, 0.05f); // K-12
    EXPECT_EQ (f.kMeter.overCount[0], 1u);
    EXPECT_NEAR (f.needles.peakNeedle[0], 5.0f, 0.05f); // the gap is the newest record
    EXPECT_NEAR (f.dorrough.heldPeak[1], 5.0f, 0.05f);
    EXPECT_NEAR (f.loudness.truePeakMax, 5.0f, 0.2f);
    EXPECT_NEAR (f.loudnessCurrent.truePeak, 5.0, 0.2);

    // Everything was taken in that pass.
    EXPECT_EQ (rig.levels.hopsWaiting(), 0);
    EXPECT_EQ (rig.loudness.hopsWaiting(), 0);
}

INSTANTIATE_TEST_SUITE_P (Holds, HeldWorkerLongerThanItsFifoThreaded, ::testing::Values (5.0, 30.0),
                          [] (const auto& info) { return "held" + std::to_string (static_cast<int> (info.param)) + "s"; });

} // namespace
