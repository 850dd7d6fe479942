#pragma once

#include "framework/params/QsParamsManager.h"

#include <juce_data_structures/juce_data_structures.h>

class Dwis_PluginInstance;

/** The main plug-in's parameter manager. It holds the one DAW parameter "ENGAGE" (a two-state choice
    "OFF"/"ON", default "ON") and writes and reads the plug-in state. Message thread. */
class Dwis_ParamsManager : public juce::QsParamsManager
{
public:
    /** Index of "ENGAGE" among the DAW parameters. */
    static constexpr int engageIndex = 0;

    /** Type of the root of the saved state. */
    static constexpr const char* stateRootType = "QS_DIALWISE_1_0_0_BUILD";

    explicit Dwis_ParamsManager (Dwis_PluginInstance* owner);

    /** The saved state: a root of type "QS_DIALWISE_1_0_0_BUILD" whose snapshot slot 0 carries the
        current value of "ENGAGE". */
    juce::ValueTree createState() const;

    /** Reads a state written by createState. Bytes that are no value tree, or a tree of another root
        type, change nothing. Returns whether the state was applied. */
    bool restoreState (const void* data, int sizeInBytes);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_ParamsManager)
};
