#pragma once

#include "shared/kit/QsLookAndFeel.h"

namespace juce
{

/** The look-and-feel of the main menu bar's popup menus: a dark gradient background with a thin dark
    frame, items in one fixed grey-blue text colour with a gradient highlight, and Lato for every
    text. The owner (the menu bar) keeps it alive while its menus are open. Message thread. */
class PopupMenu_LAF : public QsLookAndFeel
{
public:
    /** The fixed colour of item texts, ticks, arrows and section headers. */
    static constexpr uint32 itemColour = 0xFFB2B5BE;

    explicit PopupMenu_LAF (ColourScheme scheme = getPopupMenuColourScheme());

    void drawPopupMenuBackground (Graphics& g, int width, int height) override;

    /** textColour is not used: items always draw in `itemColour`. */
    void drawPopupMenuItem (Graphics& g, const Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const String& text,
                            const String& shortcutKeyText, const Drawable* icon,
                            const Colour* textColour) override;

    void drawPopupMenuSectionHeader (Graphics& g, const Rectangle<int>& area, const String& sectionName) override;

    /** Lato Regular 17, so that items are measured in the face they are drawn in. */
    Font getPopupMenuFont() override;

    /** The rectangle a separator line fills inside an item's area; empty when nothing is drawn. */
    static Rectangle<int> getSeparatorLine (Rectangle<int> area);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupMenu_LAF)
};

} // namespace juce
