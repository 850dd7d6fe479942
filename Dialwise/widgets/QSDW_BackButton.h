#pragma once

#include "shared/kit/Qs_ComponentWithHint.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The back arrow of the gear panels: a cream arrow head pointing left whose tail turns back like a
    U-turn, built for the button's height (its unit is height / 40). It looks the same in every
    state; the owner sets `onClick`. Not opaque. Message thread only. */
class QSDW_BackButton : public juce::Qs_ComponentWithHint<juce::Button>
{
public:
    QSDW_BackButton();

    float getUnit() const noexcept { return unit; }
    const juce::Path& getArrowPath() const noexcept { return arrowPath; }

    void resized() override;
    void paintButton (juce::Graphics&, bool over, bool down) override;

private:
    float unit = 1.0f;
    juce::Path arrowPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_BackButton)
};
