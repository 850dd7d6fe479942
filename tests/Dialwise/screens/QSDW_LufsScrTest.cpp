#include "Dialwise/screens/QSDW_LufsScr.h"

#include "Dialwise/meters/LufsTexts.h"
#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "Dialwise/editor/Dwis_MainView.h"
#include "Dialwise/screens/Dwis_ScreenView.h"
#include "Dialwise/widgets/QSDW_MeterContext.h"
#include "tests/Dialwise/screens/LufsScreenTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

using LufsScreenRig = qs::test::LufsScreenRig;

constexpr int lufsScreenReady = 0, lufsScreenStopped = 1, lufsScreenPlaying = 2, lufsScreenPaused = 3;

/** A measured programme on the own input, so that the readouts hold values. */
void lufsScreenMeasureOwnInput (LufsScreenRig& rig, double seconds = 3.0)
{
    rig.routeToOwnInput();
    LufsScreenRig::click (rig.s().getPlayButton());
    rig.play ({ { -20.0, seconds } });
}

bool lufsScreenReadoutsCleared (QSDW_LufsScr& s)
{
    return s.getIntegratedReadout().valueText == "---" && s.getShortReadout().valueText == "---"
        && s.getShortReadout().topLeftText == "0" && s.getRangeReadout().valueText == "---";
}

class QSDW_LufsScrSides : public ::testing::TestWithParam<int>
{
};

} // namespace

//==============================================================================
// PLAY, PAUSE and the play state (369 left, 376 right): each click writes the state, and the
// buttons show the state the parameter holds, whoever wrote it. A new measurement (PLAYING after
// READY or STOPPED) clears the readouts; the end of a pause does not.
TEST_P (QSDW_LufsScrSides, PlayAndPauseWriteAndFollowThePlayState)
{
    LufsScreenRig rig ("LufsScreenPlay" + std::to_string (GetParam()), GetParam());
    auto& s = rig.s();
    auto& play = s.getPlayButton();
    auto& pause = s.getPauseButton();
    rig.routeToOwnInput();

    EXPECT_EQ (rig.playState(), lufsScreenReady);
    EXPECT_EQ (play.getName(), "PLAY");
    EXPECT_EQ (play.getBounds(), juce::Rectangle<int> (516, 17, 132, 60));
    EXPECT_FALSE (pause.isVisible());

    LufsScreenRig::click (play);
    EXPECT_EQ (rig.playState(), lufsScreenPlaying);
    EXPECT_EQ (play.getName(), "END");
    EXPECT_EQ (play.getBounds(), juce::Rectangle<int> (516, 17, 60, 60));
    EXPECT_TRUE (play.getToggleState());
    EXPECT_TRUE (pause.isVisible());
    EXPECT_TRUE (pause.isEnabled());
    EXPECT_FALSE (pause.isBlinkOn());

    rig.play ({ { -20.0, 2.0 } });
    const auto measured = s.getIntegratedReadout().valueText;
    ASSERT_NE (measured, "---");

    LufsScreenRig::click (pause);
    EXPECT_EQ (rig.playState(), lufsScreenPaused);
    EXPECT_TRUE (pause.getToggleState());
    EXPECT_TRUE (pause.isBlinkOn());
    EXPECT_TRUE (pause.isBlinkTimerRunning());

    LufsScreenRig::click (pause);
    EXPECT_EQ (rig.playState(), lufsScreenPlaying);
    EXPECT_FALSE (pause.isBlinkOn());
    EXPECT_EQ (s.getIntegratedReadout().valueText, measured);

    LufsScreenRig::click (pause);
    LufsScreenRig::click (play);
    EXPECT_EQ (rig.playState(), lufsScreenStopped);
    EXPECT_EQ (play.getName(), "PLAY");
    EXPECT_EQ (play.getWidth(), 132);
    EXPECT_FALSE (pause.isVisible());
    EXPECT_FALSE (pause.isBlinkOn());

    // PAUSED straight after STOPPED (from elsewhere) leaves PAUSE hidden; PLAYING then starts a new
    // measurement.
    rig.setNa (rig.id (369), lufsScreenPaused);
    EXPECT_FALSE (pause.isVisible());
    EXPECT_TRUE (pause.isBlinkOn());
    rig.setNa (rig.id (369), lufsScreenStopped);
    rig.setNa (rig.id (369), lufsScreenPlaying);
    EXPECT_TRUE (lufsScreenReadoutsCleared (s));

    // Values outside the four states change nothing.
    rig.setNa (rig.id (369), 9);
    EXPECT_EQ (play.getName(), "END");
    EXPECT_TRUE (pause.isVisible());
}

// RESET flips the side's reset trigger (446 / 447); every change of it, from the button or from
// elsewhere, starts the measurement afresh. The true-peak and momentary triggers (448..451) clear
// their maxima.
TEST_P (QSDW_LufsScrSides, ResetAndItsTriggers)
{
    LufsScreenRig rig ("LufsScreenReset" + std::to_string (GetParam()), GetParam());
    auto& s = rig.s();
    lufsScreenMeasureOwnInput (rig);
    s.getDisplay().timerCallback();
    ASSERT_NE (s.getPropertySlider().getValueBox().getText(), "00:00:00.0");

    for (const auto expected : { true, false })
    {
        ASSERT_FALSE (lufsScreenReadoutsCleared (s));
        LufsScreenRig::click (s.getResetButton());
        EXPECT_EQ (static_cast<bool> (rig.na (rig.id (446))), expected);
        EXPECT_TRUE (lufsScreenReadoutsCleared (s));
        EXPECT_EQ (s.getPropertySlider().getValueBox().getText(), "00:00:00.0");
        rig.play ({ { -20.0, 2.0 } });
    }

    rig.setNa (rig.id (446), true);
    EXPECT_TRUE (lufsScreenReadoutsCleared (s));
    rig.play ({ { -20.0, 1.0 } });

    ASSERT_GT (s.getDisplay().getShownData().truePeakMax, -25.0f);
    rig.setNa (rig.id (448), true);
    EXPECT_EQ (s.getDisplay().getShownData().truePeakMax, -120.0f);
    EXPECT_FALSE (lufsScreenReadoutsCleared (s));

    ASSERT_GT (s.getDisplay().getShownData().momentaryMax, -25.0f);
    rig.setNa (rig.id (450), true);
    EXPECT_EQ (s.getDisplay().getShownData().momentaryMax, -120.0f);
    EXPECT_FALSE (lufsScreenReadoutsCleared (s));
}

INSTANTIATE_TEST_SUITE_P (Sides, QSDW_LufsScrSides, ::testing::Values (0, 1),
                          [] (const auto& info) { return info.param == 0 ? std::string ("Left") : std::string ("Right"); });

//==============================================================================
// AUTO writes the own input's auto play and follows it; with auto play the screen follows the host's
// transport, which the processor hands over (PLAYING while it plays, PAUSED when it stops).
TEST (QSDW_LufsScr, AutoPlayFollowsTheHostsTransport)
{
    LufsScreenRig rig ("LufsScreenAuto");
    auto& s = rig.s();
    rig.routeToOwnInput();

    EXPECT_TRUE (s.getAutoButton().getToggleState());
    LufsScreenRig::click (s.getAutoButton());
    EXPECT_FALSE (static_cast<bool> (rig.na (370)));
    rig.setNa (370, true);
    EXPECT_TRUE (s.getAutoButton().getToggleState());

    qs::test::FakePlayHead host;
    rig.main->setPlayHead (&host);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();

    host.isPlaying = true;
    rig.main->processBlock (buffer, midi);
    rig.main->takeOverPlayStates();
    EXPECT_EQ (rig.playState(), lufsScreenPlaying);
    EXPECT_EQ (s.getPlayButton().getName(), "END");

    host.isPlaying = false;
    rig.main->processBlock (buffer, midi);
    rig.main->takeOverPlayStates();
    EXPECT_EQ (rig.playState(), lufsScreenPaused);
    EXPECT_TRUE (s.getPauseButton().isBlinkOn());

    rig.main->setPlayHead (nullptr);
}

// The display reports the node's play state; the screen applies it in a call of its own, through
// its own delayed calls, and leaves the play parameter (the own input's) as it is. Each call applies
// the state it was posted for: a node that starts and pauses between two runs of the message loop
// shows PAUSE.
TEST (QSDW_LufsScr, ANodesPlayStateIsAppliedInACallOfItsOwn)
{
    LufsScreenRig rig ("LufsScreenEcho");
    auto& s = rig.s();
    rig.routeToNode();
    rig.playNode();
    rig.play ({ { -20.0, 0.2 } });

    EXPECT_EQ (rig.screenCalls->numPending(), 1);
    EXPECT_EQ (s.getAppliedPlayState(), lufsScreenReady);

    rig.screenCalls->advance (0);
    EXPECT_EQ (s.getPlayButton().getName(), "END");
    EXPECT_EQ (s.getAppliedPlayState(), lufsScreenPlaying);
    EXPECT_EQ (rig.playState(), lufsScreenReady) << "the own input's state";

    // Reported again, unchanged: nothing more is posted.
    rig.play ({ { -20.0, 0.2 } });
    EXPECT_EQ (rig.screenCalls->numPending(), 0);

    // Stopped, started and paused before the calls run.
    rig.node.engine().setRequestedPlayState (qs::test::LufsSourcesRig::PlayState::STOPPED);
    rig.play ({ { -20.0, 0.1 } });
    rig.node.engine().setRequestedPlayState (qs::test::LufsSourcesRig::PlayState::PLAYING);
    rig.play ({ { -20.0, 0.1 } });
    rig.node.engine().setRequestedPlayState (qs::test::LufsSourcesRig::PlayState::PAUSED);
    rig.play ({ { -20.0, 0.1 } });
    EXPECT_EQ (rig.screenCalls->numPending(), 3);

    rig.screenCalls->advance (0);
    EXPECT_EQ (s.getAppliedPlayState(), lufsScreenPaused);
    EXPECT_TRUE (s.getPauseButton().isVisible());
    EXPECT_TRUE (s.getPauseButton().isBlinkOn());
}

// A posted call still pending when the screen goes (the side switched its type) never runs.
TEST (QSDW_LufsScr, APendingPlayStateCallDiesWithTheScreen)
{
    qs::test::LufsSourcesRig rig ("LufsScreenEchoGone", 0);
    Dwis_ScreenAnimator animator (rig.frames);
    auto screen = createScreen (7, 0, QSDW_MeterContext::of (*rig.main, animator));
    auto* lufs = dynamic_cast<QSDW_LufsScr*> (screen.get());
    ASSERT_NE (lufs, nullptr);
    lufs->setVisible (true);
    rig.display = &lufs->getDisplay();

    rig.routeToNode();
    rig.playNode();
    rig.play ({ { -20.0, 0.2 } });
    screen.reset();

    qs::test::pumpPendingMessages();
    EXPECT_EQ (static_cast<int> (rig.na (369)), lufsScreenReady);
}

//==============================================================================
// The property button steps the property, the slider edits it: target, short-term limits and
// true-peak limit reach their parameters, and the own measurement follows them (an off-target
// integrated value highlights its readout, the short-term counts follow the limits).
TEST (QSDW_LufsScr, PropertiesAreSetAndTheMeasurementFollowsThem)
{
    LufsScreenRig rig ("LufsScreenProperties");
    auto& s = rig.s();
    auto& slider = s.getPropertySlider();
    rig.routeToOwnInput();

    const auto set = [&] (int property, const char* typed)
    {
        while (static_cast<int> (rig.na (371)) != property)
            LufsScreenRig::click (s.getPropertyButton());

        slider.getValueBox().setText (typed, juce::sendNotificationSync);
    };

    set (1, "-20");
    set (2, "-25");
    set (3, "-21");
    set (4, "-1.5");
    EXPECT_DOUBLE_EQ (static_cast<double> (rig.na (372)), -20.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (rig.na (373)), -25.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (rig.na (374)), -21.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (rig.na (375)), -1.5);
    EXPECT_EQ (s.getPropertyButton().getCaptionLabel().getText(), "dB TP LIMIT");
    // Message A took the value shown when the property was chosen (the unit's link shows later ones).
    EXPECT_EQ (rig.na (266).toString(), "0.0");

    // A programme at -20 LUFS on target, then 6 s at -30: over the lower limit first, then under it,
    // and off target.
    LufsScreenRig::click (s.getPlayButton());
    rig.play ({ { -20.0, 8.0 } });
    rig.settledFrame();
    EXPECT_FALSE (s.getIntegratedReadout().isHighlighted());
    EXPECT_EQ (s.getShortReadout().bottomLeftText, "0");

    rig.play ({ { -30.0, 12.0 } });
    rig.settledFrame();
    EXPECT_TRUE (s.getIntegratedReadout().isHighlighted());
    EXPECT_NE (s.getShortReadout().bottomLeftText, "0");
    EXPECT_EQ (s.getShortReadout().bottomLeftText, juce::String (rig.sourceRecord().shortTermBelowMin));
    EXPECT_EQ (s.getShortReadout().topLeftText, juce::String (rig.sourceRecord().shortTermAboveMax));
}

// A new integration time restarts the measurement: the processor stops a running one (PLAY shows
// again), the readouts and the time text start from nothing. "0s" is 1 ms.
TEST (QSDW_LufsScr, ANewIntegrationTimeRestartsTheMeasurement)
{
    LufsScreenRig rig ("LufsScreenIntegration");
    auto& s = rig.s();
    lufsScreenMeasureOwnInput (rig);
    s.getDisplay().timerCallback();
    ASSERT_FALSE (lufsScreenReadoutsCleared (s));

    s.getPanel().integrationTime.setSelectedIndex (2, true);
    EXPECT_EQ (static_cast<int> (rig.na (383)), 2);
    EXPECT_EQ (s.getDisplay().integrationTimeMs, 20000);
    EXPECT_TRUE (lufsScreenReadoutsCleared (s));
    EXPECT_EQ (s.getPropertySlider().getValueBox().getText(), "00:00:00.0");
    EXPECT_EQ (rig.playState(), lufsScreenStopped);
    EXPECT_EQ (s.getPlayButton().getName(), "PLAY");

    s.getPanel().integrationTime.setSelectedIndex (0, true);
    EXPECT_EQ (s.getDisplay().integrationTimeMs, 1);

    // The same time again restarts nothing.
    rig.play ({ { -20.0, 1.0 } });
    LufsScreenRig::click (s.getPlayButton());
    rig.play ({ { -20.0, 2.0 } });
    ASSERT_FALSE (lufsScreenReadoutsCleared (s));
    rig.setNa (383, 0);
    EXPECT_FALSE (lufsScreenReadoutsCleared (s));
}

// Building the screen (the editor opens, the layout changes) restarts nothing: a measurement that
// runs with its play state and integration time stored goes on, and the new screen shows it.
TEST (QSDW_LufsScr, BuildingTheScreenKeepsARunningMeasurement)
{
    LufsScreenRig rig ("LufsScreenRebuild");
    rig.setNa (383, 2);
    lufsScreenMeasureOwnInput (rig, 25.0);
    const auto before = rig.sourceRecord();
    ASSERT_NE (before.timerReached, 0);

    // Half a second at -30 after 25 s at -20 leaves the integrated value near -20; a measurement
    // restarted by the build would read -30.
    for (const auto type : { 6, 8, 5, 7 })
    {
        rig.makeScreen (type);
        rig.play ({ { -30.0, 0.5 } });
        const auto after = rig.sourceRecord();
        EXPECT_EQ (after.measurementNumber, before.measurementNumber) << type;
        EXPECT_GT (after.integrated, -21.0f) << type;
        EXPECT_EQ (rig.s().getIntegratedReadout().valueText, juce::String (after.integrated, 1)) << type;
        EXPECT_EQ (rig.s().getPlayButton().getName(), "END");
    }
}

//==============================================================================
TEST (QSDW_LufsScr, ReadoutClicksClearOrAcknowledge)
{
    LufsScreenRig rig ("LufsScreenReadouts");
    auto& s = rig.s();
    rig.setNa (372, -30.0);
    lufsScreenMeasureOwnInput (rig, 4.0);
    rig.settledFrame();

    auto& integrated = s.getIntegratedReadout();
    ASSERT_TRUE (integrated.isHighlighted());
    const auto value = integrated.valueText;
    integrated.mouseDown (qs::test::makeMouseEvent (integrated, { 50.0f, 50.0f }));
    EXPECT_FALSE (integrated.isHighlighted());
    EXPECT_EQ (integrated.valueText, value);
    EXPECT_EQ (static_cast<int> (rig.na (272)), 0x98CFC9);

    integrated.mouseDown (qs::test::makeMouseEvent (integrated, { 50.0f, 50.0f }));
    EXPECT_EQ (integrated.valueText, "---");

    for (auto* r : { &s.getShortReadout(), &s.getRangeReadout() })
    {
        ASSERT_NE (r->valueText, "---");
        r->mouseDown (qs::test::makeMouseEvent (*r, { 50.0f, 50.0f }));
        EXPECT_EQ (r->valueText, "---");
    }

    EXPECT_EQ (s.getShortReadout().topLeftText, "0");
}

TEST (QSDW_LufsScr, TheControlsWorkOnlyWhileANodeIsAssigned)
{
    LufsScreenRig rig ("LufsScreenAssigned");
    auto& s = rig.s();
    const std::vector<juce::Component*> controls { &s.getPropertySlider(), &s.getPropertyButton(), &s.getPlayButton(),
                                                   &s.getAutoButton(), &s.getResetButton() };
    const auto caption = [&s] { return s.getResetCaption().findColour (juce::Label::textColourId); };

    for (auto* c : controls)
        EXPECT_FALSE (c->isEnabled());

    EXPECT_EQ (caption(), juce::Colour (0xFFE6DAC6).withAlpha (static_cast<juce::uint8> (0x99)));

    rig.routeToNode();
    EXPECT_TRUE (s.isNodeAssigned());

    for (auto* c : controls)
        EXPECT_TRUE (c->isEnabled());

    EXPECT_EQ (caption(), juce::Colour (0xFFE6DAC6));
    EXPECT_FALSE (s.getPauseButton().isEnabled());

    rig.unroute();
    EXPECT_FALSE (s.getPlayButton().isEnabled());
}

//==============================================================================
// The side's type chooses the layout: S and A show the bars behind the controls and small
// readouts, L and B hide the bars and show large readouts. The screen reports its own type, so
// that a switch between the four builds it anew.
TEST (QSDW_LufsScr, EachTypeHasItsLayoutAndASwitchBuildsTheNewOne)
{
    qs::test::LufsSourcesRig rig ("LufsScreenModes", 0);
    Dwis_ScreenAnimator animator (rig.frames, std::make_unique<qs::test::ManualDelayedCalls>());
    Dwis_ScreenView view (*rig.main, 0, animator, std::make_unique<qs::test::ManualDelayedCalls>());
    view.setBounds (0, 0, 800, 480);

    struct Case
    {
        int type;
        bool bars;
        juce::Rectangle<int> integrated, shortTerm, range;
    };

    const juce::Rectangle<int> smallIntegrated (17, 250, 350, 215), smallShort (380, 250, 195, 215), smallRange (588, 250, 195, 215);
    const juce::Rectangle<int> largeIntegrated (17, 90, 572, 375), largeShort (602, 90, 181, 181), largeRange (602, 284, 181, 181);
    juce::Component::SafePointer<juce::Component> previous;

    for (const auto& c : { Case { 5, true, smallIntegrated, smallShort, smallRange }, Case { 6, false, largeIntegrated, largeShort, largeRange },
                           Case { 7, true, smallIntegrated, smallShort, smallRange }, Case { 8, false, largeIntegrated, largeShort, largeRange },
                           Case { 5, true, smallIntegrated, smallShort, smallRange } })
    {
        view.setScreenType (c.type);
        auto* screen = dynamic_cast<QSDW_LufsScr*> (view.getScreen (Dwis_ScreenView::mainSlot));
        ASSERT_NE (screen, nullptr) << c.type;
        EXPECT_EQ (previous, nullptr) << c.type; // the screen of the type before is gone
        EXPECT_EQ (screen->getScreenType(), c.type);
        EXPECT_EQ (screen->getMode(), c.type - 5);
        EXPECT_EQ (screen->getDisplay().isVisible(), c.bars) << c.type;
        EXPECT_EQ (screen->getIntegratedReadout().getBounds(), c.integrated) << c.type;
        EXPECT_EQ (screen->getShortReadout().getBounds(), c.shortTerm) << c.type;
        EXPECT_EQ (screen->getRangeReadout().getBounds(), c.range) << c.type;
        EXPECT_TRUE (view.isSettingsTabAvailable());
        previous = screen;
    }
}

// In the editor the side's loudness variant (NA 489 / 490) chooses the layout: the main view follows
// the side's current type and builds the screen of each layout.
TEST (QSDW_LufsScr, TheLoudnessVariantSwitchesTheLayoutInTheEditor)
{
    for (const auto side : { 0, 1 })
    {
        qs::test::LufsSourcesRig rig ("LufsScreenVariant" + std::to_string (side), side, 5);
        Dwis_ScreenAnimator animator (rig.frames, std::make_unique<qs::test::ManualDelayedCalls>());
        Dwis_MainView mainView (*rig.main, animator);
        mainView.setBounds (0, 0, 1224, 398);

        for (const auto variant : { 2, 1, 3, 0 })
        {
            rig.setNa (489 + side, variant);
            auto* screen = dynamic_cast<QSDW_LufsScr*> (mainView.getScreenView (side).getScreen (Dwis_ScreenView::mainSlot));
            ASSERT_NE (screen, nullptr) << side << variant;
            EXPECT_EQ (screen->getScreenType(), 5 + variant);
            EXPECT_EQ (screen->getMode(), variant);
            EXPECT_EQ (screen->getSide(), side);
            EXPECT_EQ (screen->getDisplay().isVisible(), variant == 0 || variant == 2);
        }
    }
}

// The panel's rows write their ids and show them; the screen follows units, EBU scale and relative
// values (the display's scale), the panel slides in and out over 250 ms.
TEST (QSDW_LufsScr, TheSettingsPanelSetsWhatTheScreenShows)
{
    LufsScreenRig rig ("LufsScreenPanel", 1);
    auto& s = rig.s();
    auto& panel = s.getPanel();
    EXPECT_EQ (panel.getPanelTitle(), "Loudness Settings");
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (-801, 0, 800, 480));

    panel.units.setSelectedIndex (1, true);
    EXPECT_EQ (static_cast<int> (rig.na (277)), 1);
    EXPECT_EQ (s.getIntegratedReadout().unitText, "LKFS");
    EXPECT_EQ (s.getShortReadout().unitText, "LKFS");
    EXPECT_EQ (s.getRangeReadout().unitText, "LU");

    panel.ebuScale.setSelectedIndex (0, true);
    EXPECT_EQ (static_cast<int> (rig.na (279)), 0);
    EXPECT_EQ (s.getDisplay().scaleMin, -18.0f);
    EXPECT_EQ (s.getDisplay().scaleMax, 9.0f);
    EXPECT_EQ (s.getDisplay().scaleRange, 27.0f);

    EXPECT_TRUE (s.getDisplay().showsRelativeValues());
    panel.relativeValues.setSelectedIndex (0, true);
    EXPECT_FALSE (static_cast<bool> (rig.na (281)));
    EXPECT_FALSE (s.getDisplay().showsRelativeValues());
    EXPECT_EQ (s.getDisplay().momentaryScaleLabel (1), "-40");

    panel.holdWarnings.setSelectedIndex (1, true);
    EXPECT_TRUE (static_cast<bool> (rig.na (386)));
    EXPECT_FALSE (s.getDisplay().warningsReleased);

    // Values from elsewhere (a snapshot, the unit): the switches follow.
    rig.setNa (279, 1);
    EXPECT_EQ (panel.ebuScale.getSelectedIndex(), 1);
    EXPECT_EQ (s.getDisplay().scaleMax, 18.0f);
    rig.setNa (385, 3);
    EXPECT_EQ (panel.integrationTime.getSelectedIndex(), 3);

    // Unit and scale values outside 0 and 1 change nothing.
    rig.setNa (277, 7);
    rig.setNa (279, 7);
    EXPECT_EQ (s.getIntegratedReadout().unitText, "LKFS");
    EXPECT_EQ (s.getDisplay().scaleMax, 18.0f);

    s.showSettingsPanel (true);
    rig.frames.framesUntil ([&panel] { return panel.getX() == 0; }, 16, 40);
    EXPECT_EQ (panel.getX(), 0);
    s.showSettingsPanel (false);
    rig.frames.framesUntil ([&panel] { return panel.getX() == -801; }, 16, 40);
    EXPECT_EQ (panel.getX(), -801);
}
