/*
 * Gives a settings panel its background, title bar and row labels, and decides how it opens and
 * closes. Whether `slider` is null separates the two kinds: with one, `slide()` moves the panel;
 * without one, `openOverScreen()` and `close()` switch it at once. `mouseDown()` takes the
 * matching way out for a press outside the frame area.
 */
#include "Dialwise/screens/QSDW_SettingsPanelFrame.h"

#include "Dialwise/screens/Dwis_ScreenHolder.h"
#include "Dialwise/screens/Dwis_ScreenInterface.h"
#include "Dialwise/screens/Dwis_SideButton.h"
#include "Dialwise/widgets/ScreenPalette.h"
#include "shared/kit/QsTypefaceResolver.h"

QSDW_SettingsPanelFrame::QSDW_SettingsPanelFrame (const juce::String& titleText, Dwis_ScreenInterface& screen,
                                                  juce::QsVBlankComponentAnimator& animatorToUse)
    : owner (screen), slider (std::make_unique<QSDW_PanelSlide> (*this, animatorToUse)), title (titleText)
{
}

QSDW_SettingsPanelFrame::QSDW_SettingsPanelFrame (const juce::String& titleText, Dwis_ScreenInterface& screen)
    : owner (screen), title (titleText)
{
}

QSDW_SettingsPanelFrame::~QSDW_SettingsPanelFrame() = default;

void QSDW_SettingsPanelFrame::openOverScreen()
{
    setVisible (true);
    // `setAlwaysOnTop()` acts only on a change, so the flag is dropped and set again to bring an
    // already raised panel to the front.
    setAlwaysOnTop (false);
    setAlwaysOnTop (true);

    auto& screen = owner.getScreenComponent();
    screen.setAlwaysOnTop (false);
    screen.setAlwaysOnTop (true);
}

void QSDW_SettingsPanelFrame::close()
{
    setVisible (false);
    // The owning screen keeps the always-on-top flag that `openOverScreen()` gave it.
    setAlwaysOnTop (false);
}

void QSDW_SettingsPanelFrame::slide (bool show)
{
    // These panels are on screen from the call on, before the slide's first frame.
    if (slider != nullptr)
        slider->slide (show, true);
}

void QSDW_SettingsPanelFrame::addRowLabel (const juce::String& text, int x, int y, int width)
{
    rowLabels.add ({ text, { x, y, width, 40 } });
    repaint();
}

void QSDW_SettingsPanelFrame::clearRowLabels()
{
    rowLabels.clear();
    repaint();
}

void QSDW_SettingsPanelFrame::resized()
{
    // Used only for the title bar, whose radius becomes 5 / 2 = 2.5.
    cornerSize = 5.0f;
    backgroundPath.clear();
    backgroundPath.addRoundedRectangle (1.0f, 1.0f, static_cast<float> (getWidth() - 2), static_cast<float> (getHeight() - 2), 5.0f);
}

void QSDW_SettingsPanelFrame::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xDD111111), 0.0f, h, juce::Colour (0xDD323030), w, 0.0f, false));

    if (fillsWholePanel)
        g.fillAll();
    else
        g.fillPath (backgroundPath);

    g.setColour (juce::Colour (0xFF090909));
    g.fillRoundedRectangle (titleArea, cornerSize / 2.0f);

    g.setColour (ScreenPalette::cream);
    g.setFont (juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, 18.0f));
    g.drawFittedText (title, titleArea.toNearestInt(), juce::Justification::centred, 1);

    // The labels are drawn in the colour and font set for the title.
    for (const auto& label : rowLabels)
        g.drawFittedText (label.text, label.area, juce::Justification::centredLeft, 1);
}

void QSDW_SettingsPanelFrame::mouseDown (const juce::MouseEvent& e)
{
    // The position is converted because `frameArea` is in the panel's own coordinates.
    if (owner.isInBottomBand() || frameArea.contains (e.getEventRelativeTo (this).position))
        return;

    if (! isSliding())
    {
        close();
        return;
    }

    // The tab changes without a notification, so the slide out has to be started here; it also
    // runs when no holder is found.
    if (auto* view = findParentScreenHolder (&owner.getScreenComponent()))
        view->getSettingsTab().setToggleState (false, juce::dontSendNotification);

    slide (false);
}
