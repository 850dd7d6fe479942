#pragma once

#include "shared/kit/DwisColourPicker.h"

/** The owner of the editor's one colour picker window (the editor), as the screen views see it: they
    find it among their parents when a screen's swatch wants the picker, and a view outside one opens
    none. Message thread only. */
class Dwis_ColourPickerHost
{
public:
    virtual ~Dwis_ColourPickerHost() = default;

    /** Opens the colour picker showing `colour` (ARGB). With a swatch and its owner, the picker serves
        that swatch: the owner hears of every colour chosen, the swatch shows that the picker is open. */
    virtual void openColourPicker (DwisColourPicker::ColourSwatchButton* swatch, DwisColourPicker::Listener* owner,
                                   juce::uint32 colour) = 0;
};
