#pragma once

#include "shared/kit/QsColourScheme.h"
#include "shared/kit/QsTypefaceResolver.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

/** The editors' look-and-feel: a V4 look-and-feel with the scheme its creator gives, the kit's colour
    record, the embedded Lato faces for every font, and the kit's stretchable-layout resizer bars.
    Every drawing not overridden here is the stock V4 drawing.

    The main editor makes one and applies it to itself so that every child inherits it; components
    that use it must get another look-and-feel, or be gone, before it is destroyed. Message thread. */
class QsLookAndFeel : public LookAndFeel_V4
{
public:
    /** Sets the kit's colour ids (popup-menu background and highlight, text-button colour) on top of
        the scheme. */
    explicit QsLookAndFeel (ColourScheme scheme);
    ~QsLookAndFeel() override;

    /** The main editor's scheme: V4's dark scheme with warmer default and highlighted texts. */
    static ColourScheme getMainEditorColourScheme();

    /** The scheme of the main menu bar's popup menus: V4's dark scheme. */
    static ColourScheme getPopupMenuColourScheme();

    /** The kit's colour record; menu bars read it in place and hand it to their buttons. */
    const QsColourScheme& getKitColours() const noexcept { return kitColours; }
    QsColourScheme& getKitColours() noexcept { return kitColours; }

    /** Chooses one of the embedded Lato faces by the font's style flags only (its typeface name is
        ignored); see `QsTypefaceResolver::getTypefaceForStyleFlags`. */
    Typeface::Ptr getTypefaceForFont (const Font& font) override;

    /** Three thin rounded lines: one centre line and two fainter edge lines, brighter while the mouse
        is over the bar and brightest while it is dragged. Draws nothing below 2 x 2 pixels. */
    void drawStretchableLayoutResizerBar (Graphics& g, int width, int height, bool isVerticalBar,
                                          bool isMouseOver, bool isMouseDragging) override;

    /** The path the resizer bar fills: exposed for tests. */
    static Path createResizerBarPath (int width, int height, bool isVerticalBar);

protected:
    const QsTypefaceResolver typefaces;

private:
    QsColourScheme kitColours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsLookAndFeel)
};

} // namespace juce
