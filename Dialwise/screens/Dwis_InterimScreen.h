#pragma once

#include "Dialwise/screens/Dwis_ScreenInterface.h"

/** The screen shown for every type whose own screen class is not built yet: the screen palette's
    background with the type's state name ("sv_kmtr", ...) in the middle. For the VU screens it
    also keeps the VU style and the shown variant (0..3 one enlarged meter, 4 all four), and stands
    in for the four VU cells: cell i sits in quarter i of the screen, and an enlarged cell fills it.

    Message thread only. */
class Dwis_InterimScreen final : public juce::Component,
                                 public Dwis_ScreenInterface
{
public:
    /** type: the screen type (0..17); vuStyle and vuVariant matter for the VU types only. */
    explicit Dwis_InterimScreen (int type, int vuStyle = 0, int vuVariant = 4);

    juce::Component& getScreenComponent() override { return *this; }

    /** The state name of a screen type ("sv_intro" .. "sv_service"); empty outside 0..17. */
    static juce::String getStateName (int type);

    int getVuStyle() const noexcept { return vuStyle; }
    int getVuVariant() const noexcept { return vuVariant; }

    /** The rectangle of VU cell `cell` (clamped to 0..3) among the four, in screen coordinates. */
    static juce::Rectangle<int> getQuadSlotBounds (int cell) noexcept;

    /** The rectangle of an enlarged VU cell: the whole screen. */
    static juce::Rectangle<int> getFullCellBounds() noexcept { return { 0, 0, 800, 480 }; }

    void paint (juce::Graphics& g) override;

private:
    const int vuStyle;
    const int vuVariant;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_InterimScreen)
};
