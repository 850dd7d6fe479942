/*
 * Draws a gear on a rounded plate from two paths. `resized()` rebuilds both, and `paintButton()`
 * only fills them, so painting depends on a layout having run.
 */
#include "Dialwise/screens/QSDW_SettingsButton.h"

QSDW_SettingsButton::QSDW_SettingsButton() : juce::Qs_ComponentWithHint<juce::Button> (juce::String())
{
    setOpaque (false);
}

void QSDW_SettingsButton::resized()
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    unit = h / 40.0f;
    const auto g = h - 14.0f * unit; // the gear's size: 0.65 of the height

    gearPath.clear();
    backgroundPath.clear();

    // Both paths are already empty here, so a button without area paints nothing.
    if (w <= 0.0f || h <= 0.0f)
        return;

    const juce::Point<float> centre (w / 2.0f, h / 2.0f);
    juce::Path star;
    star.addStar (centre, 8, g / 3.0f, g / 1.75f, 0.4398f);
    gearPath = star.createPathWithRoundedCorners (g / 3.0f);
    gearPath.addEllipse (juce::Rectangle<float> (g / 2.0f, g / 2.0f).withCentre (centre));
    // The ellipse's radius, g / 4, is inside the star's inner radius, g / 3, so even-odd filling
    // cuts it out as the hole.
    gearPath.setUsingNonZeroWinding (false);

    backgroundPath.addRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 6.0f);
}

void QSDW_SettingsButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.setColour (juce::Colour (0xAA333333));
    g.fillPath (backgroundPath);
    g.setColour (juce::Colour (0xFFE6DAC6));
    g.fillPath (gearPath);

    if (down || highlighted)
    {
        g.setColour (juce::Colour (down ? 0x88000000 : 0x44000000));
        g.fillPath (backgroundPath);
    }
}
