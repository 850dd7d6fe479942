#pragma once

#include "shared/kit/DwisColourPicker.h"

#include <cstdint>

/** A colour chip together with the picker listener of its owner: the owner derives from it, takes
    the picked colour in `changeListenerCallback` and keeps the colour it last applied. A click on the
    chip does nothing until the owner sets its callback. Message thread only. */
struct ColourSwatchWithListener : public DwisColourPicker::Listener
{
    DwisColourPicker::ColourSwatchButton swatch;

    /** ARGB: the colour the chip shows. */
    std::uint32_t lastColour = 0xFFE3A018;
};
