/*
 * Builds the settings block from one copy of the manager's values, one child per id, in the copy's
 * order.
 */
#include "framework/state/QsNaSettingsTree.h"

#include "framework/params/QsParamsManager.h"

namespace juce
{

juce::ValueTree QsNaSettingsTree::make (const QsParamsManager& manager, const std::function<bool (int)>& isSaved,
                                        const std::function<juce::String (int)>& nameOf)
{
    juce::ValueTree settings { settingsType };

    for (const auto& [id, value] : manager.copyNaValues (isSaved))
    {
        juce::ValueTree param { naParamType };
        // QsSavedStateReader::readSettings finds the id by this text and ignores PARAM_ID, so
        // findId must know it.
        param.setProperty (nameProperty, nameOf (id), nullptr);
        param.setProperty (paramIdProperty, id, nullptr);
        param.setProperty (valueProperty, value, nullptr);
        settings.appendChild (param, nullptr);
    }

    return settings;
}

} // namespace juce
