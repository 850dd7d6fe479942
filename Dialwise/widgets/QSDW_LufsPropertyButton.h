#pragma once

#include "framework/params/QsParamsManager.h"
#include "shared/kit/Qs_ComponentWithHint.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The two-line button of the loudness screen that steps the selected loudness property of one side
    (NA 371 left / 378 right) through "TIMER", "TARGET", "SHORT - MIN", "SHORT - MAX" and "dB TP LIMIT"
    and back: the caption names the property the parameter holds (any value outside 0..4 reads as
    "TIMER"), the line below says "PUSH TO CHANGE". A press writes the next property with no source,
    so every control that shows the property follows it. Message thread only. */
class QSDW_LufsPropertyButton final : public juce::Qs_ComponentWithHint<juce::Button>,
                                      public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    static constexpr int numProperties = 5;

    /** side: 0 left, anything else right. */
    QSDW_LufsPropertyButton (juce::QsParamsManager& params, int side);
    ~QSDW_LufsPropertyButton() override;

    /** The caption of a property value. */
    static juce::String captionFor (int property);

    juce::Label& getCaptionLabel() noexcept { return captionLabel; }
    juce::Label& getHintLabel() noexcept { return hintLabel; }

    void paramChanged (int id, juce::var value) override;
    void resized() override;
    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    const int propertyId;
    juce::QsParamsManager& paramsManager;
    juce::Label captionLabel, hintLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_LufsPropertyButton)
};
