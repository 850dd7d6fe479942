// A node whose loudness metering starts, stops and starts again while its track plays publishes the
// true peak of what it measures, never more because the metering (re)started mid-signal.

#include "DialwiseNode/DwisNodePluginInstance.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/DialwiseNode/NodeTestRig.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace
{

using qs::test::NodeRig;
using Kinds = juce::qs::dsp_meter::MeterKindBits;

/** A node on a test segment whose track plays one endless -12 dBFS 997 Hz tone (true peak -12 dBTP),
    L = -R. The test is the host (blocks of 480 samples at 48 kHz), the node's worker (one pass per
    block) and its writer's timer, and plays main plug-ins through the segment; every true peak that
    a main can read from the node's loudness record is kept. */
class NodeRestartRig
{
public:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 480;
    static constexpr double amplitude = 0.25118864315095796; // -12 dBFS

    explicit NodeRestartRig (const std::string& name) : rig (name), node (rig.addNode())
    {
        node.setPlayConfigDetails (2, 2, rate, blockSize);
        prepare();
    }

    ~NodeRestartRig() { node.releaseResources(); }

    /** The host prepares the node (again); the test runs its worker and writer from then on. */
    void prepare()
    {
        node.prepareToPlay (rate, blockSize);
        node.getMeterWorker().setEnabled (false);
        node.getShmWriter().stopTimer();
    }

    /** Main plug-in `subscriber` asks the node for `kind` alone; the writer's next tick applies it. */
    void ask (Kinds::Mask kind, std::uint32_t subscriber = 7)
    {
        entry = rig.request (node, subscriber, kind, kind);
        NodeRig::tick (node);
    }

    /** Main plug-in `subscriber` closes: it leaves its entry; no main reads the node any more. */
    void leave (std::uint32_t subscriber = 7)
    {
        rig.main.access().leaveEntry (NodeRig::slotOf (node), entry, subscriber);
        NodeRig::tick (node);
    }

    /** The tone's next `samples` pass by before the node is given any. */
    void skip (int samples) { position += samples; }

    /** The host plays the tone's next `seconds` through the node; after each block the worker runs
        a pass and the main reads the slot. Returns the highest true peak read in these seconds. */
    double play (double seconds)
    {
        auto highest = -200.0;
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (auto left = static_cast<int> (seconds * rate); left > 0; left -= blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto v = static_cast<float> (amplitude * std::sin (qs::test::signals::twoPi * 997.0 * static_cast<double> (position + i) / rate));
                block.setSample (0, i, v);
                block.setSample (1, i, -v);
            }

            node.processBlock (block, midi);
            position += blockSize;
            runWorkerPass();

            juce::ShmPayload payload {};

            if (rig.main.access().readRecord (NodeRig::slotOf (node), Kinds::loudness, payload))
            {
                juce::ShmPayloadCodec::Lufs r;
                juce::ShmPayloadCodec::PlayState state;
                juce::ShmPayloadCodec::decode (payload, r, state);
                highest = std::max (highest, r.truePeak);
                highestRead = std::max ({ highestRead, r.truePeak, static_cast<double> (r.truePeakMax) });
            }
        }

        return highest;
    }

    double highestRead = -200.0; // the highest true peak or true-peak maximum read from the slot

private:
    void runWorkerPass()
    {
        auto& pipeline = node.getLufsPipeline();

        if (! node.getMeterWorker().hasPipeline (&pipeline))
            return;

        for (auto hops = pipeline.hopsWaiting(); hops > 0 && pipeline.frameReady(); --hops)
            pipeline.processFrame();

        pipeline.publish (blockSize / rate);
    }

    NodeRig rig;
    DwisNodePluginInstance& node;
    std::int64_t position = 0;
    int entry = -1;
};

} // namespace

TEST (NodeProcessor, ATruePeakNeverReadsAboveTheTracksWhenLoudnessMeteringStartsAgainMidTone)
{
    struct Case
    {
        const char* what;
        std::function<double (NodeRestartRig&)> run; // returns the highest true peak read after the last (re)start
    };

    const Case cases[] {
        { "asked for while the track plays", [] (NodeRestartRig& r)
          {
              r.ask (Kinds::levels);
              r.play (0.5);
              r.ask (Kinds::loudness);
              return r.play (0.5);
          } },
        { "its screen routed elsewhere for 0.75 s", [] (NodeRestartRig& r)
          {
              r.ask (Kinds::loudness);
              r.play (0.5);
              r.ask (Kinds::levels);
              r.play (0.75);
              r.ask (Kinds::loudness);
              return r.play (0.5);
          } },
        { "its main closed and another opened", [] (NodeRestartRig& r)
          {
              r.ask (Kinds::loudness);
              r.play (0.5);
              r.leave();
              r.play (0.75);
              r.ask (Kinds::loudness, 9);
              return r.play (0.5);
          } },
        { "the host prepared it again", [] (NodeRestartRig& r)
          {
              r.ask (Kinds::loudness);
              r.play (0.5);
              r.prepare();
              return r.play (0.5);
          } },
    };

    // The tone passes the restart at eight points of its cycle, its crests among them.
    constexpr int phases = 8;
    const auto samplesPerCycle = NodeRestartRig::rate / 997.0;

    for (const auto& c : cases)
    {
        for (int p = 0; p < phases; ++p)
        {
            NodeRestartRig rig ("nodeTruePeakRestart" + std::to_string (p));
            rig.skip (static_cast<int> (p * samplesPerCycle / phases));
            const auto afterRestart = c.run (rig);

            EXPECT_LE (rig.highestRead, -11.95) << c.what << ", phase " << p;
            EXPECT_GE (afterRestart, -12.1) << c.what << ", phase " << p; // it does measure the tone
        }
    }
}
