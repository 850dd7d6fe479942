#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace juce
{

/** The kit's seven colours (ARGB) that menu bars and menu-bar buttons take from the look-and-feel.
    The default values are also the fallback of components whose look-and-feel is not the kit's.
    A plain value. */
struct QsColourScheme
{
    enum Index
    {
        menuBarBackgroundTop = 0,    ///< first colour of the menu bar's background gradient
        menuBarBackgroundBottom = 1, ///< second colour of that gradient
        unused = 2,                  ///< kept for the record's layout; read by nothing
        buttonOn = 3,                ///< content of a menu-bar button whose toggle state is on
        buttonNormal = 4,            ///< normal content of menu-bar buttons (shape or text)
        buttonDisabled = 5,          ///< content of disabled menu-bar buttons
        usbActive = 6,               ///< active colour of the USB button, blinking with buttonNormal
        numColours = 7
    };

    std::array<uint32, numColours> colours { 0xFF252629, 0xFF252629, 0x00000000, 0xFFD63232,
                                             0xFFB3B6BD, 0xFF51565F, 0xFF0092FF };

    Colour operator[] (Index index) const noexcept { return Colour (colours[static_cast<size_t> (index)]); }

    bool operator== (const QsColourScheme& other) const noexcept { return colours == other.colours; }
};

} // namespace juce
