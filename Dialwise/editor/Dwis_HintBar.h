#pragma once

#include "shared/kit/qs_hint_bar.h"

class Dwis_ParamsManager;

/** The hint bar at the bottom of the main editor. Controls put the id of the parameter under the
    mouse into NA 12 "AUTOMATABLE PARAM ID" or NA 13 "NON AUTOMATABLE PARAM ID" (-1 when the mouse
    leaves); the bar turns that id into a description in NA 11 "HINT DESCRIPTION", which its base
    shows. Only "ENGAGE" has a description so far: every other id shows an empty hint. Message thread. */
class Dwis_HintBar : public juce::qs_hint_bar
{
public:
    static constexpr int hintDescriptionId = 11;
    static constexpr int automatableParamId = 12;
    static constexpr int nonAutomatableParamId = 13;

    /** The description of the DAW parameter "ENGAGE" (index 0), as markup. */
    static const char* const engageHint;

    explicit Dwis_HintBar (Dwis_ParamsManager& params);
    ~Dwis_HintBar() override;

    void paramChanged (int id, juce::var value) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_HintBar)
};
