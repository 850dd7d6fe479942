/*
 * Turns the parameter id arriving in NA 12 or 13 into a text written to NA 11, from where the base
 * displays it.
 */
#include "Dialwise/editor/Dwis_HintBar.h"

#include "Dialwise/Dwis_ParamsManager.h"

const char* const Dwis_HintBar::engageHint
    = "<b>ENGAGE:</b>Engages the Dialwise. When Dialwise is not engaged, no measurements will be performed.";

Dwis_HintBar::Dwis_HintBar (Dwis_ParamsManager& params)
    : juce::qs_hint_bar (params, hintDescriptionId)
{
    paramsManager.addNaListener (this, automatableParamId, true);
    paramsManager.addNaListener (this, nonAutomatableParamId, true);
}

Dwis_HintBar::~Dwis_HintBar()
{
    paramsManager.removeNaListener (this, automatableParamId);
    paramsManager.removeNaListener (this, nonAutomatableParamId);
}

void Dwis_HintBar::paramChanged (int id, juce::var value)
{
    // Writing NA 11 below calls this method again with id 11: the base handles it and neither
    // branch matches, so the recursion ends there.
    juce::qs_hint_bar::paramChanged (id, value);

    // No source: the base's own handling of NA 11 shows the new text at once.
    if (id == automatableParamId)
    {
        const auto index = juce::QsParamsManager::naValueAsInt (value);
        paramsManager.setNaParam (nullptr, hintDescriptionId,
                                  index == Dwis_ParamsManager::engageIndex ? juce::String (engageHint) : juce::String());
    }
    else if (id == nonAutomatableParamId)
    {
        // Clears a hint that NA 12 may have left.
        paramsManager.setNaParam (nullptr, hintDescriptionId, juce::String());
    }
}
