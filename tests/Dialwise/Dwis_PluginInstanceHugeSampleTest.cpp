// A sample near the float maximum in the host's block, in one channel or both, reaches the main
// plug-in's own meters: the real processor, its own loudness and K-meter pipelines and its worker
// thread. Once their windows have passed it, the K-weighted RMS and the loudness read the tone as a
// processor that never had it does; it counted as overs and a true peak far above full scale; a
// user's reset of the loudness measurement measures the tone alone again. An infinity reads as the
// float maximum of its sign, a NaN as silence.

#include "framework/metering/FrameMeasures.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/framework/metering/MeterRecordValues.h"
#include "tests/framework/metering/TestSignals.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using qs::test::channelValueName;
using qs::test::MeterValues;
using qs::test::meterValue;
using qs::test::meterValuesOf;
using qs::test::setNa;
using Kinds = juce::qs::dsp_meter::MeterKindBits;
using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

constexpr int ownHugeBlockSize = 512;

/** The tone before the huge input (every window full), after it (both kinds' windows past it), and
    after the loudness reset. */
constexpr double ownHugeLeadSeconds = 4.0, ownHugeAfterSeconds = 4.0, ownHugeAfterResetSeconds = 1.5;
constexpr double ownHugeTolerance = 0.02;

struct OwnHugeCase
{
    std::string name;
    double rate;
    float value; // in place of the tone at 4 s (and 1234 samples)
    bool inBothChannels;
    std::optional<float> readsAs = {}; // what the meters read in place of `value` (none: the value itself)

    /** Whether the value counts as huge: beyond +120 dBFS, or read as such. */
    bool isHuge() const { return std::abs (readsAs.value_or (value)) > juce::qs::dsp_meter::FrameMeasures::sampleLimit; }
};

/** What the own meters read once the programme is through: both engines (their windows past the huge
    input), the published figures that do not depend on when the worker published, and the loudness
    after the reset. */
struct OwnHugeReadings
{
    MeterValues kMeterEngine, loudnessEngine, kMeter, loudness, loudnessAfterReset;
};

/** Plays the 1 kHz tone at -20 dBFS, L = R, through a main plug-in whose left screen shows its own
    loudness (PLAYING) and whose right screen its own K-meter (K-12, K-weighted), with the huge value
    (if any) in place of one sample. While it plays, the host waits every 20 ms of audio until the
    worker has taken what waits; to read, it switches the worker off. */
OwnHugeReadings playHugeThroughOwnInput (const OwnHugeCase& c, bool withHugeInput)
{
    qs::test::QuietProcessor processor;
    processor.prepareToPlay (c.rate, ownHugeBlockSize);

    qs::test::showScreenType (processor, 0, 5);
    setNa (processor, 416, qs::test::ownEntry (processor));
    processor.setScreenMeterSource (Kinds::loudness, 0, 0, false);
    qs::test::showScreenType (processor, 1, 3);
    setNa (processor, 399, qs::test::ownEntry (processor));
    processor.setScreenMeterSource (Kinds::kMeter, 1, 0, false);
    setNa (processor, 30, 0); // K-12
    setNa (processor, 35, 1); // K-weighted
    setNa (processor, 369, static_cast<int> (PlayState::PLAYING));

    auto& worker = processor.getMeterWorker();
    auto& loudness = processor.getLufsPipeline (0);
    auto& kMeter = processor.getKmtrPipeline();
    const auto tookEverything = [&] { return loudness.hopsWaiting() == 0 && kMeter.hopsWaiting() == 0; };
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return loudness.engine().getPlayState() == PlayState::PLAYING; }, 60000));

    const auto hugeAt = static_cast<std::int64_t> (ownHugeLeadSeconds * c.rate) + 1234;
    const auto afterHuge = hugeAt + 1 + static_cast<std::int64_t> (ownHugeAfterSeconds * c.rate);
    const auto total = afterHuge + static_cast<std::int64_t> (ownHugeAfterResetSeconds * c.rate);
    const auto tone = qs::test::signals::sine (1000.0, c.rate, static_cast<int> (total + ownHugeBlockSize), 0.1);

    juce::AudioBuffer<float> block (2, ownHugeBlockSize);
    juce::MidiBuffer midi;
    std::int64_t position = 0, sinceWait = 0;

    const auto playUntil = [&] (std::int64_t end)
    {
        worker.setEnabled (true);
        worker.wake();

        for (; position < end; position += ownHugeBlockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                std::copy_n (tone.begin() + position, ownHugeBlockSize, block.getWritePointer (ch));

                if (withHugeInput && (ch == 0 || c.inBothChannels) && hugeAt >= position && hugeAt < position + ownHugeBlockSize)
                    block.setSample (ch, static_cast<int> (hugeAt - position), c.value);
            }

            processor.processBlock (block, midi);
            sinceWait += ownHugeBlockSize;

            if (sinceWait >= 0.02 * c.rate)
            {
                EXPECT_TRUE (qs::test::pumpMessagesUntil (tookEverything, 60000));
                sinceWait = 0;
            }
        }

        // Everything taken and published, then no pass runs while the test reads.
        EXPECT_TRUE (qs::test::pumpMessagesUntil (tookEverything, 60000));
        worker.setEnabled (false);
    };

    OwnHugeReadings r;
    playUntil (afterHuge);
    r.kMeterEngine = meterValuesOf (kMeter.engine().getCurrentRecord());
    r.loudnessEngine = meterValuesOf (loudness.engine().getCurrentRecord());

    juce::qs::dsp_meter::MData_KMTR<2> kMeterRecord;
    juce::qs::dsp_meter::MData_LUFS loudnessRecord;
    kMeter.readForCallingThread (kMeterRecord);
    loudness.readForCallingThread (loudnessRecord);
    r.kMeter = meterValuesOf (kMeterRecord);
    r.loudness = meterValuesOf (loudnessRecord);

    setNa (processor, 446, 1); // the screen's loudness reset
    playUntil (total);
    loudness.readForCallingThread (loudnessRecord);
    r.loudnessAfterReset = meterValuesOf (loudnessRecord);

    processor.releaseResources();
    qs::test::pumpPendingMessages();
    return r;
}

class DialwiseOwnInputHugeSamplesThreaded : public ::testing::TestWithParam<OwnHugeCase>
{
};

TEST_P (DialwiseOwnInputHugeSamplesThreaded, TheWeightedMetersCountItAndReadTheToneAgainAfterTheirWindows)
{
    const auto& c = GetParam();
    const auto reference = playHugeThroughOwnInput (c, false);
    const auto huge = playHugeThroughOwnInput (c, true);

    // The tone's own figures: RMS on K-12 (-23.01 dBFS, +0.69 dB of weighting, +12), momentary and
    // short-term loudness.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (meterValue (reference.kMeterEngine, channelValueName ("rms", ch)), -10.32, 0.03);

    for (const auto* name : { "momentary", "shortTerm" })
        EXPECT_NEAR (meterValue (reference.loudnessEngine, name), -20.0, 0.05) << name;

    for (const auto* values : { &huge.kMeterEngine, &huge.loudnessEngine })
        EXPECT_TRUE (qs::test::firstNonFiniteValue (*values).empty());

    // The K-meter's engine keeps its maxima and overs from the prepare on; the loudness engine's
    // statistics are the measurement's.
    qs::test::expectMeterValuesNear (huge.kMeterEngine, reference.kMeterEngine, ownHugeTolerance,
                                     [] (const std::string& name) { return ! qs::test::isMeterValueOf (name, { "peakMax", "rmsMax", "overCount" }); },
                                     "K-meter");
    qs::test::expectMeterValuesNear (huge.loudnessEngine, reference.loudnessEngine, ownHugeTolerance,
                                     [] (const std::string& name) { return name == "truePeak" || name == "momentary" || name == "shortTerm"; },
                                     "loudness");

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto isHit = c.isHuge() && (ch == 0 || c.inBothChannels);
        const auto overs = meterValue (huge.kMeter, channelValueName ("overCount", ch));
        EXPECT_EQ (meterValue (reference.kMeter, channelValueName ("overCount", ch)), 0.0) << "channel " << ch;

        if (isHit)
            EXPECT_GT (overs, 0.0) << "channel " << ch;
        else
            EXPECT_EQ (overs, 0.0) << "channel " << ch;
    }

    if (c.isHuge())
    {
        EXPECT_GE (meterValue (huge.loudness, "truePeakMax"), 100.0);
        EXPECT_GT (meterValue (huge.loudness, "integrated"), 0.0);
    }

    EXPECT_NEAR (meterValue (reference.loudness, "integrated"), -20.0, 0.05);

    for (const auto* name : { "integrated", "momentaryMax", "truePeakMax" })
        EXPECT_NEAR (meterValue (huge.loudnessAfterReset, name), meterValue (reference.loudnessAfterReset, name), ownHugeTolerance) << name << " after a reset";

    EXPECT_NEAR (meterValue (huge.loudnessAfterReset, "integrated"), -20.0, 0.05);

    // Read as a processor given what the value stands for reads it: every engine value that does not
    // depend on when the worker published, and the published overs and loudness figures.
    if (c.readsAs)
    {
        auto standIn = c;
        standIn.value = *c.readsAs;
        const auto like = playHugeThroughOwnInput (standIn, true);
        constexpr double tolerance = 1.0e-3; // only the rounding of the sums may differ
        const auto all = [] (const std::string&) { return true; };
        const auto named = [] (std::set<std::string> names) { return [names] (const std::string& name) { return qs::test::isMeterValueOf (name, names); }; };

        qs::test::expectMeterValuesNear (huge.kMeterEngine, like.kMeterEngine, tolerance, all, "K-meter, as what it stands for");
        qs::test::expectMeterValuesNear (huge.loudnessEngine, like.loudnessEngine, tolerance,
                                         named ({ "truePeak", "momentary", "shortTerm", "integrated", "truePeakMax", "momentaryMax" }),
                                         "loudness, as what it stands for");
        qs::test::expectMeterValuesNear (huge.kMeter, like.kMeter, tolerance, named ({ "overCount" }), "published K-meter, as what it stands for");

        for (const auto& [published, expected, when] : { std::tuple (&huge.loudness, &like.loudness, ""),
                                                         std::tuple (&huge.loudnessAfterReset, &like.loudnessAfterReset, " after the reset") })
            qs::test::expectMeterValuesNear (*published, *expected, tolerance, named ({ "integrated", "momentaryMax", "truePeakMax" }),
                                             std::string ("published loudness, as what it stands for") + when);
    }
}

void PrintTo (const OwnHugeCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P (ValuesAndChannels, DialwiseOwnInputHugeSamplesThreaded,
                          ::testing::Values (OwnHugeCase { "PlusFloatMaxLeft", 48000.0, std::numeric_limits<float>::max(), false },
                                             OwnHugeCase { "Minus2_5e38Both", 48000.0, -2.5e38f, true },
                                             OwnHugeCase { "Plus3_0e38LeftAt44100Hz", 44100.0, 3.0e38f, false },
                                             OwnHugeCase { "PlusInfinityLeft", 48000.0, std::numeric_limits<float>::infinity(), false,
                                                           std::numeric_limits<float>::max() },
                                             OwnHugeCase { "MinusInfinityBoth", 48000.0, -std::numeric_limits<float>::infinity(), true,
                                                           -std::numeric_limits<float>::max() },
                                             OwnHugeCase { "NaNBoth", 48000.0, std::numeric_limits<float>::quiet_NaN(), true, 0.0f }),
                          [] (const auto& info) { return info.param.name; });

} // namespace
