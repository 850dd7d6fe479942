#pragma once

#include "shared/kit/Qs_ComponentWithHint.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The gear button inside the screens whose settings open over the whole screen (metronome, intro,
    message and service): a cream eight-toothed gear with a round hole on a dark rounded plate, which
    darkens while the pointer is over it and more while it is held. The owner sets `onClick`. The
    button is not opaque. Message thread only. */
class QSDW_SettingsButton final : public juce::Qs_ComponentWithHint<juce::Button>
{
public:
    QSDW_SettingsButton();

    /** height / 40: the gear's unit (1.0 until the first layout). */
    float getUnit() const noexcept { return unit; }

    const juce::Path& getBackgroundPath() const noexcept { return backgroundPath; }

    /** The gear with its hole, filled with the even-odd rule. */
    const juce::Path& getGearPath() const noexcept { return gearPath; }

    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    float unit = 1.0f;
    juce::Path backgroundPath, gearPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_SettingsButton)
};
