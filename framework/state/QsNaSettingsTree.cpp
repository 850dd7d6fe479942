#include "framework/state/QsNaSettingsTree.h"

#include "framework/params/QsParamsManager.h"

namespace juce
{

juce::ValueTree QsNaSettingsTree::make (const QsParamsManager& manager, const std::function<bool (int)>& isSaved,
                                        const std::function<juce::String (int)>& nameOf)
{
    juce::ValueTree settings { settingsType };

    for (int id = 0; id < manager.getNaCount(); ++id)
    {
        if (! isSaved (id))
            continue;

        juce::ValueTree param { naParamType };
        param.setProperty (nameProperty, nameOf (id), nullptr);
        param.setProperty (paramIdProperty, id, nullptr);
        param.setProperty (valueProperty, manager.getNaValue (id), nullptr);
        settings.appendChild (param, nullptr);
    }

    return settings;
}

} // namespace juce
