/*
 * Works out the geometry of the tab in resized and leaves paintButton only to fill the stored
 * paths. The tab and its chevrons are first built as if on the left edge, with x running away from
 * the edge and y along it, and are then turned onto the real edge. The name is instead laid out
 * straight in its final place, before the chevrons, because their positions are measured from its
 * bounds. Both chevron sets are kept ready, so a toggle needs a repaint but no new layout.
 */
#include "Dialwise/screens/Dwis_SideButton.h"

#include "shared/kit/QsTypefaceResolver.h"
#include "shared/kit/TextOutlines.h"

#include <cmath>

namespace
{
constexpr float sideButtonTextHeight = 22.0f;
constexpr float sideButtonCornerRadius = 12.0f;
constexpr float sideButtonChevronHeight = 14.0f;

// Returns the stroke as a closed shape, so it can be transformed with the other paths and painted
// by fillPath alone.
juce::Path sideButtonStroke (const juce::Path& path, float thickness)
{
    juce::Path stroked;
    juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (stroked, path);
    return stroked;
}
} // namespace

// The name does double duty: it is the text drawn along the tab, and the exact value "settings"
// selects the lighter body colour.
Dwis_SideButton::Dwis_SideButton (const juce::String& name, int orientationToUse)
    : juce::Qs_ComponentWithHint<juce::Button> (name),
      orientation (orientationToUse >= leftEdge && orientationToUse <= bottomEdge ? orientationToUse : leftEdge),
      bodyColour (name == "settings" ? 0xFF262726 : 0xFF131413)
{
    setClickingTogglesState (true);
    setToggleable (true);
}

void Dwis_SideButton::resized()
{
    // Cleared before the size check, so a tab shrunk to nothing paints nothing rather than its
    // last shape.
    textPath.clear();
    chevronsOff.clear();
    chevronsOn.clear();
    bodyPath.clear();
    outlinePath.clear();

    const auto w = getWidth(), h = getHeight();
    const auto s = static_cast<float> (juce::jmin (w, h));
    const auto L = static_cast<float> (juce::jmax (w, h));

    // A zero size would turn k below into zero divided by zero.
    if (s <= 0.0f)
        return;

    const auto half = s / 2.0f;
    // Where the slanted ends of the tab meet its flat side: about 7.478 for any size.
    const auto k = 12.1f * s / (std::hypot (s, half) + half);
    const auto along = orientation == leftEdge || orientation == rightEdge;

    // The name, running upwards on a vertical tab.
    const auto font = juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::bold, sideButtonTextHeight);

    if (along)
    {
        // The text box is h wide and w tall around the tab's centre, so the quarter turn below
        // fits it to the tab: at 30 by 120 it starts at (-45, 45) and measures 120 by 30.
        juce::addFittedTextToPath (textPath, font, getName(), static_cast<float> ((w - h) / 2), static_cast<float> ((h - w) / 2),
                                   static_cast<float> (h), static_cast<float> (w), juce::Justification::centred, 1, 0.0f, true);
        textPath.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi,
                                                                  static_cast<float> (w / 2), static_cast<float> (h / 2))
                                     .translated (-1.0f, 0.0f));
    }
    else
    {
        juce::addFittedTextToPath (textPath, font, getName(), 0.0f, 0.0f, static_cast<float> (w), static_cast<float> (h),
                                   juce::Justification::centred, 1, 0.0f, true);
    }

    // Chevrons, first as on a left-edge tab: a pair halfway between each slanted end and the name.
    const auto textBounds = textPath.getBounds();
    // How far along the tab the name begins; without a name, the middle takes its place.
    const auto textStart = textPath.isEmpty() ? L / 2.0f : (along ? textBounds.getY() : textBounds.getX());
    // Centres a chevron between the slant's end at k + half and the name. With s = 30, L = 200 and
    // a name starting at 70, t is (70 - 15 - 7.478 - 14) / 2 + 22.478, about 39.24.
    const auto t = (textStart - half - k - sideButtonChevronHeight) / 2.0f + k + half;
    // The shift to the far pair: 107.52 in that example, so it ends at 160.76, again 39.24 from
    // its end of the tab.
    const auto v = L - 2.0f * t - sideButtonChevronHeight;

    juce::Path polyline;
    polyline.startNewSubPath (9.0f, t);
    polyline.lineTo (15.0f, t + 7.0f);
    polyline.lineTo (9.0f, t + sideButtonChevronHeight);
    const auto chevron = sideButtonStroke (polyline, 1.5f);

    for (const auto offset : { juce::Point<float> (0.0f, 0.0f), { 4.0f, 0.0f }, { 4.0f, v }, { 0.0f, v } })
        chevronsOff.addPath (chevron, juce::AffineTransform::translation (offset));

    const auto middle = chevronsOff.getBounds().getCentreX();
    chevronsOn = chevronsOff;
    // Maps x to 2 * middle - x, which reverses the chevrons without moving the group.
    chevronsOn.applyTransform (juce::AffineTransform (-1.0f, 0.0f, 2.0f * middle, 0.0f, 1.0f, 0.0f));

    // The tab: a trapezoid standing on the left edge, its corners rounded.
    juce::Path tab;
    tab.startNewSubPath (1.0f, 0.0f);
    tab.lineTo (1.0f, k + 1.0f);
    tab.lineTo (s - 1.0f, k + 1.0f + half);
    tab.lineTo (s - 1.0f, L - 1.0f - k - half);
    tab.lineTo (1.0f, L - 1.0f - k);
    tab.lineTo (1.0f, L);
    // Stroked while the path is still open, so no line runs along the screen's edge; the body is
    // closed only afterwards.
    outlinePath = sideButtonStroke (tab.createPathWithRoundedCorners (sideButtonCornerRadius), 2.0f);
    tab.closeSubPath();
    bodyPath = tab.createPathWithRoundedCorners (sideButtonCornerRadius);

    // Then onto the tab's own edge. The chevrons of a top tab take the tab's own turn, so that they
    // stay symmetric about its middle.
    const auto fw = static_cast<float> (w), fh = static_cast<float> (h);
    juce::AffineTransform tabTurn, chevronTurn;

    switch (orientation)
    {
        case topEdge:
            // Maps (x, y) to (fw - y, x), which takes the standing side to the top.
            tabTurn = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi).translated (fw, 0.0f);
            chevronTurn = tabTurn;
            break;

        case rightEdge:
            // The mirror axis uses the integer half: a width of 31 mirrors about 15.
            tabTurn = juce::AffineTransform (-1.0f, 0.0f, static_cast<float> (2 * (w / 2)), 0.0f, 1.0f, 0.0f);
            chevronTurn = juce::AffineTransform::rotation (juce::MathConstants<float>::pi, static_cast<float> (w / 2),
                                                           static_cast<float> (h / 2));
            break;

        case bottomEdge:
            tabTurn = juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (0.0f, fh);
            // Maps (x, y) to (y, s - x), the same as tabTurn as long as the height is the shorter
            // side.
            chevronTurn = juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, half, half);
            break;

        default:
            break;
    }

    // textPath is left out because it already lies in its final place.
    chevronsOff.applyTransform (chevronTurn);
    chevronsOn.applyTransform (chevronTurn);
    bodyPath.applyTransform (tabTurn);
    outlinePath.applyTransform (tabTurn);
}

void Dwis_SideButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.setColour (bodyColour);
    g.fillPath (bodyPath);
    g.setColour (juce::Colour (0xEE505050));
    g.fillPath (outlinePath);

    g.setColour (juce::Colour (0x66FFFFFF));
    g.fillPath (textPath);
    g.fillPath (getShownChevrons());

    // A second translucent pass brightens the name but not the chevrons; pressed takes precedence
    // over highlighted.
    if (down || highlighted)
    {
        g.setColour (juce::Colour (down ? 0xAAFFFFFF : 0x44FFFFFF));
        g.fillPath (textPath);
    }
}
