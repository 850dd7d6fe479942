// A sample near the float maximum in the host's block, in one channel or both, reaches every meter of
// a node: the real node processor, all its pipelines and its worker thread. Once each kind's window has
// passed it, the node's meters read the tone as those of a node that never had it do; it counted as a
// clip, an over and a true peak far above full scale; a reset of the loudness measurement measures the
// tone alone again. An infinity reads as the float maximum of its sign, a NaN as silence.

#include "DialwiseNode/DwisNodePluginInstance.h"
#include "framework/metering/FrameMeasures.h"
#include "tests/DialwiseNode/NodeTestRig.h"
#include "tests/framework/metering/MeterRecordValues.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{

using qs::test::channelValueName;
using qs::test::MeterValues;
using qs::test::meterValue;
using qs::test::meterValuesOf;
using qs::test::NodeRig;
using Kinds = juce::qs::dsp_meter::MeterKindBits;
using PlayState = DwisNodePluginInstance::PlayState;
namespace Na = DwisNodeNa;

constexpr Kinds::Mask nodeHugeKinds = Kinds::kMeter | Kinds::levels | Kinds::loudness | Kinds::spectrum | Kinds::correlation30
                                    | Kinds::correlation10 | Kinds::correlation3 | Kinds::vuNeedles | Kinds::dorrough;
constexpr int nodeHugeBlockSize = 512;

/** The tone before the huge input (every window full), after it (every kind's window past it, the
    correlation's smoothing too: see MeterKindsAfterHugeSamplesTest), and after the loudness reset. */
constexpr double nodeHugeLeadSeconds = 4.0, nodeHugeAfterSeconds = 5.5, nodeHugeAfterResetSeconds = 1.5;
constexpr double nodeHugeTolerance = 0.02;

struct NodeHugeCase
{
    std::string name;
    double rate;
    std::vector<float> samples; // in place of the tone from 4 s (and 1234 samples) on
    bool inBothChannels;
    std::vector<float> readsAs = {}; // what the node reads in place of `samples` (empty: the samples themselves)

    /** Whether the input counts as huge: a sample beyond +120 dBFS among what it reads as. */
    bool isHuge() const
    {
        const auto& read = readsAs.empty() ? samples : readsAs;
        return std::any_of (read.begin(), read.end(), [] (float x) { return std::abs (x) > juce::qs::dsp_meter::FrameMeasures::sampleLimit; });
    }
};

/** What a node reads once the programme is through: each kind's engine (its window past the huge
    input), the published figures that do not depend on when the worker published, and the loudness
    after the reset. */
struct NodeHugeReadings
{
    std::vector<std::pair<std::string, MeterValues>> engines;
    MeterValues levels, kMeter, loudness, loudnessAfterReset;
};

/** Plays the 1 kHz tone at -20 dBFS, L = R, through a node measuring every kind (loudness PLAYING,
    the K-meter K-weighted), with `hugeInput` (if any) in place of it. While it plays, the host waits
    every 20 ms of audio until the worker has taken what waits, as in real time; to read, it switches
    the worker off. */
NodeHugeReadings playHugeThroughNode (const std::string& segmentName, const NodeHugeCase& c, bool withHugeInput)
{
    NodeRig rig (segmentName);
    auto& node = rig.addNode();
    node.setPlayConfigDetails (2, 2, c.rate, nodeHugeBlockSize);
    node.prepareToPlay (c.rate, nodeHugeBlockSize);
    node.getShmWriter().stopTimer();
    NodeRig::setNa (node, Na::measureTypeFlags, static_cast<int> (nodeHugeKinds) << 16);
    NodeRig::setNa (node, Na::kmtrItur, 1);
    NodeRig::setNa (node, Na::lufsPlay, static_cast<int> (PlayState::PLAYING));
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return node.getLufsPipeline().engine().getPlayState() == PlayState::PLAYING; }, 60000));

    const auto hugeStart = static_cast<std::int64_t> (nodeHugeLeadSeconds * c.rate) + 1234;
    const auto hugeEnd = hugeStart + static_cast<std::int64_t> (c.samples.size());
    const auto afterHuge = hugeEnd + static_cast<std::int64_t> (nodeHugeAfterSeconds * c.rate);
    const auto total = afterHuge + static_cast<std::int64_t> (nodeHugeAfterResetSeconds * c.rate);
    const auto tone = qs::test::signals::sine (1000.0, c.rate, static_cast<int> (total + nodeHugeBlockSize), 0.1);

    const std::vector<Kinds::Mask> kinds { Kinds::kMeter, Kinds::levels, Kinds::loudness, Kinds::spectrum, Kinds::correlation30,
                                           Kinds::correlation10, Kinds::correlation3, Kinds::vuNeedles, Kinds::dorrough };
    auto& worker = node.getMeterWorker();
    const auto tookEverything = [&]
    {
        for (const auto kind : kinds)
            if (node.getPipeline (kind)->hopsWaiting() > 0)
                return false;

        return true;
    };

    juce::AudioBuffer<float> block (2, nodeHugeBlockSize);
    juce::MidiBuffer midi;
    std::int64_t position = 0, sinceWait = 0;

    const auto playUntil = [&] (std::int64_t end)
    {
        worker.setEnabled (true);
        worker.wake();

        for (; position < end; position += nodeHugeBlockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* out = block.getWritePointer (ch);
                std::copy_n (tone.begin() + position, nodeHugeBlockSize, out);

                for (auto n = std::max (position, hugeStart); withHugeInput && (ch == 0 || c.inBothChannels) && n < std::min (position + nodeHugeBlockSize, hugeEnd); ++n)
                    out[n - position] = c.samples[static_cast<size_t> (n - hugeStart)];
            }

            node.processBlock (block, midi);
            sinceWait += nodeHugeBlockSize;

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

    NodeHugeReadings r;
    playUntil (afterHuge);

    r.engines.emplace_back ("levels", meterValuesOf (node.getLevelPipeline().engine().getCurrentRecord()));
    r.engines.emplace_back ("VU", meterValuesOf (node.getVuPipeline().engine().getCurrentRecord()));
    r.engines.emplace_back ("Dorrough", meterValuesOf (node.getDorrPipeline().engine().getCurrentRecord()));
    r.engines.emplace_back ("K-meter", meterValuesOf (node.getKmtrPipeline().engine().getCurrentRecord()));
    r.engines.emplace_back ("loudness", meterValuesOf (node.getLufsPipeline().engine().getCurrentRecord()));
    r.engines.emplace_back ("spectrum", meterValuesOf (node.getFftPipeline().engine().getCurrentRecord()));

    r.engines.emplace_back ("correlation30", meterValuesOf (node.getCorrelationPipeline (Kinds::correlation30)->engine().getCurrentRecord()));
    r.engines.emplace_back ("correlation10", meterValuesOf (node.getCorrelationPipeline (Kinds::correlation10)->engine().getCurrentRecord()));
    r.engines.emplace_back ("correlation3", meterValuesOf (node.getCorrelationPipeline (Kinds::correlation3)->engine().getCurrentRecord()));

    const auto published = [] (auto& pipeline)
    {
        typename std::remove_reference_t<decltype (pipeline)>::Engine::Record record;
        pipeline.readForCallingThread (record);
        return meterValuesOf (record);
    };

    r.levels = published (node.getLevelPipeline());
    r.kMeter = published (node.getKmtrPipeline());
    r.loudness = published (node.getLufsPipeline());

    NodeRig::setNa (node, Na::resetLufs, 1);
    playUntil (total);
    r.loudnessAfterReset = published (node.getLufsPipeline());

    node.releaseResources();
    return r;
}

/** Expects two nodes' readings to agree: every engine value that does not depend on when the worker
    published, and the published clips, overs and loudness figures the test reads. */
void expectNodeReadingsAlike (const NodeHugeReadings& actual, const NodeHugeReadings& expected, const std::string& what)
{
    constexpr double tolerance = 1.0e-3; // only the rounding of the sums may differ
    ASSERT_EQ (actual.engines.size(), expected.engines.size());

    for (size_t k = 0; k < actual.engines.size(); ++k)
    {
        const auto& kind = actual.engines[k].first;
        qs::test::expectMeterValuesNear (actual.engines[k].second, expected.engines[k].second, tolerance,
                                         [&kind] (const std::string& name)
                                         {
                                             return kind != "loudness"
                                                 || qs::test::isMeterValueOf (name, { "truePeak", "momentary", "shortTerm", "integrated",
                                                                                      "truePeakMax", "momentaryMax" });
                                         },
                                         what + ", " + kind);
    }

    const auto named = [] (std::set<std::string> names) { return [names] (const std::string& name) { return qs::test::isMeterValueOf (name, names); }; };
    qs::test::expectMeterValuesNear (actual.levels, expected.levels, tolerance, named ({ "clip" }), what + ", published levels");
    qs::test::expectMeterValuesNear (actual.kMeter, expected.kMeter, tolerance, named ({ "overCount" }), what + ", published K-meter");

    for (const auto& [published, expectedPublished, when] : { std::tuple (&actual.loudness, &expected.loudness, ""),
                                                              std::tuple (&actual.loudnessAfterReset, &expected.loudnessAfterReset, " after the reset") })
        qs::test::expectMeterValuesNear (*published, *expectedPublished, tolerance, named ({ "integrated", "momentaryMax", "truePeakMax" }),
                                         what + ", published loudness" + when);
}

class NodeProcessorHugeSamplesThreaded : public ::testing::TestWithParam<NodeHugeCase>
{
};

TEST_P (NodeProcessorHugeSamplesThreaded, EveryMeterCountsItAndReadsTheToneAgainAfterItsWindow)
{
    const auto& c = GetParam();
    const auto reference = playHugeThroughNode ("nodeHuge" + c.name + "r", c, false);
    const auto huge = playHugeThroughNode ("nodeHuge" + c.name + "h", c, true);
    const auto hit = c.inBothChannels ? std::vector<int> { 0, 1 } : std::vector<int> { 0 };

    // The tone's own figures: RMS on K-12 (-23.01 dBFS, +0.69 dB of weighting, +12), momentary and
    // short-term loudness.
    const auto engineOf = [] (const NodeHugeReadings& r, const std::string& kind)
    {
        for (const auto& [name, values] : r.engines)
            if (name == kind)
                return values;

        return MeterValues {};
    };

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (meterValue (engineOf (reference, "K-meter"), channelValueName ("rms", ch)), -10.32, 0.03);

    for (const auto* name : { "momentary", "shortTerm" })
        EXPECT_NEAR (meterValue (engineOf (reference, "loudness"), name), -20.0, 0.05) << name;

    ASSERT_EQ (huge.engines.size(), reference.engines.size());

    for (size_t k = 0; k < huge.engines.size(); ++k)
    {
        const auto& kind = huge.engines[k].first;
        const auto& values = huge.engines[k].second;
        EXPECT_TRUE (qs::test::firstNonFiniteValue (values).empty()) << kind;
        qs::test::expectMeterValuesNear (values, reference.engines[k].second, nodeHugeTolerance,
                                         [&kind] (const std::string& name)
                                         {
                                             // The K-meter's engine keeps its maxima and overs from the prepare on; the
                                             // loudness engine's statistics are the measurement's.
                                             if (kind == "K-meter")
                                                 return ! qs::test::isMeterValueOf (name, { "peakMax", "rmsMax", "overCount" });

                                             if (kind == "loudness")
                                                 return name == "truePeak" || name == "momentary" || name == "shortTerm";

                                             return true;
                                         },
                                         kind + " " + std::to_string (nodeHugeAfterSeconds) + " s after the huge input");
    }

    // It counted: a clip and the ceiling on the level meter, overs on the K-meter, a true peak far
    // above full scale; the measurement holds it until the reset.
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto isHit = c.isHuge() && std::find (hit.begin(), hit.end(), ch) != hit.end();
        EXPECT_EQ (meterValue (huge.levels, channelValueName ("clip", ch)), isHit ? 1.0 : 0.0) << "channel " << ch;
        EXPECT_EQ (meterValue (reference.levels, channelValueName ("clip", ch)), 0.0) << "channel " << ch;

        if (isHit)
        {
            EXPECT_GE (meterValue (huge.levels, channelValueName ("max", ch)), 119.0) << "channel " << ch;
            EXPECT_GT (meterValue (huge.kMeter, channelValueName ("overCount", ch)), 0.0) << "channel " << ch;
        }

        EXPECT_EQ (meterValue (reference.kMeter, channelValueName ("overCount", ch)), 0.0) << "channel " << ch;
    }

    if (c.isHuge())
    {
        EXPECT_GE (meterValue (huge.loudness, "truePeakMax"), 100.0);
        EXPECT_GT (meterValue (huge.loudness, "integrated"), 0.0);
    }

    EXPECT_NEAR (meterValue (reference.loudness, "integrated"), -20.0, 0.05);

    for (const auto* name : { "integrated", "momentaryMax", "truePeakMax" })
        EXPECT_NEAR (meterValue (huge.loudnessAfterReset, name), meterValue (reference.loudnessAfterReset, name), nodeHugeTolerance) << name << " after a reset";

    EXPECT_NEAR (meterValue (huge.loudnessAfterReset, "integrated"), -20.0, 0.05);

    // Read as a node given what the input stands for reads it.
    if (! c.readsAs.empty())
    {
        ASSERT_EQ (c.readsAs.size(), c.samples.size());
        auto standIn = c;
        standIn.samples = c.readsAs;
        expectNodeReadingsAlike (huge, playHugeThroughNode ("nodeHuge" + c.name + "a", standIn, true), "read as what it stands for");
    }
}

std::vector<float> nodeHugeRun()
{
    const auto max = std::numeric_limits<float>::max();
    const std::vector<float> values { max, -max, 3.0e38f, -3.0e38f, -2.5e38f, 1.0e38f, -1.0e38f };
    std::vector<float> run (480);

    for (size_t i = 0; i < run.size(); ++i)
        run[i] = values[i % values.size()];

    return run;
}

void PrintTo (const NodeHugeCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P (ValuesAndChannels, NodeProcessorHugeSamplesThreaded,
                          ::testing::Values (NodeHugeCase { "PlusFloatMaxLeft", 48000.0, { std::numeric_limits<float>::max() }, false },
                                             NodeHugeCase { "Minus2_5e38Both", 48000.0, { -2.5e38f }, true },
                                             NodeHugeCase { "Minus1e38Left", 48000.0, { -1.0e38f }, false },
                                             NodeHugeCase { "RunOfAllBoth", 48000.0, nodeHugeRun(), true },
                                             NodeHugeCase { "Plus3_0e38LeftAt44100Hz", 44100.0, { 3.0e38f }, false },
                                             NodeHugeCase { "PlusInfinityLeft", 48000.0, { std::numeric_limits<float>::infinity() }, false,
                                                            { std::numeric_limits<float>::max() } },
                                             NodeHugeCase { "MinusInfinityBoth", 48000.0, { -std::numeric_limits<float>::infinity() }, true,
                                                            { -std::numeric_limits<float>::max() } },
                                             NodeHugeCase { "NaNBoth", 48000.0, { std::numeric_limits<float>::quiet_NaN() }, true, { 0.0f } }),
                          [] (const auto& info) { return info.param.name; });

} // namespace
