#include "Dialwise/Dwis_ParamsManager.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "framework/params/QsDawParameter.h"

namespace
{

const juce::Identifier snapshotType { "SNAPSHOT" };
const juce::Identifier paramType { "PARAM" };
const juce::Identifier snapNo { "SNAP_NO" };
const juce::Identifier nameProperty { "NAME" };
const juce::Identifier paramId { "PARAM_ID" };
const juce::Identifier valueProperty { "VALUE" };

constexpr const char* engageName = "ENGAGE";

} // namespace

Dwis_ParamsManager::Dwis_ParamsManager (Dwis_PluginInstance* owner)
    : juce::QsParamsManager (owner)
{
    addAutomatableParameter (std::make_unique<juce::QsDawParameterBool> (this, engageIndex, engageName,
                                                                         juce::StringArray { "OFF", "ON" }, 1));
}

juce::ValueTree Dwis_ParamsManager::createState() const
{
    juce::ValueTree root { juce::Identifier (stateRootType) };

    juce::ValueTree param { paramType };
    param.setProperty (nameProperty, engageName, nullptr);
    param.setProperty (paramId, engageIndex, nullptr);
    param.setProperty (valueProperty, double (getAutomatableValue (engageIndex)), nullptr);

    juce::ValueTree snapshot { snapshotType };
    snapshot.setProperty (snapNo, 0, nullptr);
    snapshot.appendChild (param, nullptr);
    root.appendChild (snapshot, nullptr);

    return root;
}

bool Dwis_ParamsManager::restoreState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;

    const auto root = juce::ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
    if (! root.isValid() || root.getType().toString() != stateRootType)
        return false;

    for (const auto& snapshot : root)
    {
        if (snapshot.getType() != snapshotType || static_cast<int> (snapshot[snapNo]) != 0)
            continue;

        for (const auto& param : snapshot)
        {
            if (param.getType() != paramType || param[nameProperty].toString() != engageName)
                continue;

            const auto value = static_cast<float> (param.getProperty (valueProperty, 1.0));
            beginGesture (nullptr, engageIndex);
            setAutomatableValue (nullptr, engageIndex, value);
            endGesture (nullptr, engageIndex);
        }
    }

    return true;
}
