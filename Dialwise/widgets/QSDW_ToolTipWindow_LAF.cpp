/*
 * Measures, places and paints tooltips. Measuring and painting lay the text out through the same
 * function, so the box fits the lines drawn in it.
 */
#include "Dialwise/widgets/QSDW_ToolTipWindow_LAF.h"

#include "Dialwise/widgets/ScreenPalette.h"

juce::TextLayout QSDW_ToolTipWindow_LAF::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::horizontallyJustified);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, juce::Font (14.0f), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, maxTextWidth);
    return layout;
}

juce::Rectangle<int> QSDW_ToolTipWindow_LAF::getTooltipBounds (const juce::String& tipText, juce::Point<int> position,
                                                               juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // The extra 20 pixels are the 10-pixel margins that drawTooltip() leaves on each side.
    const auto w = juce::roundToInt (layout.getWidth() + 20.0f);
    const auto h = juce::roundToInt (layout.getHeight() + 20.0f);

    // In an area from 0 to 1000, a tooltip 200 wide opens at 588 for a pointer at 800, and at 324
    // for a pointer at 300.
    const auto x = position.x > parentArea.getX() + parentArea.getWidth() / 2 ? position.x - w - 12 : position.x + 24;
    const auto y = position.y > parentArea.getY() + parentArea.getHeight() / 2 ? position.y - h - 6 : position.y + 6;

    // Moves the box inside the area where it would stick out, and shrinks it if it is larger than
    // the area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void QSDW_ToolTipWindow_LAF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (ScreenPalette::background.withAlpha (static_cast<juce::uint8> (0xE6)));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (juce::jmax (width, 0)), static_cast<float> (juce::jmax (height, 0)), 5.0f);

    g.setColour (ScreenPalette::cream.withAlpha (static_cast<juce::uint8> (0xBF)));
    // Inset by half a pixel, so the one-pixel line stays inside the box; the radius shrinks by the
    // same half.
    g.drawRoundedRectangle (0.5f, 0.5f, static_cast<float> (juce::jmax (width - 1, 0)), static_cast<float> (juce::jmax (height - 1, 0)), 4.5f, 1.0f);

    layoutTooltipText (text, ScreenPalette::cream)
        .draw (g, { 10.0f, 10.0f, static_cast<float> (juce::jmax (width - 20, 0)), static_cast<float> (juce::jmax (height - 20, 0)) });
}
