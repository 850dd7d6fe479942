#include "Dialwise/screens/Dwis_InterimScreen.h"

#include "Dialwise/screens/ScreenPalette.h"

#include <array>

Dwis_InterimScreen::Dwis_InterimScreen (int type, int style, int variant)
    : Dwis_ScreenInterface (type), vuStyle (style), vuVariant (variant)
{
    setOpaque (true);
    setSize (800, 480);
}

juce::String Dwis_InterimScreen::getStateName (int type)
{
    static constexpr std::array<const char*, 18> names { "sv_intro", "sv_clock", "sv_metro", "sv_kmtr", "sv_levels",
                                                         "sv_lufsS", "sv_lufsL", "sv_lufsA", "sv_lufsB", "sv_rta",
                                                         "sv_corrS", "sv_corrM", "sv_corrL", "sv_vuS", "sv_vuQ",
                                                         "sv_dorr", "sv_msg", "sv_service" };

    if (type < 0 || type >= static_cast<int> (names.size()))
        return {};

    return names[static_cast<std::size_t> (type)];
}

juce::Rectangle<int> Dwis_InterimScreen::getQuadSlotBounds (int cell) noexcept
{
    const auto i = juce::jlimit (0, 3, cell);
    return { (i % 2) * 400, (i / 2) * 240, 400, 240 };
}

void Dwis_InterimScreen::paint (juce::Graphics& g)
{
    g.fillAll (ScreenPalette::background);
    g.setColour (ScreenPalette::cream);
    g.setFont (juce::Font (40.0f));

    // One enlarged VU meter is what the unit calls its single VU screen.
    const auto single = screenType == 14 && vuVariant >= 0 && vuVariant <= 3;
    auto text = getStateName (single ? 13 : screenType);

    if (single)
        text << " " << juce::String (vuVariant + 1);

    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);

    // The VU stand-in shows where its four cells lie.
    if (screenType == 14 && (vuVariant < 0 || vuVariant > 3))
    {
        g.setColour (ScreenPalette::grey);

        for (int cell = 0; cell < 4; ++cell)
            g.drawRect (getQuadSlotBounds (cell).reduced (6), 1);
    }
}
