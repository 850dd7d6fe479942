#pragma once

#include "Dialwise/screens/Dwis_ScreenInterface.h"

/** The screen shown for every type whose own screen class is not built yet: the screen palette's
    background with the type's state name ("sv_kmtr", ...) in the middle.

    Message thread only. */
class Dwis_InterimScreen final : public juce::Component,
                                 public Dwis_ScreenInterface
{
public:
    /** type: the screen type (0..17). */
    explicit Dwis_InterimScreen (int type);

    juce::Component& getScreenComponent() override { return *this; }

    /** The state name of a screen type ("sv_intro" .. "sv_service"); empty outside 0..17. */
    static juce::String getStateName (int type);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_InterimScreen)
};
