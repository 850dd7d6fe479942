#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What every device screen of the editor offers the screen view that holds it: its screen type
    (0..17), two flags the view sets on it (input blocked while a transition runs; the pointer in the
    view's bottom 16-pixel band) and its settings panel, if it has one. Every screen is a component
    of 800 × 480 pixels; `getScreenComponent` gives that component.

    Message thread only. */
class Dwis_ScreenInterface
{
public:
    explicit Dwis_ScreenInterface (int screenTypeToUse) noexcept : screenType (screenTypeToUse) {}
    virtual ~Dwis_ScreenInterface() = default;

    /** Slides the screen's settings panel in (true) or out (false); the default does nothing. */
    virtual void showSettingsPanel (bool) {}

    /** The settings panel component; none by default. */
    virtual juce::Component* getSettingsPanel() { return nullptr; }

    /** Whether the screen has a settings panel; false by default. */
    virtual bool hasSettingsPanel() const { return false; }

    /** The screen's own component. */
    virtual juce::Component& getScreenComponent() = 0;

    int getScreenType() const noexcept { return screenType; }

    bool isInputBlocked() const noexcept { return inputBlocked; }
    void setInputBlocked (bool shouldBlock) noexcept { inputBlocked = shouldBlock; }

    bool isInBottomBand() const noexcept { return bottomBand; }
    void setInBottomBand (bool inBand) noexcept { bottomBand = inBand; }

protected:
    int screenType;

private:
    bool inputBlocked = false;
    bool bottomBand = false;
};
