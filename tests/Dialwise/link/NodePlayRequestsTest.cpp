// The user's PLAY, PAUSE and END on a loudness screen reach a real node as requests: clicks that the
// node reads in one tick of its writer, and a click while the node's request entry holds a body of
// another kind, still end in the state and the measurement the user asked for; with AUTO the node
// follows its own host's transport, and the screens take its state.

#include "Dialwise/screens/QSDW_LufsScr.h"
#include "DialwiseNode/DwisNodeNa.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/link/LiveNodeRig.h"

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
