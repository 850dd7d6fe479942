#pragma once

#include "shared/kit/Qs_ComponentWithHint.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An eye: an almond outline with a round pupil in cream, built for the button's height (its unit
    is height / 40), the same in every state. The owner sets `onClick`. Message thread only. */
class QSDW_EyeButton : public juce::Qs_ComponentWithHint<juce::Button>
{
public:
    QSDW_EyeButton();

    float getUnit() const noexcept { return unit; }
    const juce::Path& getEyePath() const noexcept { return eyePath; }
    const juce::Path& getPupilPath() const noexcept { return pupilPath; }

    void resized() override;
    void paintButton (juce::Graphics&, bool over, bool down) override;

protected:
    float unit = 1.0f;
    juce::Path pupilPath, eyePath;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_EyeButton)
};
