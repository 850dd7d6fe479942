#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace juce
{

class QsParamsManager;

/** The "SETTINGS" block of a saved state, the same in both plug-ins: one "NA_PARAM" child per saved
    non-automatable value, with its name, id and value. A loaded block is matched by name, so a value
    keeps its place when ids move between versions. */
struct QsNaSettingsTree
{
    static inline const juce::Identifier settingsType { "SETTINGS" };
    static inline const juce::Identifier naParamType { "NA_PARAM" };
    static inline const juce::Identifier nameProperty { "NAME" };
    static inline const juce::Identifier paramIdProperty { "PARAM_ID" };
    static inline const juce::Identifier valueProperty { "VALUE" };

    /** The block of every NA id of `manager` that `isSaved` keeps, named by `nameOf`, from one copy of
        the store's values (QsParamsManager::copyNaValues). Any thread but the audio thread. */
    static juce::ValueTree make (const QsParamsManager& manager, const std::function<bool (int)>& isSaved,
                                 const std::function<juce::String (int)>& nameOf);
};

} // namespace juce
