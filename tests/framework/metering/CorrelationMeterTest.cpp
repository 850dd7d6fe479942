#include "framework/metering/MPipeline_Correl_WMB.h"
#include "tests/framework/metering/PipelineDriver.h"
#include "tests/framework/metering/TestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;
namespace sig = qs::test::signals;

using CorrelationDriver = qs::test::PipelineDriver<MPipeline_Correl_WMB>;
using Signal = std::function<float (int, int)>;

constexpr int hop48k = 800;

/** A correlation pipeline set up as the processors do (100 ms, `bands` bands) on a manual clock; the
    data callback keeps every raw record. */
struct CorrelationRig
{
    explicit CorrelationRig (int bands, double sampleRate = 48000.0, int channels = 2) : rate (sampleRate)
    {
        pipeline.setTimeConstant (100.0f);
        pipeline.setBandCount (bands);
        pipeline.prepare (rate, CorrelationDriver::maxBlockSize, channels);
        pipeline.engine().setDataCallback ([this] (const MData_Correl_WMB& r, double) { raw.push_back (r); });
    }

    MData_Correl_WMB published()
    {
        MData_Correl_WMB out;
        out.bands.resize (static_cast<size_t> (pipeline.getBandCount()));
        pipeline.readForCallingThread (out);
        return out;
    }

    double rate;
    qs::platform::ManualEngineClock clock { 1000.0 };
    MPipeline_Correl_WMB pipeline { clock };
    CorrelationDriver driver { pipeline, clock, rate };
    std::vector<MData_Correl_WMB> raw;
};

Signal noise (std::uint32_t seed, float gain = 1.0f)
{
    auto samples = std::make_shared<std::vector<float>> (sig::noise (1 << 17, 0.5, seed));
    return [samples, gain] (int, int i) { return gain * (*samples)[static_cast<size_t> (i) % samples->size()]; };
}

float correlationTone (double f, int i, double rate = 48000.0) { return static_cast<float> (0.4 * std::sin (sig::twoPi * f * i / rate)); }

enum class Pair
{
    identical,
    inverted,
    oneSilent,
    independent,
    lowInPhaseHighInverted
};

Signal signalFor (Pair pair)
{
    const auto a = noise (11), b = noise (12);

    switch (pair)
    {
        case Pair::identical: return [a] (int, int i) { return a (0, i); };
        case Pair::inverted: return [a] (int c, int i) { return c == 0 ? a (0, i) : -a (0, i); };
        case Pair::oneSilent: return [a] (int c, int i) { return c == 0 ? a (0, i) : 0.0f; };
        case Pair::independent: return [a, b] (int c, int i) { return c == 0 ? a (0, i) : b (0, i); };
        case Pair::lowInPhaseHighInverted:
            return [] (int c, int i) { return correlationTone (40.0, i) + (c == 0 ? 1.0f : -1.0f) * correlationTone (15000.0, i); };
    }

    return {};
}

class CorrelationTableTest : public ::testing::TestWithParam<std::tuple<int, Pair>>
{
};

TEST_P (CorrelationTableTest, ReadsThePairsCorrelationInTheWideBandAndEveryBand)
{
    const auto [bands, pair] = GetParam();
    CorrelationRig rig (bands);
    rig.driver.feed (2, 96000, signalFor (pair)); // 2 s

    const auto shown = rig.published();
    ASSERT_EQ (shown.bands.size(), static_cast<size_t> (bands));
    const auto last = static_cast<size_t> (bands - 1);

    switch (pair)
    {
        case Pair::identical:
        case Pair::inverted:
        {
            const auto sign = pair == Pair::identical ? 1.0f : -1.0f;
            EXPECT_GT (sign * shown.value, 0.99f);

            for (size_t b = 0; b < shown.bands.size(); ++b)
                EXPECT_GT (sign * shown.bands[b], 0.99f) << "band " << b;

            break;
        }

        case Pair::oneSilent:
            EXPECT_EQ (shown.value, 0.0f);

            for (const auto v : shown.bands)
                EXPECT_EQ (v, 0.0f);

            break;

        case Pair::independent:
        {
            // The engine's own values scatter around 0; averaged over the last second they are near it.
            std::vector<double> mean (static_cast<size_t> (bands) + 1, 0.0);
            const auto from = rig.raw.size() / 2;

            for (auto k = from; k < rig.raw.size(); ++k)
            {
                mean[0] += rig.raw[k].value;

                for (size_t b = 0; b < last + 1; ++b)
                    mean[b + 1] += rig.raw[k].bands[b];
            }

            for (auto& m : mean)
                m /= static_cast<double> (rig.raw.size() - from);

            EXPECT_NEAR (mean[0], 0.0, 0.05);

            for (size_t b = 1; b < mean.size(); ++b)
                EXPECT_NEAR (mean[b], 0.0, 0.3) << "band " << b - 1;

            break;
        }

        case Pair::lowInPhaseHighInverted:
            EXPECT_GT (shown.bands[0], 0.95f);
            EXPECT_LT (shown.bands[last], -0.95f);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P (BandCountsAndPairs, CorrelationTableTest,
                          ::testing::Combine (::testing::Values (3, 10, 30),
                                              ::testing::Values (Pair::identical, Pair::inverted, Pair::oneSilent,
                                                                 Pair::independent, Pair::lowInPhaseHighInverted)));

TEST (CorrelationMeter, BandCentresAndEdgesFollowTheLogarithmicLayout)
{
    struct Case
    {
        int bands;
        std::vector<std::pair<int, float>> centres;
    };

    for (const auto& [bands, centres] : std::vector<Case> { { 3, { { 0, 76.2f }, { 1, 707.1f }, { 2, 6564.2f } } },
                                                            { 10, { { 0, 34.9f }, { 1, 68.1f }, { 2, 133.0f }, { 9, 14317.8f } } },
                                                            { 30, { { 0, 27.9f }, { 1, 34.9f }, { 2, 43.6f }, { 29, 17891.4f } } } })
    {
        CorrelationRig rig (bands);
        const auto& engine = rig.pipeline.engine();
        ASSERT_EQ (engine.getBandCount(), bands);

        for (const auto& [band, hz] : centres)
            EXPECT_NEAR (engine.getBandCentreHz (band), hz, 0.06f) << bands << " bands, band " << band;

        const auto g = std::pow (20000.0f / 25.0f, 1.0f / static_cast<float> (bands));
        EXPECT_NEAR (engine.getBandUpperEdgeHz (0) / engine.getBandLowerEdgeHz (0), g, 1.0e-3f);
        EXPECT_NEAR (engine.getBandUpperEdgeHz (0), engine.getBandLowerEdgeHz (1), 1.0e-2f);
    }
}

TEST (CorrelationMeter, ValuesChangeOncePerHundredMillisecondsOfAudio)
{
    for (const auto& [rate, period] : std::vector<std::pair<double, int>> { { 44100.0, 4410 }, { 48000.0, 4800 } })
    {
        CorrelationRig rig (10, rate);
        EXPECT_EQ (rig.pipeline.engine().getUpdatePeriod(), period);

        rig.driver.feed (2, static_cast<int> (rate), signalFor (Pair::independent));
        ASSERT_GT (rig.raw.size(), 50u);

        // A hop is 1/60 s: the bands change together on every sixth hop. The wide band runs over the
        // whole 300 ms window (three periods) and so is recomputed at the end of every frame.
        for (size_t k = 1; k < rig.raw.size(); ++k)
        {
            EXPECT_EQ (rig.raw[k].bands != rig.raw[k - 1].bands, (k + 1) % 6 == 0) << rate << " Hz, hop " << k + 1;
            EXPECT_NE (rig.raw[k].value, rig.raw[k - 1].value) << rate << " Hz, hop " << k + 1;
        }
    }

    CorrelationRig rig (10);
    EXPECT_NEAR (rig.pipeline.engine().getSmoothingCoefficient(), 2.083e-4f, 0.001e-4f);
}

TEST (CorrelationMeter, TheBandsShowTheNewestAudioLikeTheWideBand)
{
    CorrelationRig rig (30);
    const auto a = noise (5);
    rig.driver.feed (2, 48000, [a] (int, int i) { return a (0, i); });
    rig.raw.clear();

    // Inverted from an update on: two updates later (200 ms) every value has turned negative.
    rig.driver.feed (2, 2 * 4800, [a] (int c, int i) { return c == 0 ? a (0, i) : -a (0, i); });
    const auto& r = rig.raw.back();
    EXPECT_LT (r.value, -0.5f);

    for (size_t b = 0; b < r.bands.size(); ++b)
        EXPECT_LT (r.bands[b], -0.5f) << "band " << b;
}

TEST (CorrelationResponse, MergeFollowsRisesAndSignChangesAtOnceAndFallsBackSlowly)
{
    MResponse_Correl_WMB response;
    response.setBandCount (2);
    MData_Correl_WMB acc { 0.8f, { 0.8f, 0.8f } };

    response.merge (MData_Correl_WMB { -0.2f, { -0.2f, 0.2f } }, acc);
    EXPECT_NEAR (acc.value, -0.19995f, 1.0e-5f);
    EXPECT_NEAR (acc.bands[0], -0.19995f, 1.0e-5f);
    EXPECT_NEAR (acc.bands[1], 0.70789f, 1.0e-5f);

    // A thousand advances without a merge leave every value exactly 0.
    for (int i = 0; i < 1000; ++i)
        response.advance (acc, 0.02);

    EXPECT_EQ (acc.value, 0.0f);
    EXPECT_EQ (acc.bands, (std::vector<float> { 0.0f, 0.0f }));

    // A record with fewer bands than the band count is merged as far as it goes.
    MData_Correl_WMB shortRecord { 0.5f, { 0.5f } };
    response.merge (MData_Correl_WMB { 0.1f, { 0.1f, 0.1f } }, shortRecord);
    EXPECT_EQ (shortRecord.bands.size(), 1u);
}

TEST (CorrelationResponse, AReaderMovesSmoothlyAndASecondReadBeforeTheNextPublishDoesNotJump)
{
    const MResponse_Correl_WMB response;
    MData_Correl_WMB prev { 0.0f, { 0.0f, -1.0f } };
    const MData_Correl_WMB next { 1.0f, { 1.0f, 1.0f } };
    MData_Correl_WMB out { 0.0f, { 0.0f } }; // a reader that shows one band
    auto tPrev = 10.0;

    // Halfway between the two records at the render time (11 ms before now).
    response.interpolate (prev, tPrev, next, 10.1, out, 10.061);
    EXPECT_NEAR (out.value, 0.5f, 1.0e-5f);
    EXPECT_NEAR (out.bands[0], 0.5f, 1.0e-5f);
    EXPECT_EQ (out.bands.size(), 1u);
    EXPECT_NEAR (prev.bands[1], 0.0f, 1.0e-5f);

    // Read again before the render time has reached the newest record: the display stays.
    response.interpolate (prev, tPrev, next, 10.1, out, 10.07);
    EXPECT_NEAR (out.value, 0.5f, 1.0e-5f);

    // Once it has, the display shows the newest record.
    response.interpolate (prev, tPrev, next, 10.1, out, 10.2);
    EXPECT_EQ (out.value, 1.0f);
    EXPECT_EQ (prev.bands, next.bands);
}

TEST (CorrelationMeter, SetBandCountRebuildsAPreparedPipelineAtOnceAndOnlyStoresOtherwise)
{
    qs::platform::ManualEngineClock clock { 1000.0 };
    MPipeline_Correl_WMB pipeline { clock };
    pipeline.setBandCount (30);
    pipeline.setTimeConstant (100.0f);
    EXPECT_EQ (pipeline.getBandCount(), 30);
    EXPECT_EQ (pipeline.engine().getBandCount(), 10); // unprepared: only stored
    EXPECT_EQ (pipeline.engine().getAccumulatedRecord().bands.size(), 10u);

    pipeline.prepare (48000.0, 512, 2);
    EXPECT_EQ (pipeline.engine().getBandCount(), 30);
    EXPECT_EQ (pipeline.engine().getCorrelationResponse().getBandCount(), 30);

    pipeline.setBandCount (3);
    EXPECT_EQ (pipeline.engine().getBandCount(), 3);
    EXPECT_EQ (pipeline.engine().getAccumulatedRecord().bands.size(), 3u);

    MData_Correl_WMB plain;
    pipeline.engine().readNewest ([&plain] (const MData_Correl_WMB& r, double) { plain = r; });
    EXPECT_EQ (plain.bands.size(), 3u);

    // A registered reader picks the new size up at its next read.
    ASSERT_TRUE (pipeline.engine().registerReaderThread());
    MData_Correl_WMB out { 0.0f, std::vector<float> (3, 1.0f) };
    pipeline.readForCallingThread (out);
    EXPECT_EQ (out.bands, (std::vector<float> (3, 0.0f)));
    pipeline.engine().unregisterReaderThread();

    pipeline.setTimeConstant (150.0f);
    EXPECT_EQ (pipeline.engine().getTimeConstantMs(), 150.0f);
}

TEST (CorrelationMeter, AOneChannelLayoutReadsZeroEverywhere)
{
    CorrelationRig rig (10, 48000.0, 1);
    rig.driver.feed (1, 48000, noise (3));

    const auto shown = rig.published();
    EXPECT_EQ (shown.value, 0.0f);

    for (const auto v : shown.bands)
        EXPECT_EQ (v, 0.0f);

    // A one-channel frame handed straight to the engine reads as silence, too.
    juce::AudioBuffer<float> mono (1, 14400);
    mono.clear();
    rig.pipeline.engine().processFrame (mono, hop48k);
    EXPECT_EQ (rig.pipeline.engine().getCurrentRecord().value, 0.0f);
}

// From several hundred kHz on, some of the lowest bands' centres are so small a fraction of the rate
// that single precision cannot build their band-passes (which ones depends on how the coefficients
// round): they read 0, and every other band keeps measuring. The lowest band of 30 is lost from
// 768 kHz on. Input: 60 Hz in opposite phase and 3 kHz in phase, so every low band reads about -1.
TEST (CorrelationMeter, BandsSinglePrecisionCannotBuildReadZeroAndTheOthersKeepMeasuring)
{
    for (const auto rate : { 384000.0, 768000.0, 1234567.8 })
    {
        CorrelationRig rig (30, rate);
        const auto r = rate;
        rig.driver.feed (2, static_cast<int> (1.5 * rate),
                         [r] (int c, int i) { return (c == 0 ? 1.0f : -1.0f) * correlationTone (60.0, i, r) + correlationTone (3000.0, i, r); });

        const auto& engine = rig.pipeline.engine();
        EXPECT_EQ (engine.canMeasureBand (0), rate < 400000.0) << rate;

        for (int b = 0; b < 10; ++b)
        {
            const auto v = engine.getCurrentRecord().bands[static_cast<size_t> (b)];
            // At 384 kHz every band measures; from 106 Hz (band 6) up, every band at every rate.
            if (rate < 400000.0 || b >= 6)
            {
                EXPECT_TRUE (engine.canMeasureBand (b)) << "band " << b << " at " << rate;
            }

            EXPECT_TRUE (engine.canMeasureBand (b) ? v < -0.9f : v == 0.0f) << "band " << b << " at " << rate << ": " << v;
        }
    }
}

TEST (CorrelationMeter, NonFiniteInputIsForgottenInsteadOfStickingForever)
{
    CorrelationRig rig (10);
    const auto a = noise (9);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    rig.driver.feed (2, hop48k, [nan] (int, int) { return nan; });
    rig.driver.feed (2, 96000, [a] (int, int i) { return a (0, i); });

    const auto shown = rig.published();
    EXPECT_GT (shown.value, 0.99f);

    for (const auto v : shown.bands)
        EXPECT_GT (v, 0.99f);
}

TEST (CorrelationMeter, ProcessingAndPublishingAllocateNothing)
{
    CorrelationRig rig (30);
    rig.pipeline.engine().setDataCallback ({});
    rig.driver.feed (2, 9600, noise (4));

    rig.pipeline.capture().push (qs::test::makeAudio (2, hop48k, [] (int c, int i) { return 0.01f * static_cast<float> ((i + c) % 17); }));

    qs::test::AllocationCounter counter;
    ASSERT_TRUE (rig.pipeline.frameReady());
    rig.pipeline.processFrame();
    rig.pipeline.publish (0.02);
    EXPECT_EQ (counter.count(), 0u);
}

} // namespace

/** The wide band as the meter defines it: the smoother runs sample by sample over every whole frame,
    in double precision. The engine computes it from the window's sliding weighted sum instead. */
struct WideBandReference
{
    WideBandReference (double rate, double smoothing)
        : period (std::max (1, static_cast<int> (std::nearbyint (rate * 0.1)))), s (smoothing)
    {
    }

    void process (const float* l, const float* r, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            p += s * (l[i] * r[i] - p);
            a += s * (l[i] * l[i] - a);
            b += s * (r[i] * r[i] - b);

            if (++counter >= period)
            {
                counter = 0;
                const auto d = std::sqrt (a * b);
                value = d > 1.0e-12 ? std::clamp (p / d, -1.0, 1.0) : 0.0;
            }
        }
    }

    int period;
    double s;
    double p = 0.0, a = 0.0, b = 0.0, value = 0.0;
    int counter = 0;
};

TEST (CorrelationMeter, TheWideBandAgreesWithSmoothingEveryWholeFrameSampleBySample)
{
    for (const auto rate : { 8000.0, 44100.0, 48000.0, 12345.678, 96000.0, 384000.0 })
    {
        MPipeline_Correl_WMB pipeline;
        pipeline.setTimeConstant (100.0f);
        pipeline.setBandCount (0);
        pipeline.prepare (rate, 512, 2);
        const auto window = pipeline.frameProvider().getFrameLength();
        const auto hop = pipeline.frameProvider().getHopLength();

        MEngine_Correl_WMB engine;
        engine.setBandLayout (25.0f, 20000.0f, 0, 100.0f);
        engine.prepare (rate, window, 2);
        WideBandReference reference (rate, engine.getSmoothingCoefficient());

        // Two seconds whose channels drift from alike to opposite and back through independence, and
        // one frame that follows by another step than the hop (a host's first frame, a re-sync).
        const auto total = static_cast<int> (2.0 * rate) + window;
        const auto a = sig::noise (total, 0.5, 21), b = sig::noise (total, 0.5, 22);
        juce::AudioBuffer<float> stream (2, total);

        for (int i = 0; i < total; ++i)
        {
            const auto g = static_cast<float> (std::cos (sig::twoPi * 0.6 * i / rate));
            stream.setSample (0, i, a[static_cast<size_t> (i)]);
            stream.setSample (1, i, g * a[static_cast<size_t> (i)] + (1.0f - std::abs (g)) * b[static_cast<size_t> (i)]);
        }

        juce::AudioBuffer<float> frame (2, window);
        int frames = 0;

        for (int end = 0;; ++frames)
        {
            const auto step = frames == 0 ? window : (frames == 40 ? hop / 3 + 1 : hop);
            end += step;

            if (end > total)
                break;

            for (int c = 0; c < 2; ++c)
                frame.copyFrom (c, 0, stream, c, end - window, window);

            engine.process (frame, step);
            reference.process (frame.getReadPointer (0), frame.getReadPointer (1), window);
            ASSERT_NEAR (engine.getCurrentRecord().value, reference.value, 2.0e-4) << rate << " Hz, frame " << frames;
        }

        EXPECT_GT (frames, 100) << rate << " Hz";
    }
}
