#pragma once

#include "framework/commands/CommandListener.h"
#include "Dialwise/DwisNa.h"
#include "framework/params/QsParamsManager.h"
#include "framework/params/ThreadBarierNonAutomatableParameter.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

class Dwis_PluginInstance;

/** The main plug-in's parameter manager: one DAW parameter, "ENGAGE" (a two-state choice "OFF"/"ON",
    default "ON"), and 512 NA parameters with fixed ids, names, defaults and ranges.

    Persisted ids travel in the plug-in state; each of them outside the node entries 398..437 has a
    thread barrier through which a loaded state is applied on the message thread. Changing the value
    of a persisted id starts timer 0, which 200 ms later tells the host that the plug-in state changed
    (several changes within that time give one notification; storing the value an id already holds
    is no change).

    Message thread, like its base, except where a method says otherwise. */
class Dwis_ParamsManager : public juce::QsParamsManager,
                           public juce::CommandListener,
                           public juce::MultiTimer
{
public:
    /** Index of "ENGAGE" among the DAW parameters. */
    static constexpr int engageIndex = 0;

    /** Number of NA ids (0..511). */
    static constexpr int numNaParams = 512;

    /** Type of the root of the saved state. */
    static constexpr const char* stateRootType = "QS_DIALWISE_1_0_0_BUILD";

    /** MultiTimer id of the timer that tells the host that persisted values changed. */
    static constexpr int stateChangedTimer = 0;

    /** Delay between the first persisted change and the host notification, in ms. */
    static constexpr int stateChangedDelayMs = 200;

    /** processor: the owning processor, possibly still under construction (only kept); may be null
        for a manager without a processor, which then notifies nobody. Appends the NA records in id
        order with their defaults and creates the thread barriers. */
    explicit Dwis_ParamsManager (Dwis_PluginInstance* processor);

    ~Dwis_ParamsManager() override;

    //==============================================================================
    // The NA table. Static, any thread.

    /** The name of an id (the key of the id in the saved state); empty outside 0..511. */
    static juce::String getNaName (int id);

    /** A new var holding the default of the id; int -1 outside 0..511. The default of 19 "CLOCK DATA"
        is the local time (hour × 256 + minute) when asked, that of 504 "LAST TIME DEVICE CONNECTION"
        the epoch in local time as ISO 8601 without dividers. */
    static juce::var getNaDefault (int id);

    /** The advisory range of the id (skew 1); 0 to 1 with interval 0 for ids without one and outside
        the table. The store never clamps to it. */
    static juce::NormalisableRange<double> getNaRange (int id);

    /** True for the ids that are saved in the plug-in state. */
    static bool isPersistedNaId (int id) noexcept;

    /** True for the machine-wide ids that live in the settings file instead of the state. */
    static bool isGlobalNaId (int id) noexcept;

    /** Writes the default spectrum band cell 8F 1F 03 (level and hold at the floor, flags clear) into
        a 3-byte cell. */
    static void initRtaBandCell (std::uint8_t* cell) noexcept;

    //==============================================================================
    /** Starts timer 0 when the value of a persisted id changes (and the timer is not running yet),
        then stores and notifies as the base does, also when the value is the same. */
    void setNaParam (NonAutomatableParamListener* source, int id, const juce::var& value) override;

    /** The barrier that applies a loaded value of a persisted id on the message thread; null for the
        node entries 398..437, runtime ids and ids outside the table. */
    juce::ThreadBarierNonAutomatableParameter* getThreadBarrier (int id) const;

    /** True while restoreState applies a state it accepted (its values are applied before it
        returns); listeners that the load notifies see it set. */
    bool isRestoringState() const noexcept { return restoringState; }

    //==============================================================================
    /** Commands for the manager: "copy", "undo" and "redo" belong here, with the snapshot clipboard
        and the undo history; until those exist the manager consumes no command. */
    bool handleCommand (juce::QsCommand& command) override;

    /** Timer 0: stops itself and tells the host that the state changed. */
    void timerCallback (int timerId) override;

    //==============================================================================
    /** The saved state: a root of type "QS_DIALWISE_1_0_0_BUILD" whose snapshot slot 0 carries the
        current value of "ENGAGE". */
    juce::ValueTree createState() const;

    /** Reads a state written by createState. Bytes that are no value tree, or a tree of another root
        type, change nothing. Returns whether the state was applied. */
    bool restoreState (const void* data, int sizeInBytes);

private:
    Dwis_PluginInstance* const processor;

    // One barrier per persisted id outside 398..437; built in the constructor, read-only afterwards.
    std::unordered_map<int, std::unique_ptr<juce::ThreadBarierNonAutomatableParameter>> threadBarriers;

    bool restoringState = false; // set by restoreState while it applies a state

    JUCE_DECLARE_WEAK_REFERENCEABLE (Dwis_ParamsManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_ParamsManager)
};
