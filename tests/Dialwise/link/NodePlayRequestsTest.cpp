// The user's PLAY, PAUSE and END on a loudness screen reach a real node as requests: clicks that the
// node reads in one tick of its writer, and a click while the node's request entry holds a body of
// another kind, still end in the state and the measurement the user asked for; with AUTO the node
// follows its own host's transport, and the screens take its state.

#include "Dialwise/screens/QSDW_LufsScr.h"
#include "DialwiseNode/DwisNodeNa.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/link/LiveNodeRig.h"
#include "tests/Dialwise/link/LiveSecondMain.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using qs::test::LiveNodeRig;
using RequestPlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

constexpr int requestStopped = static_cast<int> (RequestPlayState::STOPPED);
constexpr int requestPlaying = static_cast<int> (RequestPlayState::PLAYING);
constexpr int requestPaused = static_cast<int> (RequestPlayState::PAUSED);

juce::qs::dsp_meter::MData_LUFS requestNodeLoudness (LiveNodeRig& rig)
{
    juce::qs::dsp_meter::MData_LUFS r;
    rig.node->getLufsPipeline().engine().readNewest ([&r] (const auto& newest, double) { r = newest; });
    return r;
}

/** The left loudness screen of the rig's main plug-in, routed to the node. */
struct RequestRig : LiveNodeRig
{
    explicit RequestRig (const std::string& name) : LiveNodeRig (name)
    {
        show (0, 7);
        auto calls = std::make_unique<qs::test::ManualDelayedCalls>();
        screenCalls = calls.get();
        screen = std::make_unique<QSDW_LufsScr> (*main, animator, 7, 0, std::move (calls));
        screen->setBounds (0, 0, 800, 480);
        screen->setVisible (true);
        routeToNode (416);

        // The node publishes once its writer has taken the request; the screen then takes its state.
        silence (0.3);
    }

    ~RequestRig() { screen.reset(); }

    /** Clicks handled before this returns, without a frame: the reader has not written the node's
        request entry since, and the node reads only what the last click placed. */
    using Click = std::function<juce::Button& (QSDW_LufsScr&)>;

    void clicks (const std::vector<Click>& buttons)
    {
        for (const auto& button : buttons)
        {
            button (*screen).triggerClick();
            qs::test::pumpPendingMessages();
        }
    }

    Dwis_ScreenAnimator animator { frames, std::make_unique<qs::test::ManualDelayedCalls>() };
    std::unique_ptr<QSDW_LufsScr> screen;
};

juce::Button& requestPlay (QSDW_LufsScr& s) { return s.getPlayButton(); }
juce::Button& requestPause (QSDW_LufsScr& s) { return s.getPauseButton(); }

} // namespace

TEST (NodePlayRequests, ClicksThatTheNodeReadsInOneTickEndInWhatTheUserAskedFor)
{
    struct Case
    {
        const char* what;
        std::vector<RequestRig::Click> clicks;
        int state;
        bool newMeasurement;
    };

    const Case cases[] {
        { "PAUSE, then PLAY: the measurement goes on", { requestPause, requestPause }, requestPlaying, false },
        { "END, then PLAY: a new measurement", { requestPlay, requestPlay }, requestPlaying, true },
        { "PAUSE, then END", { requestPause, requestPlay }, requestStopped, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RequestRig rig ("PlayRequests");
        rig.clicks ({ requestPlay });
        rig.tones ({ { -12.0, 3.0 } });
        rig.silence (0.5); // the tone is out of the measurement windows
        const auto before = requestNodeLoudness (rig);
        ASSERT_EQ (rig.node->getLufsPlayState(), requestPlaying);

        rig.clicks (c.clicks);
        rig.silence (1.0);

        const auto after = requestNodeLoudness (rig);
        EXPECT_EQ (rig.node->getLufsPlayState(), c.state);
        EXPECT_EQ (rig.screen->getAppliedPlayState(), c.state);

        if (c.newMeasurement)
        {
            EXPECT_LT (after.measuredTime, 1500.0);
            EXPECT_LT (after.integrated, -100.0f) << "only silence in the new measurement";
        }
        else
        {
            EXPECT_GE (after.measuredTime, before.measuredTime);
            EXPECT_NEAR (after.integrated, before.integrated, 0.3f);
        }
    }
}

TEST (NodePlayRequests, AClickWhileTheEntryHoldsABodyOfAnotherKindReachesTheNode)
{
    // The right screen shows the node's levels, routed last: the node's request entry holds a level
    // body when PLAY is clicked on the left.
    RequestRig rig ("PlayRequestsOtherKind");
    rig.show (1, 4);
    rig.route (408, rig.nodeId());
    rig.silence (0.2);
    ASSERT_EQ (rig.manager().getReader().getPendingBody (rig.node->getShmWriter().getSlot()).kind(), 0x0004);

    rig.clicks ({ requestPlay });
    rig.tones ({ { -12.0, 1.0 } });
    EXPECT_EQ (rig.node->getLufsPlayState(), requestPlaying);

    // A level setting of the right side afterwards asks nothing of the loudness.
    rig.params().setNaParam (nullptr, 120, 1);
    rig.tones ({ { -12.0, 1.0 } });
    EXPECT_EQ (rig.node->getLufsPlayState(), requestPlaying);
    EXPECT_NEAR (requestNodeLoudness (rig).measuredTime, 2000.0, 150.0);
}

TEST (NodePlayRequests, WithAutoTheNodeFollowsItsOwnHostAndTheScreenTakesItsState)
{
    RequestRig rig ("PlayRequestsAuto");
    ASSERT_TRUE (static_cast<bool> (rig.params().getNaValue (370))) << "AUTO is on";

    qs::test::FakePlayHead host;
    rig.node->setPlayHead (&host);
    rig.everyFrame.push_back ([&rig] (double) { rig.node->takeOverPlayState(); });

    host.isPlaying = true;
    rig.tones ({ { -12.0, 2.0 } });
    EXPECT_EQ (rig.node->getLufsPlayState(), requestPlaying);
    EXPECT_EQ (rig.screen->getAppliedPlayState(), requestPlaying);
    const auto number = requestNodeLoudness (rig).measurementNumber;

    host.isPlaying = false;
    rig.tones ({ { -12.0, 1.0 } });
    EXPECT_EQ (rig.node->getLufsPlayState(), requestPaused);
    EXPECT_EQ (rig.screen->getAppliedPlayState(), requestPaused);

    host.isPlaying = true;
    rig.tones ({ { -12.0, 1.0 } });
    EXPECT_EQ (rig.node->getLufsPlayState(), requestPlaying);
    EXPECT_EQ (requestNodeLoudness (rig).measurementNumber, number) << "a pause ends no measurement";

    rig.everyFrame.clear();
    rig.node->setPlayHead (nullptr);
}

// A node whose host plays throughout, AUTO on (the default), and a main plug-in whose own host does
// not play: a user's PAUSE or END pauses (ends) the node at once and for good, ends its AUTO and the
// screen shows both; PLAY goes on from there while the host plays on.
TEST (NodePlayRequests, APauseOrEndWhileTheNodesHostPlaysHoldsTheNodeAndEndsItsAuto)
{
    struct Case
    {
        const char* what;
        RequestRig::Click click, play;
        int state;
        bool newMeasurement;
    };

    const Case cases[] {
        { "PAUSE, then PLAY", requestPause, requestPause, requestPaused, false },
        { "END, then PLAY", requestPlay, requestPlay, requestStopped, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RequestRig rig ("PlayRequestsPauseWhileHostPlays");
        qs::test::FakePlayHead host;
        host.isPlaying = true;
        rig.node->setPlayHead (&host);
        rig.everyFrame.push_back ([&rig] (double) { rig.node->takeOverPlayState(); });

        rig.tones ({ { -12.0, 2.0 } });
        ASSERT_EQ (rig.node->getLufsPlayState(), requestPlaying);
        ASSERT_EQ (rig.screen->getAppliedPlayState(), requestPlaying);
        const auto number = requestNodeLoudness (rig).measurementNumber;

        rig.clicks ({ c.click });
        rig.tones ({ { -12.0, 0.2 } }); // the node's writer takes the click
        const auto held = requestNodeLoudness (rig).measuredTime;
        rig.tones ({ { -12.0, 2.0 } });

        EXPECT_EQ (requestNodeLoudness (rig).measuredTime, held) << "the node's time stands";
        EXPECT_EQ (rig.node->getLufsPlayState(), c.state);
        EXPECT_FALSE (static_cast<bool> (rig.nodeNa (DwisNodeNa::lufsAutoPlay)));
        EXPECT_EQ (rig.screen->getAppliedPlayState(), c.state);
        EXPECT_FALSE (rig.screen->getAutoButton().getToggleState());

        rig.clicks ({ c.play });
        rig.tones ({ { -12.0, 1.5 } });

        const auto after = requestNodeLoudness (rig);
        EXPECT_EQ (rig.node->getLufsPlayState(), requestPlaying);
        EXPECT_EQ (rig.screen->getAppliedPlayState(), requestPlaying);

        if (c.newMeasurement)
        {
            EXPECT_EQ (after.measurementNumber, number + 1);
            EXPECT_NEAR (after.measuredTime, 1500.0, 150.0);
        }
        else
        {
            EXPECT_EQ (after.measurementNumber, number);
            EXPECT_NEAR (after.measuredTime, held + 1500.0, 150.0);
        }

        rig.everyFrame.clear();
        rig.node->setPlayHead (nullptr);
    }
}

// One user's PAUSE ends the node's AUTO whatever else shows the node: the main's other side and a
// second main plug-in, both with AUTO on, send the node their settings again, and the other side
// shows it again after a while with AUTO on: nothing turns it back on. A user's click of AUTO does:
// the node follows its host again.
TEST (NodePlayRequests, OneUsersPauseEndsTheNodesAutoForEverySideAndMainThatShowsIt)
{
    RequestRig rig ("PlayRequestsPauseOtherShows");
    rig.show (1, 7);
    rig.route (418, rig.nodeId());
    qs::test::LiveSecondMain second (rig);
    second.params().selectScreenMeterType (0, 7);
    second.params().setNaParam (nullptr, 416, LiveNodeRig::entryFor (rig.nodeId()));

    qs::test::FakePlayHead host;
    host.isPlaying = true;
    rig.node->setPlayHead (&host);
    const auto takeOver = rig.everyFrame.size();
    rig.everyFrame.push_back ([&rig] (double) { rig.node->takeOverPlayState(); });

    rig.tones ({ { -12.0, 2.0 } });
    ASSERT_EQ (rig.node->getLufsPlayState(), requestPlaying);
    ASSERT_TRUE (static_cast<bool> (rig.params().getNaValue (377)));
    ASSERT_TRUE (static_cast<bool> (second.params().getNaValue (370)));
    const auto number = requestNodeLoudness (rig).measurementNumber;

    rig.clicks ({ requestPause });
    rig.tones ({ { -12.0, 0.2 } });
    const auto held = requestNodeLoudness (rig).measuredTime;

    // Both shows of the node send it their settings again.
    rig.params().setNaParam (nullptr, 379, -16.0);
    second.params().setNaParam (nullptr, 372, -18.0);
    rig.tones ({ { -12.0, 2.0 } });

    EXPECT_EQ (requestNodeLoudness (rig).measuredTime, held) << "the node's time stands";
    EXPECT_EQ (rig.node->getLufsPlayState(), requestPaused);
    EXPECT_FALSE (static_cast<bool> (rig.nodeNa (DwisNodeNa::lufsAutoPlay)));
    EXPECT_FALSE (rig.screen->getAutoButton().getToggleState()) << "the screen shows the node's AUTO";
    EXPECT_TRUE (static_cast<bool> (rig.params().getNaValue (377))) << "the other side's own input keeps its AUTO";

    // The other side shows the own input for a while, whose AUTO its user turns on, and then the node
    // again: the node's AUTO is still the one its user left.
    rig.routeToOwnInput (418);
    rig.params().setNaParam (nullptr, 377, true);
    rig.tones ({ { -12.0, 0.2 } });
    rig.route (418, rig.nodeId());
    rig.tones ({ { -12.0, 1.0 } });

    EXPECT_EQ (requestNodeLoudness (rig).measuredTime, held);
    EXPECT_FALSE (static_cast<bool> (rig.nodeNa (DwisNodeNa::lufsAutoPlay)));

    rig.clicks ({ [] (QSDW_LufsScr& s) -> juce::Button& { return s.getAutoButton(); } });
    rig.tones ({ { -12.0, 1.0 } });

    EXPECT_TRUE (static_cast<bool> (rig.nodeNa (DwisNodeNa::lufsAutoPlay)));
    EXPECT_EQ (rig.node->getLufsPlayState(), requestPlaying);
    EXPECT_EQ (requestNodeLoudness (rig).measurementNumber, number);
    EXPECT_GT (requestNodeLoudness (rig).measuredTime, held + 500.0);

    rig.everyFrame[takeOver] = [] (double) {};
    rig.node->setPlayHead (nullptr);
}

TEST (NodePlayRequests, ANewIntegrationTimeStopsTheNodesMeasurementAndItsStateSaysSo)
{
    RequestRig rig ("PlayRequestsTimer");
    rig.clicks ({ requestPlay });
    rig.tones ({ { -12.0, 2.0 } });
    ASSERT_EQ (rig.node->getLufsPlayState(), requestPlaying);

    rig.screen->getPanel().integrationTime.setSelectedIndex (2, true);
    rig.tones ({ { -12.0, 1.0 } });

    EXPECT_EQ (rig.node->getLufsPipeline().engine().getRequestedPlayState(), RequestPlayState::STOPPED);
    EXPECT_EQ (rig.node->getLufsPlayState(), requestStopped);
    EXPECT_EQ (static_cast<int> (rig.node->getNodeParamsManager().getNaValue (DwisNodeNa::lufsPlay)), requestStopped);
    EXPECT_EQ (rig.screen->getAppliedPlayState(), requestStopped);
}
