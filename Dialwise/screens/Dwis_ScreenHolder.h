#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Dwis_SideButton;

/** What the screen view offers the screens and settings panels it holds: its settings tab, which a
    panel that closes itself or replaces its screen releases and hides. A screen finds it among its
    component's parents (`findParentScreenHolder`). Message thread only. */
class Dwis_ScreenHolder
{
public:
    virtual ~Dwis_ScreenHolder() = default;

    /** The tab that opens the topmost screen's settings panel. */
    virtual Dwis_SideButton& getSettingsTab() noexcept = 0;

    /** Slides the settings tab out of sight at once. */
    virtual void hideSettingsTab() = 0;
};

/** The screen holder that holds a component (searched from its parent upwards); none when it lies in
    no holder. */
inline Dwis_ScreenHolder* findParentScreenHolder (juce::Component* component)
{
    return component != nullptr ? component->findParentComponentOfClass<Dwis_ScreenHolder>() : nullptr;
}
