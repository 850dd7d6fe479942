// A node whose loudness metering starts, stops and starts again while its track plays publishes the
// true peak of what it measures, never more because the metering (re)started mid-signal; a hit on
// the first sample after a prepare is measured in full; a measurement that runs goes on whether a
// main asks for it or not.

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
    L = -R, fading in over its first 10 ms (a start from silence without a step, which would really
    overshoot). The test is the host (blocks of 480 samples at 48 kHz unless told), the node's worker
    (one pass per block) and its writer's timer, and plays main plug-ins through the segment; every
    true peak that a main can read from the node's loudness record is kept. */
class NodeRestartRig
{
public:
    static constexpr double rate = 48000.0;
    static constexpr double amplitude = 0.25118864315095796; // -12 dBFS
    static constexpr double fadeInSeconds = 0.01;

    explicit NodeRestartRig (const std::string& name, int hostBlockSize = 480) : blockSize (hostBlockSize), rig (name), node (rig.addNode())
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

    /** A main plug-in releases the node's slot, as it does for a node it takes for dead; the node's
        writer claims a slot again at its next tick. */
    void loseSlot()
    {
        rig.main.access().clearNodeSlot (NodeRig::slotOf (node));
        NodeRig::tick (node);
    }

    /** The tone's next `samples` pass by before the node is given any. */
    void skip (int samples) { position += samples; }

    /** The host plays the tone's next `seconds` through the node. Returns the highest true peak read
        in these seconds. */
    double play (double seconds)
    {
        return host (static_cast<int> (seconds * rate), [this] (int n)
        {
            if (toneStart < 0)
                toneStart = n;

            const auto fade = std::min (1.0, static_cast<double> (n - toneStart) / (fadeInSeconds * rate));
            return static_cast<float> ((0.5 - 0.5 * std::cos (qs::test::signals::twoPi * 0.5 * fade))
                                       * amplitude * std::sin (qs::test::signals::twoPi * 997.0 * static_cast<double> (n) / rate));
        });
    }

    /** The host plays `numSamples` of `sampleAt (position)` (L, and -L on the right); after each
        block the worker runs a pass and the main reads the slot. Returns the highest true peak read. */
    double host (int numSamples, const std::function<float (std::int64_t)>& sampleAt)
    {
        auto highest = -200.0;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (auto left = numSamples; left > 0; left -= blockSize)
        {
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, std::min (left, blockSize));

            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto v = sampleAt (position + i);
                block.setSample (0, i, v);
                block.setSample (1, i, -v);
            }

            if (bypassed)
                node.processBlockBypassed (block, midi);
            else
                node.processBlock (block, midi);

            position += block.getNumSamples();
            runWorkerPass (block.getNumSamples());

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
    bool bypassed = false;       // the host passes the track by the node

    DwisNodePluginInstance& processor() noexcept { return node; }

private:
    void runWorkerPass (int numSamples)
    {
        auto& pipeline = node.getLufsPipeline();

        if (! node.getMeterWorker().hasPipeline (&pipeline))
            return;

        for (auto hops = pipeline.hopsWaiting(); hops > 0 && pipeline.frameReady(); --hops)
            pipeline.processFrame();

        pipeline.publish (numSamples / rate);
    }

    int blockSize;
    NodeRig rig;
    DwisNodePluginInstance& node;
    std::int64_t position = 0;
    std::int64_t toneStart = -1;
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
        { "asked for first after the track played unread", [] (NodeRestartRig& r)
          {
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
        { "the host bypassed it for 0.75 s", [] (NodeRestartRig& r)
          {
              r.ask (Kinds::loudness);
              r.play (0.5);
              r.bypassed = true;
              r.play (0.75);
              r.bypassed = false;
              return r.play (0.5);
          } },
        { "its slot released and claimed again", [] (NodeRestartRig& r)
          {
              r.ask (Kinds::loudness);
              r.play (0.5);
              r.loseSlot();
              r.play (0.75);
              r.ask (Kinds::loudness);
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

// The node's loudness pipeline leaves the worker and joins it again while the tone goes on: through
// node NA 57 (the audio thread then passes the blocks by), or taken off the worker while the audio
// thread still feeds it (what a removal does until the audio thread has seen the new mask). In READY
// and while PLAYING, at eight points of the tone's cycle: the true peak and its maximum never read
// above the tone's.
TEST (NodeProcessor, ATruePeakNeverReadsAboveTheTracksWhenItsLoudnessPipelineLeavesAndJoinsAgain)
{
    struct Case
    {
        const char* what;
        std::function<void (NodeRestartRig&, bool)> leave; // true: leave, false: join again
    };

    const auto setKinds = [] (NodeRestartRig& r, Kinds::Mask kinds) { NodeRig::setNa (r.processor(), DwisNodeNa::measureTypeFlags, static_cast<int> (kinds) << 16); };

    const Case cases[] {
        { "node NA 57 without loudness for 0.75 s", [setKinds] (NodeRestartRig& r, bool leave)
          {
              setKinds (r, leave ? Kinds::levels : Kinds::loudness);
          } },
        { "off the worker for 0.75 s while still fed", [] (NodeRestartRig& r, bool leave)
          {
              auto& worker = r.processor().getMeterWorker();
              auto* pipeline = r.processor().getPipeline (Kinds::loudness);

              if (leave)
                  worker.removePipeline (pipeline);
              else
                  worker.addPipeline (pipeline);
          } },
    };

    constexpr int phases = 8;
    const auto samplesPerCycle = NodeRestartRig::rate / 997.0;

    for (const auto& c : cases)
    {
        for (const auto playing : { false, true })
        {
            for (int p = 0; p < phases; ++p)
            {
                NodeRestartRig rig ("nodeTruePeakLeaves" + std::to_string (p));
                rig.skip (static_cast<int> (p * samplesPerCycle / phases));
                rig.ask (Kinds::loudness);

                if (playing)
                    NodeRig::setNa (rig.processor(), DwisNodeNa::lufsPlay, static_cast<int> (DwisNodePluginInstance::PlayState::PLAYING));

                rig.play (0.5);
                c.leave (rig, true);
                rig.play (0.75);
                c.leave (rig, false);
                const auto afterJoining = rig.play (0.5);

                const auto when = std::string (c.what) + (playing ? ", PLAYING" : ", READY") + ", phase " + std::to_string (p);
                EXPECT_LE (rig.highestRead, -11.95) << when;
                EXPECT_GE (afterJoining, -12.1) << when; // it does measure the tone
            }
        }
    }
}

// A measurement that runs is the node's own: while its main asks for another kind only, or no main
// subscribes at all, the node goes on measuring every block its host gives, and publishes it.
TEST (NodeProcessor, APlayingMeasurementGoesOnWhileNoMainAsksForLoudness)
{
    struct Case
    {
        const char* what;
        std::function<void (NodeRestartRig&)> away;
    };

    const Case cases[] {
        { "its main asks for levels only", [] (NodeRestartRig& r) { r.ask (Kinds::levels); } },
        { "its main closed", [] (NodeRestartRig& r) { r.leave(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NodeRestartRig rig ("nodeMeasuresUnasked");
        rig.ask (Kinds::loudness);
        NodeRig::setNa (rig.processor(), DwisNodeNa::lufsPlay, static_cast<int> (DwisNodePluginInstance::PlayState::PLAYING));
        rig.play (0.5);

        c.away (rig);
        ASSERT_EQ (rig.processor().getRequestedMask() & Kinds::loudness, 0);
        rig.play (1.5);

        juce::qs::dsp_meter::MData_LUFS r;
        rig.processor().getLufsPipeline().engine().readNewest ([&r] (const auto& newest, double) { r = newest; });
        EXPECT_EQ (rig.processor().getLufsPlayState(), static_cast<int> (DwisNodePluginInstance::PlayState::PLAYING));
        EXPECT_NEAR (r.measuredTime, 2000.0, 0.5);
        EXPECT_GT (r.integrated, -16.0f); // the tone, not silence
    }
}

TEST (NodeProcessor, AHitOnTheFirstSampleAfterAPrepareIsMeasuredInFull)
{
    // Six samples of a quarter-rate sine at 45 degrees (sample peak -6.02 dBFS, about -2.97 dBTP
    // through the standard's filter) on the first sample the host gives after a prepare: before it
    // is silence. It reads as the same burst after twelve zeros the node measured.
    const auto burstAt = [] (std::int64_t first)
    {
        return [first] (std::int64_t n)
        {
            const auto i = static_cast<double> (n - first);
            return i < 0.0 || i >= 6.0 ? 0.0f : static_cast<float> (std::sqrt (0.5) * std::sin (juce::MathConstants<double>::halfPi * i + juce::MathConstants<double>::pi / 4.0));
        };
    };

    // The burst and what follows it until the main has read the frame that holds it.
    constexpr int span = 4 * 4800;

    for (const auto blockSize : { 1, 64, 4800 })
    {
        NodeRestartRig zeros ("nodeTruePeakBurstZeros", blockSize);
        zeros.ask (Kinds::loudness);
        const auto afterZeros = zeros.host (span, burstAt (12));
        ASSERT_NEAR (afterZeros, -2.97, 0.01) << blockSize;

        NodeRestartRig asked ("nodeTruePeakBurstAsked", blockSize);
        asked.ask (Kinds::loudness);
        EXPECT_NEAR (asked.host (span, burstAt (0)), afterZeros, 0.001) << "asked for straight after the prepare, blocks of " << blockSize;

        // The host prepares the node again after a louder tone for an offline render after playback
        // (it says so before the prepare): the render does not follow the tone.
        NodeRestartRig again ("nodeTruePeakBurstAgain", blockSize);
        again.ask (Kinds::loudness);
        again.host (span, [] (std::int64_t n) { return static_cast<float> (0.9 * std::sin (0.13 * static_cast<double> (n))); });
        again.processor().setNonRealtime (true);
        again.prepare();
        EXPECT_NEAR (again.host (span, burstAt (span)), afterZeros, 0.001) << "prepared again, blocks of " << blockSize;
    }
}
