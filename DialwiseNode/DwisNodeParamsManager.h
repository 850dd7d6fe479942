#pragma once

#include "framework/params/QsParamsManager.h"

#include <juce_data_structures/juce_data_structures.h>

class DwisNodePluginInstance;

/** The node plug-in's parameter manager. The node shows the host no DAW parameter. Message thread. */
class DwisNodeParamsManager : public juce::QsParamsManager
{
public:
    /** Type of the root of the saved state. */
    static constexpr const char* stateRootType = "QS_DIALWISE_NODE_1_0_0_BUILD";

    explicit DwisNodeParamsManager (DwisNodePluginInstance* owner);

    juce::ValueTree createState() const;

    /** Bytes that are no value tree, or a tree of another root type, change nothing. Returns whether
        the state was applied. */
    bool restoreState (const void* data, int sizeInBytes);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DwisNodeParamsManager)
};
