/*
 * Builds the button's body, rim and caption as paths when its size or name changes, so that
 * painting only has to fill them. All three are made in resized, which setName runs again for a
 * new caption. Button states show through the body's colour and through translucent dark fills
 * laid over the finished drawing.
 */
#include "Dialwise/widgets/QSDW_ConvexButton.h"

#include "shared/kit/QsTypefaceResolver.h"
#include "shared/kit/TextOutlines.h"

QSDW_ConvexButton::QSDW_ConvexButton() : juce::Qs_ComponentWithHint<juce::Button> (juce::String())
{
    setOpaque (false);
}

void QSDW_ConvexButton::setName (const juce::String& newName)
{
    juce::Component::setName (newName);

    if (getWidth() > 0 && getHeight() > 0)
        resized();
}

void QSDW_ConvexButton::enablementChanged()
{
    setAlpha (isEnabled() ? 1.0f : 0.25f);
    juce::Button::enablementChanged();
}

void QSDW_ConvexButton::resized()
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());

    if (w <= 0.0f || h <= 0.0f)
        return;

    bodyPath.clear();
    bodyPath.addRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 6.0f);

    rimPath.clear();
    // Makes the 1.5-pixel border a fillable outline. It is centred on a body edge inset by 1 pixel
    // and so reaches 0.75 pixels outwards, staying inside the bounds.
    juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (rimPath, bodyPath, {}, 1.0f);

    const auto font = juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::bold, fontHeight);
    juce::addFittedTextToPath (captionPath, font, getName(), 2.0f, 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f),
                               juce::Justification::centred, 1, 0.0f, true);
    repaint();
}

void QSDW_ConvexButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    g.setColour (juce::Colour (isLit() ? 0xFF444444 : 0xBB111111));
    g.fillPath (bodyPath);
    g.setColour (juce::Colour (0xFF555555));
    g.fillPath (rimPath);
    g.setColour (juce::Colour (0xCCFFFFFF));
    g.fillPath (captionPath);

    // Drawn after rim and caption so that it darkens them too. Held wins over hovered, with an
    // alpha of 0x66 against 0x44.
    if (down || over)
    {
        g.setColour (juce::Colour (down ? 0x66000000 : 0x44000000));
        g.fillPath (bodyPath);
    }

    if (! isEnabled())
    {
        g.setColour (juce::Colour (0x44000000));
        g.fillPath (bodyPath);
    }
}
