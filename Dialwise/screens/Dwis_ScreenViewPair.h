#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Dwis_ScreenView;

/** The component that holds the screen views of both sides (the editor's main view). A screen view
    finds it among its parents: a VU meter that changes size flies on it, so that a meter of one side
    can fly across to the other, and a spanned meter's screen view asks it for the other side's view.
    Message thread only. */
class Dwis_ScreenViewPair : public juce::Component
{
public:
    /** The screen view of a side (0 left, any other value right). */
    virtual Dwis_ScreenView& getScreenView (int side) noexcept = 0;
};
