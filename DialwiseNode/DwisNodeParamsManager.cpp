#include "DialwiseNode/DwisNodeParamsManager.h"

#include "DialwiseNode/DwisNodePluginInstance.h"

DwisNodeParamsManager::DwisNodeParamsManager (DwisNodePluginInstance* owner)
    : juce::QsParamsManager (owner)
{
}

juce::ValueTree DwisNodeParamsManager::createState() const
{
    return juce::ValueTree { juce::Identifier (stateRootType) };
}

bool DwisNodeParamsManager::restoreState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;

    const auto root = juce::ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
    return root.isValid() && root.getType().toString() == stateRootType;
}
