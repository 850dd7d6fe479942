/*
 * Lays out and draws one loudness readout, with its texts and colours kept as plain state that
 * painting reads. The constructor sets the normal colours and starting fonts, and the resize step
 * computes the bevel, the fonts and all five text areas, so painting does no layout of its own.
 * Highlighting changes only colours, and the new ones appear at the next repaint.
 */
#include "Dialwise/widgets/QSDW_LufsBasicComponent.h"

#include "Dialwise/widgets/QSDW_LufsPalette.h"

namespace
{
// How far a text may be narrowed to fit its area before it is cut.
constexpr float lufsReadoutMinimumTextScale = 0.8f;
} // namespace

QSDW_LufsBasicComponent::QSDW_LufsBasicComponent (const juce::String& componentName)
    : juce::Component (componentName), valueColour (QSDW_LufsPalette::loudness)
{
    smallTextColours.fill (ScreenPalette::midGrey);
    bevel.cornerFactor = 12.0f;
    bevel.innerCornerFactor = 11.0f;
    valueFont = typefaces.getFont (juce::QsTypefaceResolver::Face::regular, valueFontHeight);
    smallFont = typefaces.getFont (juce::QsTypefaceResolver::Face::regular, smallFontHeight);
    // Being opaque obliges paint to cover every pixel, which its opening fill does even outside
    // the bevel's rounded corners.
    setOpaque (true);
}

void QSDW_LufsBasicComponent::setHighlighted (bool on)
{
    if (on == highlighted)
        return;

    highlighted = on;
    valueColour = on ? QSDW_LufsPalette::warning : QSDW_LufsPalette::loudness;
    smallTextColours.fill (on ? QSDW_LufsPalette::warning : ScreenPalette::midGrey);
}

void QSDW_LufsBasicComponent::mouseDown (const juce::MouseEvent& e)
{
    // Calling an empty std::function would throw, so a box without a handler ignores the press.
    if (onClick)
        onClick (e);
}

void QSDW_LufsBasicComponent::enablementChanged()
{
    setAlpha (isEnabled() ? 1.0f : 0.25f);
}

void QSDW_LufsBasicComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    bevel.buildBevelShapes (static_cast<float> (w), static_cast<float> (h), 1.0f);

    valueFontHeight = 55.0f;
    smallFontHeight = 20.0f;
    valueFont = typefaces.getFont (juce::QsTypefaceResolver::Face::regular, valueFontHeight);
    smallFont = typefaces.getFont (juce::QsTypefaceResolver::Face::regular, smallFontHeight);

    // Each corner text takes a little less than half the width.
    const auto c = w / 2 - 30;
    // The value's 65-pixel band is centred vertically: at a height of 165 it starts at y 50. For a
    // width of 260 each corner is 100 wide, spanning 15 to 115 and 145 to 245.
    valueArea = { 10, juce::roundToInt ((h - 65) / 2.0), w - 20, 65 };
    topLeftArea = { 15, 10, c, 50 };
    bottomLeftArea = { 15, h - 60, c, 50 };
    captionArea = { w - c - 15, 10, c, 50 };
    unitArea = { w - c - 15, h - 60, c, 50 };
}

void QSDW_LufsBasicComponent::paint (juce::Graphics& g)
{
    g.fillAll (ScreenPalette::background);
    g.setGradientFill (bevel.edgeGradient);
    g.fillPath (bevel.edgePath);
    g.setColour (juce::Colours::black);
    g.fillPath (bevel.facePath);

    g.setFont (smallFont);
    // Entries here, the placements and the smallTextColours share one index order: upper left,
    // lower left, caption, unit.
    const std::array<std::pair<const juce::String*, juce::Rectangle<int>>, 4> corners {
        { { &topLeftText, topLeftArea }, { &bottomLeftText, bottomLeftArea }, { &captionText, captionArea }, { &unitText, unitArea } }
    };
    const std::array<juce::Justification, 4> placements { juce::Justification::topLeft, juce::Justification::bottomLeft,
                                                          juce::Justification::topRight, juce::Justification::bottomRight };

    // One line each; a text a little too wide is narrowed, a longer one cut with an ellipsis.
    for (size_t i = 0; i < corners.size(); ++i)
    {
        g.setColour (smallTextColours[i]);
        g.drawFittedText (*corners[i].first, corners[i].second, placements[i], 1, lufsReadoutMinimumTextScale);
    }

    // Drawn last, so the value lies over the corner texts wherever a low box makes their areas
    // overlap.
    g.setFont (valueFont);
    g.setColour (valueColour);
    g.drawFittedText (valueText, valueArea, juce::Justification::centred, 1, lufsReadoutMinimumTextScale);
}
