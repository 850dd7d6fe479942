#include "Dialwise/screens/QSDW_LufsScr.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/meters/LufsTexts.h"
#include "Dialwise/widgets/Dwis_ScreenAnimator.h"
#include "Dialwise/widgets/ScreenPalette.h"
#include "shared/kit/QsTypefaceResolver.h"
#include "shared/link/NodeEntry.h"

namespace
{

using LufsScreenPlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

constexpr int lufsScreenReady = static_cast<int> (LufsScreenPlayState::READY);
constexpr int lufsScreenStopped = static_cast<int> (LufsScreenPlayState::STOPPED);
constexpr int lufsScreenPlaying = static_cast<int> (LufsScreenPlayState::PLAYING);
constexpr int lufsScreenPaused = static_cast<int> (LufsScreenPlayState::PAUSED);

// PLAY is wide while nothing runs and narrow beside PAUSE while a measurement runs or waits.
constexpr int lufsScreenPlayWide = 132;
constexpr int lufsScreenButtonSide = 60;

/** The readouts' normal colour as the warning-colour parameter carries it (RGB). */
constexpr int lufsScreenNormalWarningColour = 0x98CFC9;

int lufsScreenModeOf (int type) noexcept
{
    return type >= 5 && type <= 8 ? type - 5 : QSDW_LufsScr::modeA;
}

} // namespace

//==============================================================================
QSDW_LufsScr::SettingsPanel::SettingsPanel (QSDW_LufsScr& owner, juce::QsParamsManager& paramsToUse,
                                            juce::QsVBlankComponentAnimator& animator, int sideIndex)
    : QSDW_ScreenSettingsPanel (owner, paramsToUse, "Loudness Settings", animator),
      units (addSwitchRow ("Units", { "LUFS", "LKFS" }, 276 + sideIndex)),
      ebuScale (addSwitchRow ("EBU scale", { "+9", "+18" }, 278 + sideIndex)),
      relativeValues (addToggleRow ("Show relative values [LU]", 280 + sideIndex, 1.5f)),
      integrationTime (addUnboundSwitchRow ("LRA integration time", { "0s", "5s", "20s", "45s" }, 1.75f)),
      holdWarnings (addToggleRow ("Hold all warnings", 384 + 2 * sideIndex))
{
}

//==============================================================================
int QSDW_LufsScr::integrationTimeMsFor (int choice) noexcept
{
    switch (choice)
    {
        case 0:  return 1;
        case 1:  return 5000;
        case 2:  return 20000;
        default: return 45000;
    }
}

//==============================================================================
QSDW_LufsScr::QSDW_LufsScr (Dwis_PluginInstance& p, Dwis_ScreenAnimator& animator, int type, int sideIndex,
                            std::unique_ptr<Dwis_DelayedCalls> delayedCalls)
    : Dwis_ScreenInterface (type >= 5 && type <= 8 ? type : 7),
      DragAndDropTarget_Meter (p, animator, sideIndex == 0 ? 416 : 418, sideIndex == 0 ? 471 : 472, -1, -1),
      side (sideIndex == 0 ? 0 : 1),
      mode (lufsScreenModeOf (type)),
      playId (369 + 7 * side),
      autoPlayId (370 + 7 * side),
      unitId (276 + side),
      ebuScaleId (278 + side),
      relativeId (280 + side),
      warningColourId (272 + side),
      propertyId (371 + 7 * side),
      integrationId (383 + 2 * side),
      holdWarningsId (384 + 2 * side),
      resetId (446 + side),
      truePeakResetId (448 + side),
      momentaryResetId (450 + side),
      nodeEntryId (416 + 2 * side),
      processor (p),
      params (p.getDwisParamsManager()),
      delayed (std::move (delayedCalls)),
      propertySlider (p.getDwisParamsManager(), side),
      propertyButton (p.getDwisParamsManager(), side),
      display (p, side, integratedReadout, shortReadout, rangeReadout, propertySlider, animator.getFrameSource()),
      panel (*this, p.getDwisParamsManager(), animator, side)
{
    descriptionVisibilityMode = 3;
    removeButtonVisibilityMode = 4;
    applyDescriptionVisibility (true);
    applyRemoveButtonVisibility (false);

    tooltipWindow.setLookAndFeel (&tooltipLook);
    tooltipWindow.setOpaque (false);

    panel.integrationTime.onChange = [this] { chooseIntegrationTime (panel.integrationTime.getValue()); };

    display.playStateCallback = [this] (LufsScreenPlayState state) { onNodePlayState (state); };
    display.integrationTimeCallback = [this] (int time) { onNodeIntegrationTime (time); };
    display.autoPlayCallback = [this] (bool on) { onNodeAutoPlay (on); };
    addAndMakeVisible (display);
    addAndMakeVisible (propertySlider);
    addAndMakeVisible (propertyButton);

    playButton.setName ("PLAY");
    playButton.setClickingTogglesState (true);
    playButton.setToggleable (true);
    playButton.onClick = [this] { requestPlayState (playButton.getToggleState() ? lufsScreenPlaying : lufsScreenStopped); };
    addAndMakeVisible (playButton);

    pauseButton.setName ("PAUSE");
    pauseButton.setClickingTogglesState (true);
    pauseButton.setToggleable (true);
    pauseButton.onClick = [this] { requestPlayState (pauseButton.getToggleState() ? lufsScreenPaused : lufsScreenPlaying); };
    addAndMakeVisible (pauseButton);

    autoButton.setName ("AUTO");
    autoButton.setClickingTogglesState (true);
    autoButton.onClick = [this]
    {
        const auto on = autoButton.getToggleState();

        // The parameter is the own input's. A node's auto play is asked of the node, and the button
        // goes on showing what the node has until the node publishes the change (a node that does
        // not tell its auto play is shown as asked).
        if (! showsNode)
        {
            params.setNaParam (this, autoPlayId, on);
            return;
        }

        processor.getNodesManager().requestNodeAutoPlay (side, on);

        if (reportedAutoPlay != noReportedAutoPlay)
            autoButton.setToggleState (reportedAutoPlay != 0, juce::dontSendNotification);
    };
    addAndMakeVisible (autoButton);

    resetButton.setToggleable (false);
    resetButton.onClick = [this] { params.setNaParam (nullptr, resetId, ! static_cast<bool> (params.getNaValue (resetId))); };
    addAndMakeVisible (resetButton);

    resetCaption.setEditable (false);
    resetCaption.setColour (juce::Label::textColourId, ScreenPalette::cream);
    resetCaption.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (resetCaption);

    const std::array<std::pair<QSDW_LufsBasicComponent*, std::array<const char*, 5>>, 3> readouts {
        { { &integratedReadout, { "---", "---", "---", "INTEGRATED", "LUFS" } },
          { &shortReadout, { "---", "0", "0", "SHORT", "LUFS" } },
          { &rangeReadout, { "---", "", "", "RANGE", "LU" } } }
    };

    for (auto& [readout, texts] : readouts)
    {
        readout->valueText = texts[0];
        readout->topLeftText = texts[1];
        readout->bottomLeftText = texts[2];
        readout->captionText = texts[3];
        readout->unitText = texts[4];
        addAndMakeVisible (*readout);
    }

    integratedReadout.onClick = [this] (const juce::MouseEvent&) { onIntegratedReadoutClicked(); };
    shortReadout.onClick = [this] (const juce::MouseEvent&) { display.resetShortTermReadout(); };
    rangeReadout.onClick = [this] (const juce::MouseEvent&) { display.resetRangeReadout(); };

    addChildComponent (panel);

    // The drop target sees the pointer over every part of the screen.
    for (juce::Component* c : { static_cast<juce::Component*> (&propertySlider), static_cast<juce::Component*> (&propertyButton),
                                static_cast<juce::Component*> (&playButton), static_cast<juce::Component*> (&pauseButton),
                                static_cast<juce::Component*> (&autoButton), static_cast<juce::Component*> (&resetButton),
                                static_cast<juce::Component*> (&integratedReadout), static_cast<juce::Component*> (&shortReadout),
                                static_cast<juce::Component*> (&rangeReadout), static_cast<juce::Component*> (&display) })
        c->addMouseListener (this, true);

    for (const auto id : { autoPlayId, playId, propertyId, unitId, ebuScaleId, relativeId, integrationId, holdWarningsId })
        params.addNaListener (this, id, false);

    for (const auto id : { resetId, truePeakResetId, momentaryResetId })
        params.addNaListener (this, id, true);

    setAlwaysOnTop (true);
    panel.setAlwaysOnTop (true);
    panel.addMouseListener (this, true);
    setOpaque (true);

    // The assignment resolves now, through this screen's own hook: its controls follow it at once.
    attachToParameters();
    building = false;
    setSize (800, 480);
}

QSDW_LufsScr::~QSDW_LufsScr()
{
    tooltipWindow.setLookAndFeel (nullptr);
    panel.removeMouseListener (this);

    for (const auto id : { autoPlayId, playId, propertyId, unitId, ebuScaleId, relativeId, integrationId, holdWarningsId,
                           resetId, truePeakResetId, momentaryResetId })
        params.removeNaListener (this, id);

    // The posted calls go before what they act on.
    delayed.reset();
}

//==============================================================================
void QSDW_LufsScr::showSettingsPanel (bool show)
{
    panel.toFront (false);
    panel.slide (show);
}

void QSDW_LufsScr::requestPlayState (int state)
{
    // A pause or an end the user gives also ends the source's auto play, wherever its host's
    // transport stands: the measurement pauses (ends) at once and stays so, and AUTO shows off. The
    // own input's and a node's alike.
    const auto endsAutoPlay = state == lufsScreenPaused || state == lufsScreenStopped;

    if (! showsNode)
    {
        if (endsAutoPlay)
            params.setNaParam (nullptr, autoPlayId, false);

        params.setNaParam (nullptr, playId, state);
        return;
    }

    // The user's click on a node's screen asks the node for the state; the play parameter is the
    // own input's and stays as it is.
    // It ends the node's auto play there, which AUTO shows when the node publishes it (a node that
    // does not tell its auto play at once).
    processor.getNodesManager().requestNodePlayState (side, appliedPlayState, state);

    if (endsAutoPlay && reportedAutoPlay == noReportedAutoPlay)
        autoButton.setToggleState (false, juce::dontSendNotification);

    // The buttons show the state asked for; the node's report of it follows.
    applyPlayState (state);
}

void QSDW_LufsScr::applyPlayState (int state, bool taken)
{
    const auto previous = appliedPlayState;
    appliedPlayState = state;

    // A PAUSED shown again would start the slider's blink afresh.
    if (state != propertySlider.getPlayState())
        propertySlider.showPlayState (state);

    // A node's screen shows the time again when the node starts or pauses, as the own input's does
    // (the processor sets the property for the own input's state).
    if (showsNode && ! building && state != previous && (state == lufsScreenPlaying || state == lufsScreenPaused))
        params.setNaParam (nullptr, propertyId, 0);

    switch (state)
    {
        case lufsScreenReady:
        case lufsScreenStopped:
            playButton.setName ("PLAY");
            playButton.setSize (lufsScreenPlayWide, lufsScreenButtonSide);
            playButton.setToggleState (false, juce::dontSendNotification);
            pauseButton.setToggleState (false, juce::dontSendNotification);
            pauseButton.setBlinking (false);
            pauseButton.setVisible (false);
            break;

        case lufsScreenPlaying:
            playButton.setName ("END");
            playButton.setSize (lufsScreenButtonSide, lufsScreenButtonSide);
            playButton.setToggleState (true, juce::dontSendNotification);
            pauseButton.setVisible (true);
            pauseButton.setToggleState (false, juce::dontSendNotification);
            pauseButton.setBlinking (false);

            // A new measurement; a pause ending is none, and neither is a node's report of the
            // PLAYING this screen has applied already. A screen being built only shows the state, and
            // one that takes the state of its source shows that source's measurement as it goes on.
            if (previous != lufsScreenPaused && previous != lufsScreenPlaying && ! building && ! taken)
                display.resetMeasurement();
            break;

        case lufsScreenPaused:
            playButton.setToggleState (true, juce::dontSendNotification);
            playButton.setSize (lufsScreenButtonSide, lufsScreenButtonSide);
            pauseButton.setToggleState (true, juce::dontSendNotification);
            pauseButton.setBlinking (true);
            break;

        default:
            break;
    }

    updateTransportEnablement();
}

void QSDW_LufsScr::updateTransportEnablement()
{
    for (juce::Component* c : { static_cast<juce::Component*> (&propertySlider), static_cast<juce::Component*> (&propertyButton),
                                static_cast<juce::Component*> (&playButton), static_cast<juce::Component*> (&autoButton),
                                static_cast<juce::Component*> (&resetButton) })
        c->setEnabled (assigned);

    pauseButton.setEnabled (assigned && (appliedPlayState == lufsScreenPlaying || appliedPlayState == lufsScreenPaused));
    resetCaption.setColour (juce::Label::textColourId, assigned ? ScreenPalette::cream : ScreenPalette::cream.withAlpha (static_cast<juce::uint8> (0x99)));
}

void QSDW_LufsScr::onNodePlayState (LufsScreenPlayState state)
{
    const auto reported = static_cast<int> (state);

    if (reported == reportedPlayState)
        return;

    reportedPlayState = reported;

    // Never from inside the display's frame: the screen applies it in a call of its own, which dies
    // with the screen. Each call applies the state it was posted for, so that two changes between
    // frames (PLAYING, then PAUSED) both reach the buttons; one whose node the screen no longer
    // shows applies nothing.
    delayed->callAfter (0, [this, reported, node = shownNodeId]
    {
        if (showsNode && shownNodeId == node)
            applyPlayState (reported, true);
    });
}

void QSDW_LufsScr::onNodeAutoPlay (bool on)
{
    const auto reported = on ? 1 : 0;

    if (reported == reportedAutoPlay)
        return;

    reportedAutoPlay = reported;

    // As the node's state: AUTO shows the node's own.
    delayed->callAfter (0, [this, on, node = shownNodeId]
    {
        if (showsNode && shownNodeId == node)
            autoButton.setToggleState (on, juce::dontSendNotification);
    });
}

void QSDW_LufsScr::onNodeIntegrationTime (int time)
{
    if (time == reportedIntegrationTime)
        return;

    // The first report shows the time the node measures with; a later change is a new time the
    // node's running measurement ended on, as a change of the own input's setting ends its.
    const auto changed = reportedIntegrationTime != noReportedIntegrationTime;
    reportedIntegrationTime = time;

    delayed->callAfter (0, [this, time, changed, node = shownNodeId]
    {
        if (showsNode && shownNodeId == node)
            showIntegrationTime (time, changed);
    });
}

void QSDW_LufsScr::showIntegrationTime (int choice, bool restart)
{
    panel.integrationTime.setSelectedIndex (choice, false);
    const auto ms = integrationTimeMsFor (choice);

    if (ms == display.integrationTimeMs)
        return;

    display.integrationTimeMs = ms;

    // The screen being built, or taking its source's time, takes the time over; only a change
    // restarts the measurement.
    if (building || ! restart)
        return;

    propertySlider.timerCounters = {};
    display.resetMeasurement();

    if (propertySlider.getProperty() == 0)
        propertySlider.getValueBox().setText (formatDuration (0), juce::dontSendNotification);
}

void QSDW_LufsScr::chooseIntegrationTime (int choice)
{
    // A node's time is asked of the node, which then reports it; the setting is the own input's.
    if (showsNode)
        processor.getNodesManager().requestNodeIntegrationTime (side, choice);
    else
        params.setNaParam (nullptr, integrationId, choice);
}

void QSDW_LufsScr::takeSourceState()
{
    if (! showsNode)
    {
        applyPlayState (juce::QsParamsManager::naValueAsInt (params.getNaValue (playId)), true);
        autoButton.setToggleState (static_cast<bool> (params.getNaValue (autoPlayId)), juce::dontSendNotification);
        showIntegrationTime (juce::QsParamsManager::naValueAsInt (params.getNaValue (integrationId)), false);
        return;
    }

    // A node: what its reader holds of it already; before its first report (or from a node that
    // does not tell), what this instance's users asked of it, and the buttons show READY.
    const auto report = display.reportOf (shownNodeId);
    const auto asked = processor.getNodesManager().getUserRequests (shownNodeId);
    const auto reportedTime = report.has_value() ? report->integrationTime : -1;
    const auto reportedAuto = report.has_value() ? report->autoPlay : -1;

    applyPlayState (report.has_value() ? static_cast<int> (report->playState) : lufsScreenReady, true);
    autoButton.setToggleState (reportedAuto >= 0 ? reportedAuto != 0 : asked.autoPlay.value_or (false), juce::dontSendNotification);

    if (reportedTime >= 0)
        showIntegrationTime (reportedTime, false);
    else if (asked.integrationTime.has_value())
        showIntegrationTime (*asked.integrationTime, false);
    else
        panel.integrationTime.setSelectedIndex (-1, false);
}

void QSDW_LufsScr::onIntegratedReadoutClicked()
{
    // A warning is acknowledged by a click; without one the click clears the readout.
    if (integratedReadout.isHighlighted())
    {
        integratedReadout.setHighlighted (false);
        params.setNaParam (nullptr, warningColourId, lufsScreenNormalWarningColour);
        integratedReadout.repaint();
        return;
    }

    display.resetIntegratedReadout();
}

//==============================================================================
void QSDW_LufsScr::onMeterParamChanged (int id, const juce::var& value)
{
    const auto v = juce::QsParamsManager::naValueAsInt (value);

    if (id == unitId)
    {
        if (v == 0 || v == 1)
        {
            for (auto* readout : { &integratedReadout, &shortReadout })
            {
                readout->unitText = v == 0 ? "LUFS" : "LKFS";
                readout->repaint();
            }
        }
    }
    else if (id == ebuScaleId)
    {
        display.rebuildScaleImage();

        if (v == 0 || v == 1)
        {
            display.scaleMin = v == 0 ? -18.0f : -36.0f;
            display.scaleMax = v == 0 ? 9.0f : 18.0f;
        }

        display.scaleRange = display.scaleMax - display.scaleMin;
    }
    else if (id == relativeId)
    {
        display.rebuildScaleImage();
    }
    else if (id == playId)
    {
        // The own input's state: a screen that shows a node shows the node's.
        if (! showsNode)
            applyPlayState (v);
    }
    else if (id == autoPlayId)
    {
        if (! showsNode)
            autoButton.setToggleState (static_cast<bool> (value), juce::dontSendNotification);
    }
    else if (id == propertyId)
    {
        if (v == 0)
            propertySlider.getValueBox().setText (formatDuration (display.getTimerTenths()), juce::dontSendNotification);
    }
    else if (id == integrationId)
    {
        if (! showsNode)
            showIntegrationTime (v, true);
    }
    else if (id == holdWarningsId)
    {
        display.warningsReleased = ! static_cast<bool> (value);
    }
    else if (id == nodeEntryId)
    {
        const auto entry = juce::NodeEntry::fromNaValue (value);
        assigned = entry.isAssigned();
        showsNode = assigned && entry.instanceId != processor.getOwnInstanceId();
        shownNodeId = showsNode ? entry.instanceId : 0;

        // A node's first report is taken whatever the one before it said: the screen takes the state,
        // AUTO and time of the source it now shows, also those that an earlier source happened to
        // report last, and writes no source's settings.
        reportedPlayState = noReportedPlayState;
        reportedIntegrationTime = noReportedIntegrationTime;
        reportedAutoPlay = noReportedAutoPlay;
        takeSourceState();
        updateTransportEnablement();
    }
    else if (id == resetId)
    {
        display.resetMeasurement();

        if (propertySlider.getProperty() == 0)
            propertySlider.getValueBox().setText (formatDuration (0), juce::dontSendNotification);
    }
    else if (id == truePeakResetId)
    {
        display.resetTruePeakMax();
    }
    else if (id == momentaryResetId)
    {
        display.resetMomentaryMax();
    }
}

//==============================================================================
void QSDW_LufsScr::paint (juce::Graphics& g)
{
    g.fillAll (ScreenPalette::background);
}

void QSDW_LufsScr::resized()
{
    DragAndDropTarget_Meter::resized();

    const auto w = getWidth(), h = getHeight();
    panel.setBounds (-(w + 1), 0, w, h);

    propertySlider.setBounds (206, 17, 170, 60);
    propertyButton.setBounds (381, 28, 108, 37);

    const auto playWidth = appliedPlayState == lufsScreenReady || appliedPlayState == lufsScreenStopped ? lufsScreenPlayWide
                                                                                                         : lufsScreenButtonSide;
    playButton.setBounds (516, 17, playWidth, lufsScreenButtonSide);
    pauseButton.setBounds (578, 17, 70, lufsScreenButtonSide);
    autoButton.setBounds (660, 17, lufsScreenButtonSide, lufsScreenButtonSide);
    const auto resetX = autoButton.getRight() + 24;
    resetButton.setBounds (resetX, 26, 28, 28);

    const auto captionFont = juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::bold, 15.0f);
    const auto captionWidth = juce::roundToInt (captionFont.getStringWidthFloat ("RESET")) + 10;
    resetCaption.setText ("RESET", juce::dontSendNotification);
    resetCaption.setFont (captionFont);
    resetCaption.setJustificationType (juce::Justification::centredBottom);
    resetCaption.setBounds (resetX + 14 - captionWidth / 2, 26 + 28, captionWidth, 20);

    if (mode == modeS || mode == modeA)
    {
        integratedReadout.setBounds (17, 250, 350, 215);
        shortReadout.setBounds (380, 250, 195, 215);
        rangeReadout.setBounds (588, 250, 195, 215);
        display.setBounds (0, 0, 800, 480);
        display.setVisible (true);
    }
    else
    {
        display.setVisible (false);
        const auto y = propertySlider.getBottom();
        integratedReadout.setBounds (17, y + 13, 572, 375);
        shortReadout.setBounds (602, y + 13, 181, 181);
        rangeReadout.setBounds (602, y + 207, 181, 181);
    }
}
