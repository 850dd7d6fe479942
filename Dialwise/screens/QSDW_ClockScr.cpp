/*
 * Shows the clock with its session timer, two timer buttons and a settings panel that slides over
 * them. Clicks and settings are written to numbered parameters, and the start/stop button and the
 * panel's time and colour controls are set again from those parameters when they change. The
 * functions that only show a value do not write it, so an incoming change is not sent back. Picked
 * colours take their own path: the editor's picker calls the swatch, which shows the colour and
 * then stores it.
 */
#include "Dialwise/screens/QSDW_ClockScr.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/screens/HardwareClockTip.h"
#include "Dialwise/widgets/ScreenPalette.h"

namespace
{
constexpr int clockScrColourId = 21;      // "CLOCK COLOUR"
constexpr int clockScrAlarmColourId = 22; // "CLOCK ALARM COLOUR"
constexpr int clockScrTimeFormatId = 498; // "CLOCK TIME FORMAT 12/24"
} // namespace

//==============================================================================
QSDW_ClockScr::QSDW_ClockScr (const QSDW_MeterContext& context, int sideToUse)
    : Dwis_ScreenInterface (1),
      side (sideToUse),
      params (context.params),
      clockComponent (context.params, sideToUse),
      panelAnimator (context.frames),
      panel (*this, context)
{
    addAndMakeVisible (clockComponent);

    startStopButton.setName (startCaption);
    startStopButton.setClickingTogglesState (true);
    startStopButton.setToggleState (false, juce::dontSendNotification);
    startStopButton.setTooltip (hardwareClockTip);
    startStopButton.onClick = [this]
    {
        // JUCE flips the toggle state before it calls onClick, so this is already the new state:
        // the first click on a stopped timer reads true.
        const auto running = startStopButton.getToggleState();
        showStopperState (running);
        params.setNaParam (this, DwisNa::clockStopperStart, running);
    };
    addAndMakeVisible (startStopButton);

    resetButton.setName (resetCaption);
    resetButton.setTitle ("Internal button");
    // The button holds no state of its own; the value to flip is read from the parameter at each
    // click.
    resetButton.setClickingTogglesState (false);
    resetButton.onClick = [this]
    {
        // Every change resets the session timer, so each click flips the value.
        params.setNaParam (this, DwisNa::clockStopperReset, ! static_cast<bool> (params.getNaValue (DwisNa::clockStopperReset)));
    };
    addAndMakeVisible (resetButton);

    // Added without being made visible, unlike the other children.
    addChildComponent (panel);
    setAlwaysOnTop (true);
    panel.setAlwaysOnTop (true);

    params.addNaListener (this, DwisNa::clockStopperStart, false);

    // Opaque promises JUCE that paint() covers the whole area, which its fillAll does; keep the
    // two together.
    setOpaque (true);
    // Setting the size calls resized(), which places the children, so it comes after they have
    // been added and set up.
    setSize (800, 480);
}

QSDW_ClockScr::~QSDW_ClockScr()
{
    // Pairs with the registration in the constructor, so that no change can reach a destroyed
    // screen.
    params.removeNaListener (this, DwisNa::clockStopperStart);
}

void QSDW_ClockScr::showSettingsPanel (bool show)
{
    panel.slide (show);
}

void QSDW_ClockScr::paramChanged (int id, juce::var value)
{
    if (id == DwisNa::clockStopperStart)
        showStopperState (static_cast<bool> (value));
}

void QSDW_ClockScr::showStopperState (bool running)
{
    // Without a notification the button's onClick does not run, so following the parameter does
    // not write it again.
    startStopButton.setToggleState (running, juce::dontSendNotification);
    startStopButton.setName (running ? stopCaption : startCaption);
}

void QSDW_ClockScr::paint (juce::Graphics& g)
{
    g.fillAll (ScreenPalette::background);
}

void QSDW_ClockScr::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Each resize puts the panel back to its hidden bounds, even if it was open.
    panel.setBounds (QSDW_ScreenSettingsPanel::hiddenBounds (w, h));
    clockComponent.setBounds (20, 90, 760, 370);
    // The two buttons stand evenly about the middle: at width 800 this one spans 258 to 383 and
    // the reset button 417 to 542, leaving 17 pixels on either side of 400.
    startStopButton.setBounds (w / 2 - 142, 17, 125, 64);
    resetButton.setBounds (w / 2 + 17, 17, 125, 64);
    repaint();
}

//==============================================================================
QSDW_ClockScr::Clock_SettingsPanel::Clock_SettingsPanel (QSDW_ClockScr& screen, const QSDW_MeterContext& context)
    : QSDW_ScreenSettingsPanel (screen, context.params, "Clock & Timer", screen.panelAnimator),
      openPicker (context.openColourPicker),
      clockColourSwatch (context.params, clockScrColourId),
      alarmColourSwatch (context.params, clockScrAlarmColourId)
{
    setContentGapBelowRows (20);

    // The alarm lead moves in the steps its parameter takes.
    alarmPicker.setMinuteStep (juce::jmax (1, juce::roundToInt (Dwis_ParamsManager::getNaRange (DwisNa::clockAlarmThreshold).interval)));
    durationPicker.onChange = [this] (int minutes) { writeNa (DwisNa::clockDurationOfSession, minutes); };
    alarmPicker.onChange = [this] (int minutes) { writeNa (DwisNa::clockAlarmThreshold, minutes); };

    addRow ("Duration of the session", durationPicker, 100);
    addRow ("Alarm before session end", alarmPicker, 100);
    formatSwitch = &addSwitchRow ("Clock format", { "12h", "24h" }, clockScrTimeFormatId);
    addRow ("Clock colour", clockColourSwatch, 50);
    addRow ("Alarm colour", alarmColourSwatch, 50);

    // The lambda copies the pointer, not the loop variable, and the swatches are members of this
    // panel, so it stays valid as long as they do.
    for (auto* swatch : { &clockColourSwatch, &alarmColourSwatch })
        swatch->onClick = [this, swatch] { openColourPicker (*swatch); };

    // The time format is not in this list because its switch row was given the parameter id
    // directly.
    for (const auto id : { clockScrColourId, clockScrAlarmColourId, DwisNa::clockDurationOfSession, DwisNa::clockAlarmThreshold })
        listenTo (id);
}

void QSDW_ClockScr::Clock_SettingsPanel::openColourPicker (ColourSwatchButton& swatch)
{
    // The swatch goes along as the listener, so that picks arrive in its changeListenerCallback().
    openPicker (swatch.getChip(), swatch, swatch.getCurrentColour());
}

void QSDW_ClockScr::Clock_SettingsPanel::paramChanged (int id, juce::var value)
{
    switch (id)
    {
        case clockScrColourId: clockColourSwatch.showColour (QSDW_ClockComponent::opaqueColourOf (value)); break;
        case clockScrAlarmColourId: alarmColourSwatch.showColour (QSDW_ClockComponent::opaqueColourOf (value)); break;
        case DwisNa::clockDurationOfSession: durationPicker.setMinuteOfDay (juce::QsParamsManager::naValueAsInt (value), false); break;
        case DwisNa::clockAlarmThreshold: alarmPicker.setMinuteOfDay (juce::QsParamsManager::naValueAsInt (value), false); break;
        default: break;
    }
}

void QSDW_ClockScr::Clock_SettingsPanel::resized()
{
    // The base class lays out the rows first, because the loop below keeps the y it gave each
    // swatch and replaces only x and size.
    QSDW_ScreenSettingsPanel::resized();

    // The colour chips stand 10 pixels left of the grid's right edge.
    for (auto* swatch : { &clockColourSwatch, &alarmColourSwatch })
        swatch->setBounds (getWidth() - 250, swatch->getY(), 50, 40);
}

//==============================================================================
QSDW_ClockScr::Clock_SettingsPanel::ColourSwatchButton::ColourSwatchButton (juce::QsParamsManager& paramsToUse, int id)
    : naId (id), params (paramsToUse)
{
    chip.useGradient = true;
    // The member is looked up at the press, not copied here, so the panel can assign onClick after
    // construction; until then the empty default runs.
    chip.onClick = [this] { onClick(); };
    addAndMakeVisible (chip);
}

void QSDW_ClockScr::Clock_SettingsPanel::ColourSwatchButton::showColour (juce::Colour colour)
{
    // Stored colours carry no alpha and would be transparent, so it is forced to full: 0x00FF8000
    // becomes 0xFFFF8000.
    currentColour = colour.getARGB() | 0xFF000000u;
    chip.colour = currentColour;
    chip.updateGradient();
    chip.repaint();
}

void QSDW_ClockScr::Clock_SettingsPanel::ColourSwatchButton::resized()
{
    chip.setBounds (getLocalBounds());
    chip.updateGradient();
}

void QSDW_ClockScr::Clock_SettingsPanel::ColourSwatchButton::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* picker = dynamic_cast<DwisColourPicker*> (source);

    // The callback takes any broadcaster; one that is not a colour picker gives null and is
    // ignored.
    if (picker == nullptr)
        return;

    // Written on every pick, a repeat too; the parameter keeps the colour without alpha.
    const auto rgb = picker->getCurrentColour() & 0x00FFFFFFu;
    showColour (juce::Colour (rgb));
    params.setNaParam (nullptr, naId, static_cast<int> (rgb));
}
