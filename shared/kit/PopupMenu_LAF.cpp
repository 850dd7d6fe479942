/*
 * Paints a popup menu's background, items and section headers. An item is laid out by cutting
 * strips off one shrinking rectangle: a column for the icon or tick on the left, then the submenu
 * arrow and a small gap on the right, with the text and shortcut in what remains. The order of
 * those cuts therefore fixes the layout. Font faces come from the resolver held by the base class.
 */
#include "shared/kit/PopupMenu_LAF.h"

namespace juce
{

namespace
{
constexpr float itemFontHeight = 17.0f;
constexpr float sectionHeaderFontHeight = 15.0f;
} // namespace

PopupMenu_LAF::PopupMenu_LAF (ColourScheme scheme)
    : QsLookAndFeel (scheme)
{
}

Font PopupMenu_LAF::getPopupMenuFont()
{
    return typefaces.getFont (QsTypefaceResolver::Face::regular, itemFontHeight);
}

void PopupMenu_LAF::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    g.setGradientFill (ColourGradient::vertical (Colour (0xFF373737), 0.0f, Colour (0xFF282828),
                                                 static_cast<float> (height)));
    g.fillAll();

    g.setColour (Colour (0x99000000));
    g.drawRect (0, 0, width, height, 1);
}

Rectangle<int> PopupMenu_LAF::getSeparatorLine (Rectangle<int> area)
{
    // For an area 100 wide and 9 high, d is 4 and the line is 90 wide and 1 high, starting 5 in
    // from the left. An area 10 or less wide gives an empty rectangle.
    const auto h = jmax (0, area.getHeight());
    const auto d = jmin (h, roundToInt (static_cast<float> (h) * 0.5f - 0.5f));
    return { area.getX() + 5, area.getY() + d, jmax (0, area.getWidth() - 10), jmin (1, h - d) };
}

void PopupMenu_LAF::drawPopupMenuItem (Graphics& g, const Rectangle<int>& area, bool isSeparator, bool isActive,
                                       bool isHighlighted, bool isTicked, bool hasSubMenu, const String& text,
                                       const String& shortcutKeyText, const Drawable* icon, const Colour*)
{
    const Colour baseColour (itemColour);

    if (isSeparator)
    {
        const auto line = getSeparatorLine (area);

        if (! line.isEmpty())
        {
            g.setColour (baseColour.withAlpha (static_cast<uint8> (0x4C)));
            g.fillRect (line);
        }

        return;
    }

    auto r = area.reduced (1);
    r.setSize (jmax (0, r.getWidth()), jmax (0, r.getHeight()));

    if (isHighlighted && isActive)
    {
        ColourGradient highlight (Colour (0xFF414141), 0.0f, 0.0f,
                                  Colour (0xFF1E1E1E), 0.0f, static_cast<float> (r.getHeight()), false);
        highlight.addColour (0.5, Colour (0xFF282828));
        g.setGradientFill (highlight);
        g.fillRect (r);
        // The gradient is still the current fill here; without this line the text, tick and arrow
        // would be painted with it.
        g.setColour (baseColour);
    }
    else
    {
        g.setColour (baseColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side inset shrinks with narrow items: 3 at a width of 60, and 5 from a width of 100
    // upwards.
    r.reduce (jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Caps the font so that it fits the row: an item 22 high leaves 20 here, which lowers the font
    // from 17 to about 15.4.
    const auto maxFontHeight = static_cast<float> (r.getHeight()) / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The column is cut off even without an icon or tick, so that the texts of plain and ticked
    // items start at the same x.
    const auto iconArea = r.removeFromLeft (roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, RectanglePlacement::centred | RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        // Measured from a fresh font rather than the capped one, so the arrow keeps its size in
        // low rows.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = static_cast<float> (r.removeFromRight (static_cast<int> (arrowH)).getX());
        const auto halfH = static_cast<float> (r.getCentreY());

        Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (arrow, PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, Justification::centredRight, true);
    }
}

void PopupMenu_LAF::drawPopupMenuSectionHeader (Graphics& g, const Rectangle<int>& area, const String& sectionName)
{
    g.setFont (typefaces.getFont (QsTypefaceResolver::Face::regular, sectionHeaderFontHeight));
    g.setColour (Colour (itemColour));
    // The box is inset by 12 on the left and 4 on the right. In a header 20 high it is 16 high, so
    // the bottom-aligned text keeps 4 free below it.
    g.drawFittedText (sectionName,
                      area.getX() + 12, area.getY(), area.getWidth() - 16,
                      static_cast<int> (static_cast<float> (area.getHeight()) * 0.8f),
                      Justification::bottomLeft, 1);
}

} // namespace juce
