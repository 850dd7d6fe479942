#pragma once

#include "Dialwise/DwisNa.h"
#include "Dialwise/Dwis_UndoManager.h"
#include "framework/commands/CommandListener.h"
#include "framework/params/QsParamsManager.h"
#include "framework/params/ThreadBarierNonAutomatableParameter.h"
#include "framework/state/QsSavedStateReader.h"
#include "framework/state/QsSettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

class Dwis_PluginInstance;

/** The main plug-in's parameter manager: one DAW parameter, "ENGAGE" (a two-state choice "OFF"/"ON",
    default "ON"), and 512 NA parameters with fixed ids, names, defaults and ranges.

    Persisted ids travel in the plug-in state; each of them outside the node entries 398..437 has a
    thread barrier through which a loaded state is applied on the message thread. Changing the value
    of a persisted id starts timer 0, which 200 ms later tells the host that the plug-in state changed
    (several changes within that time give one notification; storing the value an id already holds
    is no change). The machine-wide ids live in the settings file that all instances share
    (`juce::QsSettingsFile`), and every change of them is written back.

    It also keeps the 32 snapshot slots of "ENGAGE" with the clipboard of "copy", the undo history
    (`Dwis_UndoManager`), and the rules that keep each screen's list of docked meter types, its
    current type and its screen variants consistent (ids 16/17, 485/486, 489/490, 496/497, 509-511).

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

    /** Product name of the settings file ("Quillstrand/QS_Dialwise.qss"). */
    static constexpr const char* settingsName = "Dialwise";

    /** Number of snapshot slots. */
    static constexpr int numSnapshots = 32;

    /** Number of DAW parameters ("ENGAGE"). */
    static constexpr int numDawParameters = 1;

    /** MultiTimer id of the timer that tells the host that persisted values changed. */
    static constexpr int stateChangedTimer = 0;

    /** Delay between the first persisted change and the host notification, in ms. */
    static constexpr int stateChangedDelayMs = 200;

    /** MultiTimer id of the timer that ends a state load once its values are applied. */
    static constexpr int restoreEndTimer = 1;

    /** Interval at which the end of a state load is checked, in ms. */
    static constexpr int restoreEndCheckMs = 100;

    /** processor: the owning processor, possibly still under construction (only kept); may be null
        for a manager without a processor, which then notifies nobody and has no identity to save.
        Opens the settings file, then appends the NA records in id order, the machine-wide ids with
        the file's values, and creates the thread barriers. */
    explicit Dwis_ParamsManager (Dwis_PluginInstance* processor);

    ~Dwis_ParamsManager() override;

    //==============================================================================
    // The NA table. Static, any thread.

    /** The name of an id (the key of the id in the saved state); empty outside 0..511. */
    static juce::String getNaName (int id);

    /** The id of a name (exact, case-sensitive); -1 for a name that is not in the table. */
    static int findNaId (const juce::String& name);

    /** Whether a value read from outside (a state, the settings file) can stand for the id: of the
        id's kind (a finite number within the range of the kind for numeric ids, a text, an array, or
        a block of the id's fixed size), so that every reader's conversions stay defined. */
    static bool isValueOfItsKind (int id, const juce::var& value);

    /** The kind of the id's values (that of its default); a number outside the table. */
    static juce::QsSavedStateReader::ValueKind kindOfNaId (int id);

    /** A new var holding the default of the id; int -1 outside 0..511. The default of 19 "CLOCK DATA"
        is the local time (hour × 256 + minute) when asked, that of 504 "LAST TIME DEVICE CONNECTION"
        the epoch in local time as ISO 8601 without dividers. */
    static juce::var getNaDefault (int id);

    /** The advisory range of the id (skew 1); 0 to 1 with interval 0 for ids without one and outside
        the table. The store never clamps to it; values read from outside are taken to it (see
        loadedNaValue). */
    static juce::NormalisableRange<double> getNaRange (int id);

    /** The range a number read from outside is taken to: the id's range, except for ids whose range
        describes no stored value (colours held as ARGB bits, the levels scale labels); nothing for
        those and for ids without a range. */
    static std::optional<juce::Range<double>> getLoadRange (int id);

    /** Whether the id's numbers are choices (screen types, styles, scales, variants, flags): a number
        read from outside that lies beyond the range stands for the id's default, since the nearest
        choice means nothing; a fraction within it for the nearest whole choice. */
    static bool isChoiceNaId (int id);

    /** The value every reader of the id sees for a value read from outside (a state, a preset, the
        settings file): nothing when it is not of the id's kind (isValueOfItsKind), which leaves the
        id as it is; else the value taken to the id's load range (getLoadRange): a choice outside it
        becomes the id's default and a fraction inside it the nearest whole choice (isChoiceNaId),
        any other number is clipped to the nearest end. */
    static std::optional<juce::var> loadedNaValue (int id, const juce::var& value);

    /** True for the ids that are saved in the plug-in state. */
    static bool isPersistedNaId (int id) noexcept;

    /** True for the machine-wide ids that live in the settings file instead of the state. */
    static bool isGlobalNaId (int id) noexcept;

    /** Writes the default spectrum band cell 8F 1F 03 (level and hold at the floor, flags clear) into
        a 3-byte cell. */
    static void initRtaBandCell (std::uint8_t* cell) noexcept;

    //==============================================================================
    /** While one lives, changes of persisted ids are an instance setting itself up (its default
        routing, the names and colours its entries show of itself), not news for the host: they start
        no timer 0. A host saving the project still gets them with the state. Message thread. */
    class ScopedSetUpChanges
    {
    public:
        explicit ScopedSetUpChanges (Dwis_ParamsManager& m) noexcept : manager (m) { ++manager.setUpDepth; }
        ~ScopedSetUpChanges() { --manager.setUpDepth; }

    private:
        Dwis_ParamsManager& manager;
        JUCE_DECLARE_NON_COPYABLE (ScopedSetUpChanges)
    };

    /** Starts timer 0 when the value of a persisted id changes (and the timer is not running yet),
        writes a machine-wide id into the settings file, then applies the screen rules of 485, 486,
        489, 490, 496, 497 and 509-511 or, for every other id, stores and notifies as the base does,
        also when the value is the same. 509-511 accept values only while a state load is being
        applied. */
    void setNaParam (NonAutomatableParamListener* source, int id, const juce::var& value) override;

    /** The barrier that applies a loaded value of a persisted id on the message thread; null for the
        node entries 398..437, runtime ids and ids outside the table. */
    juce::ThreadBarierNonAutomatableParameter* getThreadBarrier (int id) const;

    /** True from the start of an accepted state load (on a host thread: from the host's call) until
        all its values are applied (the values a load hands to the thread barriers arrive after
        applyState returns) and the reactions their listeners posted to the message thread have run;
        listeners that the load notifies see it set, and it clears for good once the load is over.
        Any thread. */
    bool isRestoringState() const noexcept { return restoringState.load (std::memory_order_acquire); }

    /** The process's settings file; null when it could not be had. */
    juce::QsSettingsFile* getSettingsFile() const noexcept { return settingsFile; }

    //==============================================================================
    // Screen meter-type lists. A side is 0 (left) or 1 (right); other values are clamped, except
    // for getSavedMeterType, where any value but 0 means right.

    /** The side's current meter type (NA 510 or 511). */
    int getSavedMeterType (int side) const;

    /** Makes the type current on the side, docking it first when the side's list lacks it. */
    void selectScreenMeterType (int side, int type);

    /** Docks the type on the side (or moves it to the end of the list) and makes it current. */
    void addScreenMeterType (int side, int type);

    /** Undocks the type and makes its neighbour current (the next entry, else the previous, else 0). */
    void removeScreenMeterType (int side, int type);

    /** The family rule for a type about to be docked: the other loudness types (5-8) or correlation
        types (10-12) in the list become the type; for 13 or 14 the first 13 becomes 14 and the first
        -13 becomes -14. */
    static void normaliseMeterTypeList (juce::Array<juce::var>& list, int type);

    /** The loudness screen type of a loudness variant: 0..3 give 5..8, anything else 5. */
    static int loudnessTypeOfVariant (int variant) noexcept;

    //==============================================================================
    // Snapshots and the clipboard of "copy".

    /** Value of DAW parameter `index` in snapshot `slot`; 0 outside. */
    float getSnapshotValue (int slot, int index = engageIndex) const noexcept;

    /** Writes the value of DAW parameter `index` into every snapshot slot ("pasteToAll"), under the
        save lock. */
    void setSnapshotValueOfAllSlots (int index, float value) noexcept;

    /** Whether "copy" filled the clipboard. */
    bool hasCopiedValue() const noexcept { return clipboardFilled; }

    /** The value of DAW parameter 0 at the last "copy". */
    float getCopiedValue() const noexcept { return clipboard; }

    Dwis_UndoManager& getUndoManager() noexcept { return undoHistory; }

    //==============================================================================
    /** Commands for the manager: "copy" (fills the clipboard and sets NA 5 "CAN PASTE"), "undo" and
        "redo". Those are consumed, also when they change nothing; every other command is not. */
    bool handleCommand (juce::QsCommand& command) override;

    /** Timer 0: stops itself and tells the host that the state changed. Timer 1: at the second check
        in a row that finds no barrier with a value waiting, stops itself and ends the state load
        (telling the processor, Dwis_PluginInstance::stateLoadEnded). */
    void timerCallback (int timerId) override;

    //==============================================================================
    /** The saved state: root "QS_DIALWISE_1_0_0_BUILD" with the instance's id (the one it connected
        with, or a loaded one that waits for a segment), label and colour, the 32 snapshots of
        "ENGAGE", and "SETTINGS" with one "NA_PARAM" per persisted id, ascending; a node entry whose
        recall waits carries the routing the recall brings back (setRecalledEntry). Copied under the
        save lock (getSaveLock). Any thread but the audio thread. */
    juce::ValueTree createState() const;

    /** The value tree of a state in binary form, also one saved by earlier builds; an invalid tree
        for bytes that hold no value tree or a tree of another root type. Any thread. */
    static juce::ValueTree readState (const void* data, int sizeInBytes);

    /** Applies a state that readState accepted: the identity, snapshots and node-entry recalls at
        once, the other values through the thread barriers, and the load ends (isRestoringState
        false) once they all arrived. Message thread. */
    void applyState (const juce::ValueTree& state);

    /** A state that readState accepted on another thread waits for the message thread: the load
        counts as begun (isRestoringState) from now on, and it cannot end before applyWaitingState
        ran for it. The DAW parameters take the state's values at once, as a host sets them; the
        manager takes them over on the message thread. Any thread but the audio thread. */
    void announceWaitingState (const juce::ValueTree& state);

    /** Applies a state announced with announceWaitingState (as applyState), but for the DAW
        parameters' values: the host has them since the announcement, and they are taken over as any
        host change is, without telling the host of them again. Message thread. */
    void applyWaitingState (const juce::ValueTree& state);

    /** While a recall waits for the node of node-entry parameter `naId` (398..437), a save carries
        `entryValue` (a NodeEntry value, the routing the recall brings back) for that id rather than
        the stored value, which takes the routing only once the node is there. Other ids are
        ignored. Message thread (it takes the save lock). */
    void setRecalledEntry (int naId, const juce::var& entryValue);

    /** The recall of `naId` has ended (its node came, the tries gave up, or a choice or a state
        replaced it), or with clearRecalledEntries every recall: a save carries the stored value
        again. Message thread (they take the save lock). */
    void clearRecalledEntry (int naId);
    void clearRecalledEntries();

private:
    // Whether applying a state hands its DAW parameter values on as the manager's own change (with
    // gestures, which a host hears of) or takes over what the host already holds.
    enum class DawValues { apply, alreadyWithHost };

    void applyState (const juce::ValueTree& state, DawValues dawValues);

    // How saved values of the table are read; isLoaded: the ids whose saved value a load takes.
    static juce::QsSavedStateReader::Table readerTable (std::function<bool (int id)> isLoaded);

    // Ids that a loaded state resets to their defaults instead of loading (meter values, triggers
    // and hints that must not come back from a saved session).
    static bool isResetOnLoad (int id) noexcept;

    // The screen settings (16, 17, 485-490, 496, 497, 509-511) that a loaded state leaves, made to
    // agree with each other, by id; empty when the state holds none of them. loaded: the state's
    // checked values by id; savedTypes: the state's values of 16, 17, 510 and 511 as saved, before
    // any check. What the state does not hold is taken from the store.
    std::map<int, juce::var> screenSettingsOfLoadedState (const std::unordered_map<int, juce::var>& loaded,
                                                          const std::unordered_map<int, juce::var>& savedTypes) const;

    // The manager's barrier of one id: the value it applies is marked (loadingId) while it is stored.
    // The barriers of the screen ids carry only a loaded state's values, and a screen rule run for
    // one of them leaves the other ids to their own loaded values.
    class LoadedValueBarrier;

    void applyScreenRule (NonAutomatableParamListener* source, int id, const juce::var& value);
    void setInternally (int id, const juce::var& value);
    void setThroughManager (int id, const juce::var& value);

    // The side shows `type` (a loudness type as its variant's member): its current type, the unit's
    // type, its VU variant and the variant of the type's family are set as a loaded state leaves
    // them for that screen, then the side's list is stored.
    void makeCurrent (int side, int type, const juce::var& list);

    // As makeCurrent, after setting the VU variant to four meters when the side showed a VU type.
    void showType (int side, int type, const juce::var& list);
    // A checked value of a loaded state's setting: an assigned node entry is recalled, an unassigned
    // one replaces the entry at once (releasing what it fed), any other value goes to its barrier.
    // Message thread.
    void loadSetting (int id, const juce::var& value);
    bool anyBarrierPending() const;
    // Hands each value of a snapshot of a state to `take` (slot, DAW parameter index, value snapped to
    // the parameter's range). Any thread.
    void readSnapshot (const juce::ValueTree& snapshot, const std::function<void (int, int, float)>& take) const;

    Dwis_PluginInstance* const processor;

    // The process-wide settings file; null when it could not be had (it was being created).
    juce::QsSettingsFile* settingsFile = nullptr;

    Dwis_UndoManager undoHistory { *this };

    // Snapshot slots of the DAW parameters: written on the message thread under the save lock, read
    // there and by a save (under that lock). The clipboard of "copy": message thread.
    std::array<std::array<float, numDawParameters>, numSnapshots> snapshots {};
    float clipboard = 0.0f;
    bool clipboardFilled = false;
    int setUpDepth = 0; // ScopedSetUpChanges alive (message thread)

    // The routings that recalls bring back, by node-entry id, while they wait for their nodes:
    // written on the message thread under the save lock, read by a save under that lock.
    std::map<int, juce::var> recalledEntries;

    // The id whose loaded value a barrier is storing now, -1 when none (message thread).
    int loadingId = -1;

    // One barrier per persisted id outside 398..437; built in the constructor, read-only afterwards.
    std::unordered_map<int, std::unique_ptr<juce::ThreadBarierNonAutomatableParameter>> threadBarriers;

    // Written by the thread that loads a state and by timer 1 (message thread); read on any thread.
    std::atomic<bool> restoringState { false };

    // States announced on another thread whose application has not run yet: counted up on that
    // thread, down on the message thread; timer 1 reads it.
    std::atomic<int> waitingStates { 0 };

    // Set by timer 1 once it found every loaded value applied; a load starting (any thread) or a
    // value still pending clears it. The load ends at the next check that finds it set.
    std::atomic<bool> restoreQuietOnce { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Dwis_ParamsManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_ParamsManager)
};
