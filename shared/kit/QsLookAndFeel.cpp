/*
 * Layers the kit's colours, typefaces and resizer bars over the V4 look-and-feel. The resizer bar
 * is built as a path first and filled afterwards, so its geometry depends on size and orientation
 * alone, while the mouse state picks just the colour.
 */
#include "shared/kit/QsLookAndFeel.h"

namespace juce
{

QsLookAndFeel::QsLookAndFeel (ColourScheme scheme)
    : LookAndFeel_V4 (scheme)
{
    // These come after the base constructor, which fills the colour ids from the scheme. Applying
    // another scheme later resets the ids and loses these values.
    setColour (PopupMenu::backgroundColourId, Colour (0xFF36383D));
    setColour (PopupMenu::highlightedBackgroundColourId, Colour (0xFF252629));
    setColour (TextButton::buttonColourId, Colour (0xFF252629));
}

QsLookAndFeel::~QsLookAndFeel() = default;

LookAndFeel_V4::ColourScheme QsLookAndFeel::getMainEditorColourScheme()
{
    auto scheme = getDarkColourScheme();
    scheme.setUIColour (ColourScheme::defaultText, Colour (0xFFEEEEDD));
    scheme.setUIColour (ColourScheme::highlightedText, Colour (0xFFFFFFEE));
    return scheme;
}

LookAndFeel_V4::ColourScheme QsLookAndFeel::getPopupMenuColourScheme()
{
    return getDarkColourScheme();
}

Typeface::Ptr QsLookAndFeel::getTypefaceForFont (const Font& font)
{
    return typefaces.getTypefaceForStyleFlags (font.getStyleFlags());
}

Path QsLookAndFeel::createResizerBarPath (int width, int height, bool isVerticalBar)
{
    Path path;

    if (width < 2 || height < 2)
        return path;

    // The lines run along the bar; `length` is the bar's long side in either orientation.
    const auto length = static_cast<float> (isVerticalBar ? height : width);
    const auto across = static_cast<float> (isVerticalBar ? width : height);
    const auto longEnough = length > 30.0f;

    // The lines stop short of the ends of a long bar: at length 100 the edge lines run from 30 to
    // 70 and the centre line from 20 to 80. Up to length 30 they use the full length.
    const auto edgeStart = longEnough ? 30.0f : 0.0f;
    const auto edgeLength = longEnough ? length - 60.0f : length;
    const auto centreStart = longEnough ? 20.0f : 0.0f;
    const auto centreLength = longEnough ? length - 40.0f : length;

    // Takes positions across and along the bar and swaps the axes for a horizontal one, so the
    // three calls below serve both orientations.
    const auto addLine = [&] (float acrossPos, float thickness, float start, float extent, float corner)
    {
        if (isVerticalBar)
            path.addRoundedRectangle (acrossPos, start, thickness, extent, corner);
        else
            path.addRoundedRectangle (start, acrossPos, extent, thickness, corner);
    };

    addLine (0.0f, 0.4f, edgeStart, edgeLength, 0.2f);
    // Centred across the bar: with a width of 8 it covers 3.5 to 4.5.
    addLine ((across - 1.0f) / 2.0f, 1.0f, centreStart, centreLength, 0.5f);
    addLine (across - 0.4f, 0.4f, edgeStart, edgeLength, 0.2f);
    return path;
}

void QsLookAndFeel::drawStretchableLayoutResizerBar (Graphics& g, int width, int height, bool isVerticalBar,
                                                     bool isMouseOver, bool isMouseDragging)
{
    const auto path = createResizerBarPath (width, height, isVerticalBar);

    if (path.isEmpty())
        return;

    const auto& scheme = getCurrentColourScheme();
    Colour colour;

    // Dragging is tested first because the mouse is usually over the bar then too. The alphas are
    // about 75%, 50% and 25%.
    if (isMouseDragging)
        colour = scheme.getUIColour (ColourScheme::highlightedText).withAlpha (static_cast<uint8> (0xBF));
    else if (isMouseOver)
        colour = scheme.getUIColour (ColourScheme::defaultText).withAlpha (static_cast<uint8> (0x80));
    else
        colour = scheme.getUIColour (ColourScheme::defaultText).withAlpha (static_cast<uint8> (0x40));

    g.setColour (colour);
    g.fillPath (path);
}

} // namespace juce
