// A node's loudness measurement that runs, or that follows its host with AUTO, takes every block of
// its track while no screen shows it: a real main plug-in's loudness screen routed to its own input
// for 3 s (long past the main's removal delay, so that no main asks the node for loudness) and back
// finds the node's measured time and integrated value, and what its slot publishes, those of exactly
// the audio it was to measure.

#include "Dialwise/DwisNa.h"
#include "DialwiseNode/DwisNodeNa.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/screens/LufsLiveScreenRig.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace
{

using UnshownRig = qs::test::LufsLiveScreenRig;
using UnshownKinds = juce::qs::dsp_meter::MeterKindBits;
using UnshownPlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

/** The node's track: a 997 Hz tone whose level changes every second (so that any block lost or
    added changes the integrated value), played through the rig frame by frame, and block for block
    into a loudness pipeline of the test's own, whose play state the test sets between the same
    blocks as the node's changes: what the node is to measure. The nodes manager's delayed calls (the
    removal of what no screen shows) and the node's take-over of the play state its host decided run
    with the frames, as on the message thread. */
struct UnshownTrack
{
    explicit UnshownTrack (UnshownRig& r) : rig (r)
    {
        reference.prepare (UnshownRig::sampleRate, UnshownRig::samplesPerFrame, 2);
        rig.everyFrame.push_back ([this] (double seconds)
        {
            rig.calls.advance (static_cast<int> (std::lround (seconds * 1000.0)));
            rig.node->takeOverPlayState();
        });
    }

    void play (double seconds)
    {
        rig.play (seconds, [this] (juce::AudioBuffer<float>& b, std::int64_t)
        {
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const auto n = position + i;
                const auto level = levelsDb[static_cast<std::size_t> (n / static_cast<std::int64_t> (UnshownRig::sampleRate)) % std::size (levelsDb)];
                const auto v = static_cast<float> (std::pow (10.0, level / 20.0)
                                                   * std::sin (qs::test::signals::twoPi * 997.0 * static_cast<double> (n) / UnshownRig::sampleRate));
                b.setSample (0, i, v);
                b.setSample (1, i, v);
            }

            position += b.getNumSamples();
            reference.capture().push (b);

            while (reference.frameReady())
                reference.processFrame();

            reference.publish (b.getNumSamples() / UnshownRig::sampleRate);
        });
    }

    static juce::qs::dsp_meter::MData_LUFS newest (UnshownRig::LufsPipeline& pipeline)
    {
        juce::qs::dsp_meter::MData_LUFS r;
        pipeline.engine().readNewest ([&r] (const auto& record, double) { r = record; });
        return r;
    }

    /** What the node's slot publishes of its loudness, as any main reads it. */
    std::pair<juce::qs::dsp_meter::MData_LUFS, UnshownPlayState> published()
    {
        juce::ShmPayload payload {};
        juce::ShmPayloadCodec::Lufs r;
        auto state = UnshownPlayState::READY;

        if (rig.nodeSide.access().readRecord (rig.node->getShmWriter().getSlot(), UnshownKinds::loudness, payload))
            juce::ShmPayloadCodec::decode (payload, r, state);

        return { r, state };
    }

    /** The node measured what the reference did: the same time (to the sample) and integrated value. */
    void expectMeasuredAsTheReference (double expectedMs, UnshownPlayState state, const std::string& when)
    {
        const auto measured = newest (rig.node->getLufsPipeline());
        const auto expected = newest (reference);

        EXPECT_EQ (rig.node->getLufsPlayState(), static_cast<int> (state)) << when;
        EXPECT_NEAR (expected.measuredTime, expectedMs, 0.5) << when << ": the reference";
        EXPECT_NEAR (measured.measuredTime, expected.measuredTime, 0.5) << when;
        EXPECT_NEAR (measured.integrated, expected.integrated, 0.01f) << when;
        EXPECT_GT (measured.integrated, -40.0f) << when;

        const auto [slot, slotState] = published();
        EXPECT_EQ (slotState, state) << when << ": published";
        EXPECT_NEAR (slot.measuredTime, expected.measuredTime, 0.5) << when << ": published";
        EXPECT_NEAR (slot.integrated, expected.integrated, 0.01f) << when << ": published";
    }

    static constexpr double levelsDb[] { -30.0, -14.0, -22.0, -10.0, -26.0, -18.0, -34.0 };

    UnshownRig& rig;
    UnshownRig::LufsPipeline reference { rig.engineClock };
    std::int64_t position = 0;
};

/** The screen shows the own input for `seconds` of the track; from halfway on (past the removal
    delay) no main asks the node for loudness. */
void showOwnInputFor (UnshownRig& rig, UnshownTrack& track, double seconds)
{
    rig.routeToOwnInput (DwisNa::lufsEntryALeft);
    track.play (seconds / 2.0);
    ASSERT_EQ (rig.node->getRequestedMask() & UnshownKinds::loudness, 0) << "a main still asks the node for loudness";
    track.play (seconds / 2.0);
    ASSERT_EQ (rig.node->getRequestedMask() & UnshownKinds::loudness, 0);
}

} // namespace

// PLAY on the main's screen, 2 s of the track, the screen on the own input for 3 s, then the node
// again for 1 s: the node measured all 6 s.
TEST (LiveNodeUnshownMeasurement, APlayingMeasurementTakesEveryBlockWhileNoScreenShowsIt)
{
    UnshownRig rig ("unshownNodePlaying", true);
    UnshownTrack track (rig);

    // The click reaches the node's entry with the main's next reader pass, and the node at its
    // writer's next tick: between the same two blocks as the reference.
    UnshownRig::click (rig.screen->getPlayButton());
    rig.idleFrames (1);
    rig.tickNode();
    ASSERT_EQ (rig.node->getLufsPlayState(), static_cast<int> (UnshownPlayState::PLAYING));
    track.reference.engine().setRequestedPlayState (UnshownPlayState::PLAYING);

    track.play (2.0);
    ASSERT_NO_FATAL_FAILURE (showOwnInputFor (rig, track, 3.0));
    track.expectMeasuredAsTheReference (5000.0, UnshownPlayState::PLAYING, "while the screen shows the own input");

    rig.route (DwisNa::lufsEntryALeft, rig.nodeId());
    track.play (1.0);
    track.expectMeasuredAsTheReference (6000.0, UnshownPlayState::PLAYING, "shown again");
    EXPECT_EQ (rig.screen->getAppliedPlayState(), static_cast<int> (UnshownPlayState::PLAYING));
}

// AUTO on (the screen's, which the node took), the node's host stopped; the screen on the own input,
// and while no screen shows the node its host plays 2 s and stops: the node measured those 2 s, from
// the block where its host started to the block where it stopped, and stays PAUSED.
TEST (LiveNodeUnshownMeasurement, UnderAutoTheHostStartsAndStopsTheMeasurementWhileNoScreenShowsIt)
{
    UnshownRig rig ("unshownNodeAuto", true);
    UnshownTrack track (rig);
    qs::test::FakePlayHead host;
    rig.node->setPlayHead (&host);

    track.play (1.0);
    ASSERT_TRUE (static_cast<bool> (rig.nodeNa (DwisNodeNa::lufsAutoPlay))) << "the node took the screen's AUTO";
    ASSERT_EQ (rig.node->getLufsPlayState(), static_cast<int> (UnshownPlayState::READY));

    ASSERT_NO_FATAL_FAILURE (showOwnInputFor (rig, track, 1.0));
    host.isPlaying = true;
    track.reference.engine().setRequestedPlayState (UnshownPlayState::PLAYING);
    track.play (2.0);
    host.isPlaying = false;
    track.reference.engine().setRequestedPlayState (UnshownPlayState::PAUSED);
    track.play (1.0);
    ASSERT_EQ (rig.node->getRequestedMask() & UnshownKinds::loudness, 0);
    track.expectMeasuredAsTheReference (2000.0, UnshownPlayState::PAUSED, "while the screen shows the own input");

    rig.route (DwisNa::lufsEntryALeft, rig.nodeId());
    track.play (1.0);
    track.expectMeasuredAsTheReference (2000.0, UnshownPlayState::PAUSED, "shown again");
    EXPECT_EQ (rig.screen->getAppliedPlayState(), static_cast<int> (UnshownPlayState::PAUSED));

    rig.node->setPlayHead (nullptr);
}
