/*
 * Builds the static screens: one large centred text, a gear button and a hidden panel covering the
 * whole screen. The concrete classes at the end only hand the shared base a type number, texts, a
 * panel look and a label position. A gear press runs through openPanel() to the panel's
 * openOverScreen(), and the back button calls close() on the panel directly.
 */
#include "Dialwise/screens/QSDW_PlaceholderScreens.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/widgets/ScreenPalette.h"
#include "shared/kit/QsTypefaceResolver.h"

QSDW_PlaceholderScreen::TestSwitchPanel::TestSwitchPanel (QSDW_PlaceholderScreen& screen, Dwis_ParamsManager& paramsToUse,
                                                          const juce::String& title, const juce::String& rowLabel, GearLook look,
                                                          int labelX)
    : QSDW_ScreenSettingsPanel (screen, paramsToUse, title, look, labelX)
{
    testSwitch.optionTexts = { "A", "B" };
    // The base class keeps only a pointer to this member switch. A width of 100 gives its two
    // positions 50 pixels each.
    addRow (rowLabel, testSwitch, 100);

    backButton.onClick = [this] { close(); };
    addAndMakeVisible (backButton);
}

void QSDW_PlaceholderScreen::TestSwitchPanel::resized()
{
    // The base lays out the title and the row; only the back button is placed here.
    QSDW_ScreenSettingsPanel::resized();

    // Left of the content area, so that it closes the panel as a press there would.
    backButton.setBounds (120, 10, 40, 40);
}

//==============================================================================
QSDW_PlaceholderScreen::QSDW_PlaceholderScreen (Dwis_ParamsManager& paramsToUse, int type, Texts texts,
                                                QSDW_ScreenSettingsPanel::GearLook look, int rowLabelX)
    : Dwis_ScreenInterface (type),
      screenText (texts.screen),
      panel (*this, paramsToUse, texts.panelTitle, texts.rowLabel, look, rowLabelX)
{
    gearButton.onClick = [this] { openPanel(); };
    addAndMakeVisible (gearButton);
    addChildComponent (panel);
    setAlwaysOnTop (true);
    panel.setAlwaysOnTop (true);
    setOpaque (true);
    // Comes after the children are added, because the size change runs resized(), which places the
    // button and the panel.
    setSize (800, 480);
}

void QSDW_PlaceholderScreen::openPanel()
{
    // The panel's input shield covers only the panel itself, so a press on the gear button needs
    // its own check.
    if (! isInputBlocked())
        panel.openOverScreen();
}

void QSDW_PlaceholderScreen::paint (juce::Graphics& g)
{
    g.fillAll (ScreenPalette::background);
    g.setColour (juce::Colours::white);
    g.setFont (juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, 45.0f));
    g.drawFittedText (screenText, getLocalBounds(), juce::Justification::centred, 1, 0.0f);
}

void QSDW_PlaceholderScreen::resized()
{
    // On an 800-pixel screen the button spans x 719 to 783, 17 pixels short of the right edge.
    gearButton.setBounds (getWidth() - 81, 400, 64, 64);
    panel.setBounds (getLocalBounds());
    repaint();
}

//==============================================================================
QSDW_IntroScr::QSDW_IntroScr (Dwis_ParamsManager& paramsToUse, int sideToUse)
    : QSDW_PlaceholderScreen (paramsToUse, 0, { "INTRO SCREEN", "Intro Settings", "Intro test switch" },
                              QSDW_ScreenSettingsPanel::GearLook::gradient, 190),
      side (juce::jlimit (0, 1, sideToUse))
{
}

// Row labels at 180 line up with the left edge of the panel's title bar.
QSDW_MsgScr::QSDW_MsgScr (Dwis_ParamsManager& paramsToUse)
    : QSDW_PlaceholderScreen (paramsToUse, 16, { "MESSAGE SCREEN", "Message Settings", "Message test switch" },
                              QSDW_ScreenSettingsPanel::GearLook::flat, 180)
{
}

QSDW_ServiceScr::QSDW_ServiceScr (Dwis_ParamsManager& paramsToUse)
    : QSDW_PlaceholderScreen (paramsToUse, 17, { "SERVICE SCREEN", "Service Settings", "Service test switch" },
                              QSDW_ScreenSettingsPanel::GearLook::flat, 180)
{
}
