#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The RESET button of the loudness screen: a green disc with a dark X, darker green while held. A
    disabled button keeps full alpha and darkens its disc under four layers of shade. What a click
    does is the owner's (onClick). Message thread only. */
class QSDW_LufsResetButton final : public juce::Button
{
public:
    QSDW_LufsResetButton();

    const juce::Path& getBodyPath() const noexcept { return bodyPath; }
    const juce::Path& getOutlinePath() const noexcept { return outlinePath; }
    const juce::Path& getCrossPath() const noexcept { return crossPath; }

    void resized() override;
    void paintButton (juce::Graphics&, bool over, bool down) override;

private:
    juce::Path bodyPath, outlinePath, crossPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_LufsResetButton)
};
