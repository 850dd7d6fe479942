#pragma once

#include "Dialwise/link/Dwis_DelayedCalls.h"
#include "Dialwise/screens/Dwis_ScreenInterface.h"
#include "Dialwise/screens/QSDW_ScreenSettingsPanel.h"
#include "Dialwise/widgets/DragAndDropTarget_Meter.h"
#include "Dialwise/widgets/QSDW_ConvexButton.h"
#include "Dialwise/widgets/QSDW_LufsBasicComponent.h"
#include "Dialwise/widgets/QSDW_LufsComponent.h"
#include "Dialwise/widgets/QSDW_LufsPauseButton.h"
#include "Dialwise/widgets/QSDW_LufsPropertyButton.h"
#include "Dialwise/widgets/QSDW_LufsPropertySlider.h"
#include "Dialwise/widgets/QSDW_LufsResetButton.h"
#include "Dialwise/widgets/QSDW_ToolTipWindow_LAF.h"
#include "shared/kit/QsVBlankComponentAnimator.h"

#include <cstdint>
#include <memory>

class Dwis_PluginInstance;
class Dwis_ScreenAnimator;

/** The editor's copy of the unit's loudness page of one side, in the unit's four layouts: screen
    types 5 (S) and 7 (A) show the bar display full-screen behind the controls with three readouts
    below it; 6 (L) and 8 (B) hide the bars and show large readouts. Each layout is a screen of its
    own type, so that the screen view builds the screen anew when the side switches between them.

    The screen takes its source from the side's loudness A entry (NA 416 left / 418 right) through
    its meter drop-target base and enables its controls only while one is assigned. It hosts the bar
    display with its readouts, the property button and slider, the transport buttons PLAY, PAUSE,
    AUTO and RESET, and a sliding settings panel (units, EBU scale, relative values, the loudness
    range's integration time, held warnings).

    Each source owns its measurement's play state, auto play and integration time; the screen only
    shows those of the source it is routed to, and its clicks act on that source alone:
    - The own input (and a screen routed to nothing): the side's play state (369 / 376), auto play
      (370 / 377) and integration time (383 / 385) are its settings. The screen shows them, whoever
      wrote them, and its clicks write them; the processor and the hardware link follow them.
    - A node: the screen shows the play state, auto play and integration time the node publishes
      with its results, applied in calls of its own, posted through delayed calls that the screen
      owns (a call still pending when the screen goes, or when it shows another source, never runs).
      PLAY, PAUSE and END ask the nodes manager to request the state of the node (PAUSE and END also
      end its auto play), AUTO asks it to follow its host's transport or not, and a choice of time
      in the panel asks it to measure with that time; the buttons show what was asked until the
      node reports. None of this writes a side's parameter, and neither does routing the screen.
      Before a node's first report the screen shows READY and what this instance's users asked of
      it.

    The measurement restarts on the reset button or trigger, on PLAYING after READY or STOPPED and on
    a change of the integration time. Building the screen (opening the editor, switching a layout)
    and taking a source's state (routing) restart nothing.

    Message thread only. */
class QSDW_LufsScr final : public Dwis_ScreenInterface,
                           public DragAndDropTarget_Meter
{
public:
    /** The four layouts, the screen type less 5. */
    enum Mode
    {
        modeS = 0,
        modeL = 1,
        modeA = 2,
        modeB = 3
    };

    /** The sliding settings panel: units, EBU scale, relative values, integration time and held
        warnings of the side, each a switch bound to its NA id but the integration time's, which
        shows the time of the screen's source and which the screen drives. */
    class SettingsPanel final : public QSDW_ScreenSettingsPanel
    {
    public:
        SettingsPanel (QSDW_LufsScr& owner, juce::QsParamsManager& params, juce::QsVBlankComponentAnimator& animator, int side);

        QSDW_SettingsSwitch& units;
        QSDW_SettingsSwitch& ebuScale;
        QSDW_SettingsSwitch& relativeValues;
        QSDW_SettingsSwitch& integrationTime;
        QSDW_SettingsSwitch& holdWarnings;
    };

    static constexpr int tooltipDelayMs = 300;

    /** type: 5 to 8 (others are taken as 7); side: 0 left, anything else right. The panel slides on
        the editor's animator, and the display takes its frames from the animator's frame source. */
    QSDW_LufsScr (Dwis_PluginInstance& processor, Dwis_ScreenAnimator& animator, int type, int side,
                  std::unique_ptr<Dwis_DelayedCalls> delayedCalls = Dwis_DelayedCalls::makeMessageThreadCalls());
    ~QSDW_LufsScr() override;

    /** The integration time in ms of a choice of the panel (0 is 1 ms; above 2, 45 s). */
    static int integrationTimeMsFor (int choice) noexcept;

    //==============================================================================
    // Dwis_ScreenInterface
    void showSettingsPanel (bool show) override;
    juce::Component* getSettingsPanel() override { return &panel; }
    bool hasSettingsPanel() const override { return true; }
    juce::Component& getScreenComponent() override { return *this; }

    //==============================================================================
    int getMode() const noexcept { return mode; }
    int getSide() const noexcept { return side; }
    int getAppliedPlayState() const noexcept { return appliedPlayState; }
    bool isNodeAssigned() const noexcept { return assigned; }

    QSDW_LufsComponent& getDisplay() noexcept { return display; }
    QSDW_LufsBasicComponent& getIntegratedReadout() noexcept { return integratedReadout; }
    QSDW_LufsBasicComponent& getShortReadout() noexcept { return shortReadout; }
    QSDW_LufsBasicComponent& getRangeReadout() noexcept { return rangeReadout; }
    QSDW_LufsPropertySlider& getPropertySlider() noexcept { return propertySlider; }
    QSDW_LufsPropertyButton& getPropertyButton() noexcept { return propertyButton; }
    QSDW_ConvexButton& getPlayButton() noexcept { return playButton; }
    QSDW_LufsPauseButton& getPauseButton() noexcept { return pauseButton; }
    QSDW_ConvexButton& getAutoButton() noexcept { return autoButton; }
    QSDW_LufsResetButton& getResetButton() noexcept { return resetButton; }
    juce::Label& getResetCaption() noexcept { return resetCaption; }
    SettingsPanel& getPanel() noexcept { return panel; }
    juce::TooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }

    void onMeterParamChanged (int id, const juce::var& value) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** PLAY, PAUSE or END clicked: the own input's play parameter takes `state`, or the screen's node
        is asked for it. */
    void requestPlayState (int state);

    /** The buttons and the property slider show `state`. A start restarts the display's measurement,
        unless the screen is being built or `taken` (the source's own state: it measures already). */
    void applyPlayState (int state, bool taken = false);

    /** The panel and the display show the integration time `choice`; with `restart` a new time
        restarts the display's measurement (not while the screen is being built). */
    void showIntegrationTime (int choice, bool restart);

    /** The user chose an integration time in the panel. */
    void chooseIntegrationTime (int choice);

    /** The screen shows its source's play state, auto play and integration time as they are. */
    void takeSourceState();

    void onNodePlayState (juce::qs::dsp_meter::lufs::LufsPlayState state);
    void onNodeAutoPlay (bool on);
    void onNodeIntegrationTime (int time);
    void onIntegratedReadoutClicked();
    void updateTransportEnablement();

    const int side;
    const int mode;
    const int playId, autoPlayId, unitId, ebuScaleId, relativeId, warningColourId, propertyId, integrationId, holdWarningsId;
    const int resetId, truePeakResetId, momentaryResetId, nodeEntryId;

    Dwis_PluginInstance& processor;
    juce::QsParamsManager& params;
    std::unique_ptr<Dwis_DelayedCalls> delayed;

    juce::TooltipWindow tooltipWindow { this, tooltipDelayMs };
    QSDW_ToolTipWindow_LAF tooltipLook;

    // Before the display, which writes into them and goes first.
    QSDW_LufsBasicComponent integratedReadout, shortReadout, rangeReadout;
    QSDW_LufsPropertySlider propertySlider;
    QSDW_LufsPropertyButton propertyButton;
    QSDW_LufsComponent display;

    QSDW_ConvexButton playButton;
    QSDW_LufsPauseButton pauseButton;
    QSDW_ConvexButton autoButton;
    QSDW_LufsResetButton resetButton;
    juce::Label resetCaption;

    SettingsPanel panel;

    int appliedPlayState = 0;  // the play state the buttons show
    static constexpr int noReportedPlayState = -1;
    int reportedPlayState = 0; // the node's play state the display reported last
    static constexpr int noReportedIntegrationTime = -1;
    int reportedIntegrationTime = noReportedIntegrationTime; // the node's integration time the display reported last
    static constexpr int noReportedAutoPlay = -1;
    int reportedAutoPlay = noReportedAutoPlay; // the node's auto play the display reported last (1 on, 0 off)
    bool assigned = false;
    bool showsNode = false;    // the entry names a node, not this instance's own input
    std::uint32_t shownNodeId = 0; // the node the entry names (0 while it names none)
    bool building = true;      // the listeners' first calls only take the values over

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_LufsScr)
};
