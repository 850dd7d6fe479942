// A node's true peak, as a real main plug-in reads it, when the node's loudness metering stops and
// starts again while its track plays on (READY) or goes on unread (PLAYING): nothing of the audio
// before a gap joins what it measures after, so no reading rises above the track's true peak.

#include "Dialwise/DwisNa.h"
#include "DialwiseNode/DwisNodeNa.h"
#include "tests/Dialwise/screens/LufsLiveScreenRig.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace
{

using LiveRig = qs::test::LufsLiveScreenRig;
using Kinds = juce::qs::dsp_meter::MeterKindBits;

/** A -12 dBFS 997 Hz tone (true peak -12 dBTP), L = -R, on the track of the rig's node and on the
    main plug-in's input, from its start on without a pause: it fades in over its first 10 ms (a
    start from silence without a step, which would really overshoot) and then plays on across every
    routing. The main's screen reads what it shows every frame; the node's record is read from its
    slot every frame; the highest true peak and true-peak maximum of each are kept. */
struct TonePlayer
{
    static constexpr double amplitude = 0.25118864315095796; // -12 dBFS
    static constexpr double fadeInSeconds = 0.01;

    TonePlayer (LiveRig& r, double startPhaseSamples) : rig (r), phase (startPhaseSamples)
    {
        rig.pace = LiveRig::nodesOwnPace;

        // The nodes manager's delayed calls (a pipeline's removal) run with the frames, as on the
        // message thread.
        rig.everyFrame.push_back ([this] (double seconds)
        {
            rig.calls.advance (static_cast<int> (std::lround (seconds * 1000.0)));
            read();
        });
    }

    /** The tone's next `seconds`; returns the highest true peak read from the node's slot. */
    double play (double seconds)
    {
        highestOfPlay = -200.0;
        const auto offset = played;
        rig.play (seconds, [this, offset] (juce::AudioBuffer<float>& b, std::int64_t first)
        {
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const auto n = static_cast<double> (offset + first + i);
                const auto fade = std::min (1.0, n / (fadeInSeconds * LiveRig::sampleRate));
                const auto v = static_cast<float> ((0.5 - 0.5 * std::cos (qs::test::signals::twoPi * 0.5 * fade)) * amplitude
                                                   * std::sin (qs::test::signals::twoPi * 997.0 * (n + phase) / LiveRig::sampleRate));
                b.setSample (0, i, v);
                b.setSample (1, i, -v);
            }
        });
        played += static_cast<std::int64_t> (std::llround (seconds * LiveRig::sampleRate));
        return highestOfPlay;
    }

    /** The left loudness screen shows the node again, the tone going on (no pause to take it in). */
    void showNode()
    {
        rig.route (DwisNa::lufsEntryALeft, rig.nodeId());
        rig.tickNode();
    }

    void read()
    {
        juce::ShmPayload payload {};

        if (rig.nodeSide.access().readRecord (rig.node->getShmWriter().getSlot(), Kinds::loudness, payload))
        {
            juce::ShmPayloadCodec::Lufs r;
            juce::ShmPayloadCodec::PlayState state;
            juce::ShmPayloadCodec::decode (payload, r, state);
            highestOfPlay = std::max (highestOfPlay, r.truePeak);
            highestOfNode = std::max ({ highestOfNode, r.truePeak, static_cast<double> (r.truePeakMax) });
        }

        const auto& shown = rig.display().getShownData();
        highestShown = std::max ({ highestShown, static_cast<double> (shown.truePeak), static_cast<double> (shown.truePeakMax) });
    }

    LiveRig& rig;
    double phase;
    std::int64_t played = 0;
    double highestOfPlay = -200.0, highestOfNode = -200.0, highestShown = -200.0;
};

} // namespace

// The node READY (with the AUTO the screen gave it, whose host gives no transport: its blocks pass by
// while no main reads it; without AUTO: its loudness pipeline leaves the worker and joins it again)
// or PLAYING (it is fed on); over the 120 frames after the screen shows it again, and before.
TEST (LiveNodeTruePeak, NeverReadsAboveTheTracksWhenTheNodesLoudnessMeteringStartsAgainMidTone)
{
    struct Case
    {
        const char* what;
        bool startsOnNode;                                // the screen shows the node (else the own input) at first
        std::function<double (LiveRig&, TonePlayer&)> run; // returns the highest true peak read after the last (re)start
    };

    const Case cases[] {
        { "the screen routed to the own input for 0.75 s", true, [] (LiveRig& rig, TonePlayer& tone)
          {
              tone.play (3.0);
              rig.routeToOwnInput (DwisNa::lufsEntryALeft);
              tone.play (0.75);
              tone.showNode();
              return tone.play (2.0);
          } },
        { "the screen cleared for 0.75 s: no main reads the node", true, [] (LiveRig& rig, TonePlayer& tone)
          {
              tone.play (3.0);
              rig.clear (DwisNa::lufsEntryALeft);
              tone.play (0.75);
              tone.showNode();
              return tone.play (2.0);
          } },
        { "the screen showing levels for 0.75 s", true, [] (LiveRig& rig, TonePlayer& tone)
          {
              tone.play (3.0);
              rig.show (0, 4);
              tone.play (0.75);
              rig.show (0, 7);
              rig.tickNode();
              return tone.play (2.0);
          } },
        { "the node read first after it played unread", false, [] (LiveRig& rig, TonePlayer& tone)
          {
              tone.play (3.0);
              tone.showNode();
              LiveRig::click (rig.screen->getPlayButton());
              return tone.play (2.0);
          } },
    };

    // What the node is in while the screen shows something else (for a case that starts on it).
    struct State
    {
        const char* what;
        bool playing, autoPlay;
    };

    const State states[] { { "PLAYING", true, true }, { "READY", false, true }, { "READY without AUTO", false, false } };

    // The tone passes the restart at eight points of its cycle, its crests among them.
    constexpr int phases = 8;
    const auto samplesPerCycle = LiveRig::sampleRate / 997.0;
    using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

    for (const auto& c : cases)
    {
        for (std::size_t s = 0; s < (c.startsOnNode ? std::size (states) : 1); ++s)
        {
            const auto& state = states[s];

            for (int p = 0; p < phases; ++p)
            {
                const auto when = std::string (c.what) + (c.startsOnNode ? std::string (", ") + state.what : std::string())
                                + ", phase " + std::to_string (p);
                LiveRig rig ("liveNodeTruePeak" + std::to_string (p), c.startsOnNode);
                TonePlayer tone (rig, p * samplesPerCycle / phases);

                if (c.startsOnNode && state.playing)
                    LiveRig::click (rig.screen->getPlayButton());

                // The node took the screen's AUTO; a user's click turns it off.
                if (c.startsOnNode && ! state.autoPlay)
                    LiveRig::click (rig.screen->getAutoButton());

                const auto afterRestart = c.run (rig, tone);

                if (c.startsOnNode)
                {
                    EXPECT_EQ (static_cast<bool> (rig.nodeNa (DwisNodeNa::lufsAutoPlay)), state.autoPlay) << when;
                    EXPECT_EQ (rig.node->getLufsPlayState(), static_cast<int> (state.playing ? PlayState::PLAYING : PlayState::READY)) << when;
                }

                EXPECT_LE (tone.highestOfNode, -11.95) << when;
                EXPECT_LE (tone.highestShown, -11.95) << when;
                EXPECT_GE (afterRestart, -12.1) << when; // it does measure the tone
            }
        }
    }
}
