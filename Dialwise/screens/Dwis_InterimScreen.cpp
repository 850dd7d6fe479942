/*
 * Fills an 800 by 480 screen with a type's state name. The constructor hands the type to the base
 * class, and paint turns it back into a name through getStateName.
 */
#include "Dialwise/screens/Dwis_InterimScreen.h"

#include "Dialwise/screens/ScreenPalette.h"

#include <array>

Dwis_InterimScreen::Dwis_InterimScreen (int type) : Dwis_ScreenInterface (type)
{
    setOpaque (true);
    setSize (800, 480);
}

juce::String Dwis_InterimScreen::getStateName (int type)
{
    // The position in the table is the type number, so the order matters: 3 gives "sv_kmtr", 14
    // gives "sv_vuQ".
    static constexpr std::array<const char*, 18> names { "sv_intro", "sv_clock", "sv_metro", "sv_kmtr", "sv_levels",
                                                         "sv_lufsS", "sv_lufsL", "sv_lufsA", "sv_lufsB", "sv_rta",
                                                         "sv_corrS", "sv_corrM", "sv_corrL", "sv_vuS", "sv_vuQ",
                                                         "sv_dorr", "sv_msg", "sv_service" };

    // Checked before the cast, since a negative type would become a huge index.
    if (type < 0 || type >= static_cast<int> (names.size()))
        return {};

    return names[static_cast<std::size_t> (type)];
}

void Dwis_InterimScreen::paint (juce::Graphics& g)
{
    g.fillAll (ScreenPalette::background);
    g.setColour (ScreenPalette::cream);
    g.setFont (juce::Font (40.0f));
    g.drawFittedText (getStateName (screenType), getLocalBounds(), juce::Justification::centred, 1);
}
