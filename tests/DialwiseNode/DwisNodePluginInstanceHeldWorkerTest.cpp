// The node's figures are those of its audio, whenever its worker runs: the real node, its pipelines and
// its worker thread, held still (switched off) while the host goes on calling it with paced blocks,
// then let go.

#include "DialwiseNode/DwisNodePluginInstance.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/DialwiseNode/NodeTestRig.h"
#include "tests/framework/metering/HeldWorkerHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace
{

using qs::test::NodeRig;
using Kinds = juce::qs::dsp_meter::MeterKindBits;
using PlayState = DwisNodePluginInstance::PlayState;
namespace Na = DwisNodeNa;

constexpr double heldNodeRate = 48000.0;
constexpr double heldNodeLead = 3.0, heldNodeTail = 1.0; // seconds around the hold
constexpr Kinds::Mask heldNodeKinds = Kinds::loudness | Kinds::levels | Kinds::kMeter;

/** What a main reads of the node once the programme is through: figures that do not depend on when
    the worker published. */
struct NodeFigures
{
    juce::qs::dsp_meter::MData_LUFS loudness;
    juce::qs::dsp_meter::MData_LEVEL levels;
    juce::qs::dsp_meter::MData_KMTR<2> kMeter;
};

/** The -20 dBFS 997 Hz tone, L = R; inside the hold a 10 ms burst at +2 dBFS a third of the way in and
    the tone at -8 dBFS for its second half. */
float heldNodeSample (std::int64_t n, double holdSeconds)
{
    const auto t = static_cast<double> (n) / heldNodeRate;
    const auto inHold = t - heldNodeLead;
    const auto db = inHold >= holdSeconds / 3.0 && inHold < holdSeconds / 3.0 + 0.01 ? 2.0
                  : inHold >= holdSeconds / 2.0 && inHold < holdSeconds ? -8.0 : -20.0;
    return static_cast<float> (std::pow (10.0, db / 20.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * t));
}

/** Plays the programme through a node measuring loudness (PLAYING), levels and the K-meter with its
    real worker: while it is not held the host waits, every 20 ms of audio, until the worker has
    taken what waits (a real-time pace that the worker keeps up with). */
NodeFigures playThroughNode (const std::string& name, int blockSize, double holdSeconds, bool holdIt)
{
    NodeRig rig (name);
    auto& node = rig.addNode();
    node.setPlayConfigDetails (2, 2, heldNodeRate, blockSize);
    node.prepareToPlay (heldNodeRate, blockSize);
    node.getShmWriter().stopTimer();
    NodeRig::setNa (node, Na::measureTypeFlags, static_cast<int> (heldNodeKinds) << 16);
    NodeRig::setNa (node, Na::lufsPlay, static_cast<int> (PlayState::PLAYING));

    auto& worker = node.getMeterWorker();
    const auto tookEverything = [&node]
    {
        for (const auto kind : { Kinds::loudness, Kinds::levels, Kinds::kMeter })
            if (node.getPipeline (kind)->hopsWaiting() > 0)
                return false;

        return true;
    };

    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return node.getLufsPipeline().engine().getPlayState() == PlayState::PLAYING; }, 60000));

    const auto holdFrom = static_cast<std::int64_t> (heldNodeLead * heldNodeRate);
    const auto holdTo = holdFrom + static_cast<std::int64_t> (holdSeconds * heldNodeRate);
    const auto total = holdTo + static_cast<std::int64_t> (heldNodeTail * heldNodeRate);
    juce::MidiBuffer midi;
    qs::test::playWithHeldWorker (worker, [&] (juce::AudioBuffer<float>& block) { node.processBlock (block, midi); }, blockSize,
                                  heldNodeRate, holdIt ? holdFrom : total, holdIt ? holdTo : total, total,
                                  [holdSeconds] (std::int64_t n) { return heldNodeSample (n, holdSeconds); }, tookEverything);
    qs::test::letTheWorkerCatchUp (worker, tookEverything);

    NodeFigures f;
    node.getLufsPipeline().readForCallingThread (f.loudness);
    node.getLevelPipeline().readForCallingThread (f.levels);
    node.getKmtrPipeline().readForCallingThread (f.kMeter);
    node.releaseResources();
    return f;
}

struct NodeHeldCase
{
    int blockSize;
    double holdSeconds;
};

class NodeProcessorHeldWorkerThreaded : public ::testing::TestWithParam<NodeHeldCase>
{
};

TEST_P (NodeProcessorHeldWorkerThreaded, OnceLetGoItsFiguresAreThoseOfAnUndisturbedRun)
{
    const auto c = GetParam();
    const auto name = "nodeHeld" + std::to_string (c.blockSize) + "_" + std::to_string (static_cast<int> (c.holdSeconds * 1000.0));
    const auto undisturbed = playThroughNode (name + "u", c.blockSize, c.holdSeconds, false);
    const auto held = playThroughNode (name + "h", c.blockSize, c.holdSeconds, true);

    const auto& u = undisturbed.loudness;
    const auto& h = held.loudness;
    ASSERT_GT (u.truePeakMax, 1.9f); // the burst was measured
    ASSERT_EQ (undisturbed.levels.clip[0], 1);

    EXPECT_NEAR (h.integrated, u.integrated, 0.01f);
    EXPECT_NEAR (h.loudnessRange, u.loudnessRange, 0.01f);
    EXPECT_NEAR (h.momentaryMax, u.momentaryMax, 0.01f);
    EXPECT_EQ (h.truePeakMax, u.truePeakMax);
    EXPECT_EQ (h.shortTermAboveMax, u.shortTermAboveMax);
    EXPECT_EQ (h.measuredTime, u.measuredTime);
    EXPECT_EQ (held.levels.max, undisturbed.levels.max);
    EXPECT_EQ (held.levels.clip, undisturbed.levels.clip);
    EXPECT_EQ (held.kMeter.overCount, undisturbed.kMeter.overCount);
}

INSTANTIATE_TEST_SUITE_P (BlocksAndHolds, NodeProcessorHeldWorkerThreaded,
                          ::testing::Values (NodeHeldCase { 64, 0.5 }, NodeHeldCase { 1024, 0.5 }, NodeHeldCase { 1024, 2.0 },
                                             NodeHeldCase { 4800, 2.0 }),
                          [] (const auto& info)
                          {
                              return std::to_string (info.param.blockSize) + "_held" + std::to_string (static_cast<int> (info.param.holdSeconds * 1000.0)) + "ms";
                          });

//==============================================================================
// Held longer than the FIFO holds while a clipping burst plays, and then the host calls no more: what
// a main reads of the node, once its worker runs again, holds the burst of the audio lost.

class NodeProcessorHeldLongerThanItsFifoThreaded : public ::testing::TestWithParam<double>
{
};

TEST_P (NodeProcessorHeldLongerThanItsFifoThreaded, AMainReadsThePeaksOfTheAudioLostWithoutMoreBlocks)
{
    constexpr int blockSize = 1024;
    constexpr Kinds::Mask kinds = Kinds::loudness | Kinds::levels | Kinds::kMeter | Kinds::vuNeedles | Kinds::dorrough;
    const auto hold = GetParam();

    NodeRig rig ("nodeHeldLong" + std::to_string (static_cast<int> (hold)));
    auto& node = rig.addNode();
    node.setPlayConfigDetails (2, 2, heldNodeRate, blockSize);
    node.prepareToPlay (heldNodeRate, blockSize);
    node.getShmWriter().stopTimer();
    NodeRig::setNa (node, Na::measureTypeFlags, static_cast<int> (kinds) << 16);
    NodeRig::setNa (node, Na::lufsPlay, static_cast<int> (PlayState::PLAYING));
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return node.getLufsPipeline().engine().getPlayState() == PlayState::PLAYING; }, 60000));

    auto& worker = node.getMeterWorker();
    const auto tookEverything = [&node]
    {
        for (const auto kind : { Kinds::loudness, Kinds::levels, Kinds::kMeter, Kinds::vuNeedles, Kinds::dorrough })
            if (node.getPipeline (kind)->hopsWaiting() > 0)
                return false;

        return true;
    };

    // The -20 dBFS tone, L = R, with a +5 dBFS burst late in the hold.
    const auto sample = [hold] (std::int64_t n) { return qs::test::toneWithBurstLateInTheHold (n, heldNodeRate, heldNodeLead, hold); };

    const auto holdFrom = static_cast<std::int64_t> (heldNodeLead * heldNodeRate);
    const auto holdTo = holdFrom + static_cast<std::int64_t> (hold * heldNodeRate);
    juce::MidiBuffer midi;
    qs::test::playWithHeldWorker (worker, [&] (juce::AudioBuffer<float>& block) { node.processBlock (block, midi); }, blockSize,
                                  heldNodeRate, holdFrom, holdTo, holdTo, sample, tookEverything);

    // No more blocks. The worker runs again: it takes what waits, then publishes.
    qs::test::letTheWorkerCatchUp (worker, tookEverything);

    using Codec = juce::ShmPayloadCodec;
    const auto slot = NodeRig::slotOf (node);
    juce::ShmPayload payload {};

    ASSERT_TRUE (rig.main.access().readRecord (slot, Kinds::levels, payload));
    Codec::Levels levels;
    Codec::decode (payload, levels);
    EXPECT_NEAR (levels.level[0], 5.0f, 0.05f);
    EXPECT_EQ (levels.clip[0], 1);

    ASSERT_TRUE (rig.main.access().readRecord (slot, Kinds::kMeter, payload));
    Codec::Kmeter kMeter;
    Codec::decode (payload, kMeter);
    EXPECT_NEAR (kMeter.peakMax[1], 5.0f + 12.0f, 0.05f); // K-12
    EXPECT_EQ (kMeter.overCount[1], 1u);

    ASSERT_TRUE (rig.main.access().readRecord (slot, Kinds::vuNeedles, payload));
    Codec::Vu needles;
    Codec::decode (payload, needles);
    EXPECT_NEAR (needles.peakNeedle[0], 5.0f, 0.05f);

    ASSERT_TRUE (rig.main.access().readRecord (slot, Kinds::dorrough, payload));
    Codec::Dorrough dorrough;
    Codec::decode (payload, dorrough);
    EXPECT_NEAR (dorrough.peak[1], 5.0f, 0.05f);

    ASSERT_TRUE (rig.main.access().readRecord (slot, Kinds::loudness, payload));
    Codec::Lufs loudness;
    Codec::PlayState state;
    Codec::decode (payload, loudness, state);
    EXPECT_NEAR (loudness.truePeakMax, 5.0f, 0.2f);

    node.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Holds, NodeProcessorHeldLongerThanItsFifoThreaded, ::testing::Values (5.0, 30.0),
                          [] (const auto& info) { return "held" + std::to_string (static_cast<int> (info.param)) + "s"; });

} // namespace
