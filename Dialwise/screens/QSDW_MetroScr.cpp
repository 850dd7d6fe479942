/*
 * Shows the metronome screen: a centred caption, two clock indicators, an eye and a gear button,
 * and a settings panel over the whole area. The visibility of the buttons goes round through the
 * parameters: the eye writes NA 438, the listener hears it and showControls reads it back, so a
 * change made elsewhere has the same effect. The gear opens the panel directly, and the panel's
 * back button closes it.
 */
#include "Dialwise/screens/QSDW_MetroScr.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/screens/HardwareClockTip.h"
#include "Dialwise/widgets/ScreenPalette.h"
#include "shared/kit/QsTypefaceResolver.h"

namespace
{
constexpr int metroScrShowControlsId = 438; // "SHOW METER CONTROLS"
constexpr int metroScrAlwaysShowId = 441;   // "ALWAYS SHOW WIDGET"
} // namespace

// Sides below 0 become 0 and those above 1 become 1, so -1 gives 0 here, where
// QSDW_MeterScreen::sideOf gives 1.
QSDW_MetroScr::QSDW_MetroScr (const QSDW_MeterContext& context, int sideToUse)
    : Dwis_ScreenInterface (2),
      QSDW_WidgetBaseDropTargetComponent (context.processor, context.animator),
      side (juce::jlimit (0, 1, sideToUse)),
      panel (*this)
{
    eyeButton.onClick = [this] { paramsManager.setNaParam (nullptr, metroScrShowControlsId, false); };
    addAndMakeVisible (eyeButton);

    // Indicators only: where the metronome's clock comes from, which the editor cannot change.
    externalButton.setName ("EXTERNAL");
    externalButton.setToggleable (true);
    externalButton.setToggleState (false, juce::dontSendNotification);
    externalButton.setEnabled (false);
    externalButton.setTooltip (hardwareClockTip);
    addAndMakeVisible (externalButton);

    internalButton.setName ("INTERNAL");
    internalButton.setComponentID ("Internal button");
    internalButton.setToggleable (true);
    internalButton.setToggleState (true, juce::dontSendNotification);
    // Unlike EXTERNAL this button stays enabled, so a click must not flip its lit state.
    internalButton.setClickingTogglesState (false);
    addAndMakeVisible (internalButton);

    gearButton.onClick = [this]
    {
        if (! isInputBlocked())
            panel.openOverScreen();
    };
    addAndMakeVisible (gearButton);

    addChildComponent (panel);
    setAlwaysOnTop (true);
    panel.setAlwaysOnTop (true);

    // Mouse events over a child go to that child, so the drop target hears the pointer there only
    // as its listener.
    for (auto* child : { static_cast<juce::Component*> (&externalButton), static_cast<juce::Component*> (&internalButton),
                         static_cast<juce::Component*> (&gearButton) })
        child->addMouseListener (this, true);

    // Comes after the buttons are added: registering calls back at once, and a later
    // addAndMakeVisible would show a button again that showControls had hidden.
    for (const auto id : { metroScrAlwaysShowId, metroScrShowControlsId })
        paramsManager.addNaListener (this, id, false);

    setOpaque (true);
    setSize (800, 480);
}

QSDW_MetroScr::~QSDW_MetroScr()
{
    for (const auto id : { metroScrShowControlsId, metroScrAlwaysShowId })
        paramsManager.removeNaListener (this, id);
}

void QSDW_MetroScr::onParameterChanged (int id, juce::var)
{
    // NA 441 only asks for another look at NA 438.
    if (id == metroScrShowControlsId || id == metroScrAlwaysShowId)
        showControls();
}

void QSDW_MetroScr::showControls()
{
    // Read from the store, since a call for NA 441 carries that parameter's value, not this one.
    const auto shown = static_cast<bool> (paramsManager.getNaValue (metroScrShowControlsId));

    for (auto* control : { static_cast<juce::Component*> (&gearButton), static_cast<juce::Component*> (&externalButton),
                           static_cast<juce::Component*> (&internalButton), static_cast<juce::Component*> (&eyeButton) })
        control->setVisible (shown);
}

void QSDW_MetroScr::paint (juce::Graphics& g)
{
    g.fillAll (ScreenPalette::background);
    g.setColour (juce::Colours::white);
    g.setFont (juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, 25.0f));
    g.drawFittedText (caption, getLocalBounds(), juce::Justification::centred, 1);
}

void QSDW_MetroScr::layoutWidget()
{
    // At 800 x 480 the gear starts at 719 and INTERNAL at 686; both end at 783, 17 pixels from the
    // right edge, which matches the eye's margin on the left.
    const auto w = getWidth(), h = getHeight();
    eyeButton.setBounds (17, 400, 64, 64);
    gearButton.setBounds (w - 81, 400, 64, 64);
    internalButton.setBounds (w - 114, 17, 97, 64);
    externalButton.setBounds (w - 114, 85, 97, 64);
    panel.setBounds (0, 0, w, h);
    repaint();
}

//==============================================================================
QSDW_MetroScr::Metro_SettingsPanel::Metro_SettingsPanel (QSDW_MetroScr& screen)
    : QSDW_SettingsPanelFrame ("Metro Settings", screen)
{
    setFillsWholePanel (true);
    setOpaque (false);

    testSwitch.optionTexts = { "A", "B" };
    addAndMakeVisible (testSwitch);

    backButton.onClick = [this] { close(); };
    addAndMakeVisible (backButton);
}

void QSDW_MetroScr::Metro_SettingsPanel::resized()
{
    QSDW_SettingsPanelFrame::resized();

    const auto w = getWidth(), h = getHeight();
    backButton.setBounds (120, 10, 40, 40);

    // The frame starts 10 pixels right of the back button; the switch sits 10 inside its right edge.
    setFrameArea ({ 170.0f, 10.0f, static_cast<float> (w - 340), static_cast<float> (h - 20) });
    setTitleArea ({ 180.0f, 20.0f, static_cast<float> (w - 360), 40.0f });
    testSwitch.setBounds (w - 180 - 100, 70, 100, 40);

    // Runs again on each change of size, so without the clearing the labels would pile up. The
    // switch is placed first because the label takes its y.
    clearRowLabels();
    addRowLabel ("Metro test switch", 180, testSwitch.getY(), w / 2);
}
