#include "Dialwise/screens/QSDW_SettingsPanelFrame.h"

#include "Dialwise/screens/Dwis_ScreenInterface.h"
#include "Dialwise/screens/Dwis_ScreenView.h"
#include "Dialwise/screens/ScreenPalette.h"
#include "shared/kit/QsTypefaceResolver.h"

QSDW_SettingsPanelFrame::QSDW_SettingsPanelFrame (const juce::String& titleText, Dwis_ScreenInterface& screen,
                                                  juce::QsVBlankComponentAnimator& animatorToUse)
    : owner (screen), animator (&animatorToUse), title (titleText)
{
    // The animator names the panel in its messages: an id of its own among all panels.
    setComponentID ("SettingsPanel-" + juce::String::toHexString (static_cast<juce::pointer_sized_int> (reinterpret_cast<std::uintptr_t> (this))));
    animator->addActionListener (this);
}

QSDW_SettingsPanelFrame::QSDW_SettingsPanelFrame (const juce::String& titleText, Dwis_ScreenInterface& screen)
    : owner (screen), animator (nullptr), title (titleText)
{
}

QSDW_SettingsPanelFrame::~QSDW_SettingsPanelFrame()
{
    if (animator != nullptr)
    {
        animator->removeActionListener (this);
        animator->cancelAnimation (this);
    }
}

void QSDW_SettingsPanelFrame::openOverScreen()
{
    setVisible (true);
    setAlwaysOnTop (false);
    setAlwaysOnTop (true);

    auto& screen = owner.getScreenComponent();
    screen.setAlwaysOnTop (false);
    screen.setAlwaysOnTop (true);
}

void QSDW_SettingsPanelFrame::close()
{
    setVisible (false);
    setAlwaysOnTop (false);
}

void QSDW_SettingsPanelFrame::slide (bool show)
{
    if (animator == nullptr)
        return;

    shown = show;
    auto duration = slideMs;

    if (animator->isAnimating (this))
    {
        duration = animator->getElapsedMs (this);
        animator->cancelAnimation (this);
    }

    const auto target = getBounds().withX (show ? 0 : -(getWidth() + 1));

    if (show)
        setVisible (true);

    if (duration > 0)
        animator->animateComponent (this, target, 1.0f, duration, false, 0.0, 0.0, 0.0f, true);
    else
        setBounds (target);

    if (! show && duration <= 0)
        setVisible (false);
}

void QSDW_SettingsPanelFrame::actionListenerCallback (const juce::String& message)
{
    if (! message.endsWith (": " + getComponentID()))
        return;

    const auto kind = juce::QsVBlankComponentAnimator::getAnimatorMessageKind (message);

    if (kind == juce::QsVBlankComponentAnimator::animStart && shown)
        setVisible (true);
    else if (kind == juce::QsVBlankComponentAnimator::animEnd && ! shown)
        setVisible (false);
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

    for (const auto& label : rowLabels)
        g.drawFittedText (label.text, label.area, juce::Justification::centredLeft, 1);
}

void QSDW_SettingsPanelFrame::mouseDown (const juce::MouseEvent& e)
{
    if (owner.isInBottomBand() || frameArea.contains (e.getEventRelativeTo (this).position))
        return;

    if (! isSliding())
    {
        close();
        return;
    }

    if (auto* view = findParentScreenView (&owner.getScreenComponent()))
        view->getSettingsTab().setToggleState (false, juce::dontSendNotification);

    slide (false);
}
