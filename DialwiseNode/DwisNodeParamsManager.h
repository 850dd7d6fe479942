#pragma once

#include "DialwiseNode/DwisNodeNa.h"
#include "framework/commands/CommandListener.h"
#include "framework/params/QsParamsManager.h"
#include "framework/params/ThreadBarierNonAutomatableParameter.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <memory>
#include <optional>

class DwisNodePluginInstance;

/** The node plug-in's parameter manager: 68 NA parameters (DwisNodeNa) and no DAW parameter. It holds
    the meter settings that main plug-ins send with their requests, the node's label and colour, the
    requested meter kinds and the reset triggers, and it writes and reads the node's saved state.

    The host is told that the state changed (100 ms after the first change, several changes giving one
    notification) when a persisted value really changes, except the three the node derives itself:
    55 "DNODE INSTANCE LABEL" and 56 "DNODE INSTANCE COLOUR" (the node writer reports changes of the
    label and colour it saves, noteStateChanged) and 57 "MEASURE TYPE FLAGS" (which follows the
    requests of live main plug-ins). Values that a loaded state brings tell the host nothing: it gave
    them.

    Message thread, like its base, except where a method says otherwise. */
class DwisNodeParamsManager : public juce::QsParamsManager,
                              public juce::CommandListener,
                              private juce::Timer
{
public:
    /** Number of NA ids (0..67). */
    static constexpr int numNaParams = DwisNodeNa::count;

    /** Type of the root of the saved state. */
    static constexpr const char* stateRootType = "QS_DIALWISE_NODE_1_0_0_BUILD";

    /** The smallest and largest editor scale (node NA 1 "EDITOR SIZE"). */
    static constexpr double minEditorSize = 0.5;
    static constexpr double maxEditorSize = 2.0;

    /** Delay between the first change of saved state and the host notification, in ms. */
    static constexpr int stateChangedDelayMs = 100;

    /** processor: the owning processor, possibly still under construction (only kept); may be null
        for a manager without a processor, which then has no identity to save or load and notifies
        nobody. Appends the 68 NA records with their defaults, each followed by its thread barrier. */
    explicit DwisNodeParamsManager (DwisNodePluginInstance* processor);

    ~DwisNodeParamsManager() override;

    //==============================================================================
    // The NA table. Static, any thread.

    /** The name of an id (its key in the saved state); empty outside 0..67. */
    static juce::String getNodeNaName (int id);

    /** The id whose name is exactly `name`, or -1. */
    static int findNodeNaId (const juce::String& name);

    /** A new var holding the default of the id; int -1 outside 0..67. */
    static juce::var getNodeNaDefault (int id);

    /** The range a loaded value of the id is brought into; nothing for ids without one. 1 "EDITOR
        SIZE" minEditorSize to maxEditorSize; the choices 3 "KMRT CFG MODE" 0-2, 9 "LEVEL CFG RMS" 0-1,
        17 "LUFS EBU SCALE" 0-1, 27 "RTA CFG MODE" 0-2, 35 "VU CFG STYLE" 0-3, 36 "DORROUGH CFG TYPE"
        0-4, 39 "LUFS PROPERTY BUTTON" 0-5, 44 "LUFS INTEGRATION TIME" 0-3, 46 "WINDOW K-METER PEAK
        HOLD TIME" 0-2, 52 "AUDITION ID" 0-7, 53 "PEAK FALL RATE" 0-2, 54 "PEAK FALL TIME" 0-2, 65
        "DORROUGH PEAK HOLD TIME ID" 0-2; the levels 40 "LUFS TARGET" -33 to -9, 41 "LUFS SHORT MIN"
        -90 to -15, 42 "LUFS SHORT MAX" -36 to -12, 43 "LUFS DBTP LIMIT" -8 to 0 and 66 "DORROUGH
        REFERENCE SHIFT" -20 to 20. */
    static std::optional<juce::Range<double>> getNodeNaRange (int id);

    /** Whether the id's numbers are choices: a loaded number outside its range stands for its
        default, a fraction within it for the nearest whole choice (other ranged numbers are
        clipped). */
    static bool isChoiceNodeNaId (int id);

    /** True for the ids saved in the node state: 1-10, 13-22, 25-29, 31-36, 38-58, 65, 66. */
    static bool isPersistedNodeNaId (int id) noexcept;

    //==============================================================================
    /** Starts the state-changed timer for a real change of a persisted id (see the class comment),
        then stores and notifies as the base does. */
    void setNaParam (NonAutomatableParamListener* source, int id, const juce::var& value) override;

    /** Starts the state-changed timer unless it runs: saved state that is not an NA value changed (the
        writer's label or colour). */
    void noteStateChanged();

    /** Whether a state-changed notification is pending. */
    bool isStateChangePending() const { return isTimerRunning(); }

    /** The barrier that applies a loaded value of `id` on the message thread; null outside 0..67. */
    juce::ThreadBarierNonAutomatableParameter* getThreadBarrier (int id) const;

    /** The node consumes no command here; the processor gets them. */
    bool handleCommand (juce::QsCommand& command) override;

    //==============================================================================
    /** The node state: a root of type "QS_DIALWISE_NODE_1_0_0_BUILD" with the writer's identity
        ("SHM_NODE_INSTANCE_ID": the id it attached with, or a loaded one that waits for the segment;
        "SHM_NODE_INSTANCE_LABEL", "SHM_NODE_INSTANCE_COLOUR"; then "SHM_NODE_TRACK_NAME" and
        "SHM_NODE_TRACK_COLOUR", the track's name and colour as the writer knows them, each only while
        it knows one), "SHM_NODE_LUFS_AUTO_PLAY_SET" (whether a user set the loudness auto play) and a
        child "SETTINGS" with one "NA_PARAM" (NAME, PARAM_ID, VALUE) per persisted id, ascending. Copied under the save lock (getSaveLock). Any thread but the audio thread. */
    juce::ValueTree saveNodeState() const;

    /** The tree of a node state; an invalid tree for bytes that are no value tree, or a tree of
        another root type. Any thread. */
    static juce::ValueTree readNodeState (const void* data, int sizeInBytes);

    /** Applies a node state tree. The writer takes over the saved identity (label, colour with full
        alpha, the track name and colour it was saved under, and id, which comes back as a clone
        with the saved id as parent while another live node holds it; kept for the next attach when
        the segment cannot be opened; DwisNode_ShmWriter::adoptSavedIdentity), and every saved
        persisted id but 55 and 56 (and 57 while the node keeps its slot with the requests in it) goes
        to its barrier, which applies it on the message thread after this returns when it differs from
        the current value; ids 0, 23, 24, 30, 37, 49 and 50 go back to their defaults instead, and
        runtime ids and unknown names are skipped. A saved value is
        taken only when it is of its id's kind (juce::QsSavedStateReader), brought into the id's range
        (getNodeNaRange, isChoiceNodeNaId); an identity number that no int can hold reads as 0. The
        load ends once the barriers applied every value it handed over: the writer takes whether a
        user set the auto play (DwisNode_ShmWriter::takeLoadedAutoPlay), and the processor is told
        (DwisNodePluginInstance::stateLoadEnded). Message thread. */
    void applyNodeState (const juce::ValueTree& root);

private:
    class LoadedValueBarrier;

    /** Timer: stops itself and calls the processor's state-changed notification. */
    void timerCallback() override;

    /** Ends the load that is running once no barrier has a value waiting. */
    void endLoadOnceApplied();

    DwisNodePluginInstance* const processor;

    // One per id, index = id; built in the constructor, read-only afterwards.
    std::array<std::unique_ptr<LoadedValueBarrier>, numNaParams> threadBarriers;

    // Message thread: set while a barrier applies a value of a loaded state.
    bool applyingLoadedValue = false;

    // Message thread: set by applyNodeState, cleared once its values are all applied.
    bool loadingState = false;

    // Message thread: what the state being loaded says of its auto play (see
    // DwisNode_ShmWriter::takeLoadedAutoPlay).
    std::optional<bool> loadedAutoPlaySet;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DwisNodeParamsManager)
};
