#pragma once

#include "Dialwise/link/Dwis_DelayedCalls.h"
#include "Dialwise/link/QsSharedMemoryReader.h"
#include "Dialwise/link/Shm_Pipeline.h"
#include "Dialwise/link/Shm_Worker.h"
#include "framework/params/QsParamsManager.h"
#include "shared/link/NodeEntry.h"
#include "shared/link/ShmConfigCodec.h"
#include "shared/link/ShmUserRequests.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <vector>

class Dwis_PluginInstance;
class Dwis_ParamsManager;

/** What the nodes manager runs on: the segment's memory and clock, the engine clock of the reader
    thread, the delayed calls, and whether it starts its own one-second timer. Tests replace them;
    a plug-in uses the defaults. */
struct Dwis_NodesServices
{
    ::qs::platform::SharedMemory* sharedMemory = &::qs::platform::systemSharedMemory();
    const ::qs::platform::SegmentClock* segmentClock = &::qs::platform::systemSegmentClock();
    const ::qs::platform::EngineClock* engineClock = &::qs::platform::systemEngineClock();
    Dwis_DelayedCalls* delayedCalls = nullptr; // null: the manager's own calls on the message loop
    bool startTimer = true;
};

/** The main plug-in's side of the shared-memory link: it maps the segment as a reader and gives this
    instance its identity there, lists the live nodes once a second (clearing the slots of dead
    ones), owns the 38 node reader pipelines and the reader thread, routes node channels to meters
    through the node-entry parameters (398..437), and keeps names and colours of nodes consistent.

    Threads: everything runs on the message thread, but for the reader thread that the manager owns
    (Shm_Worker) and the display reads of the pipelines' updaters (any thread). */
class Dwis_NodesManager final : public juce::QsParamsManager::NonAutomatableParamListener,
                                private juce::Timer
{
public:
    using Mask = std::uint16_t;

    Dwis_NodesManager (Dwis_PluginInstance& processor, Dwis_NodesServices services = {});
    ~Dwis_NodesManager() override;

    //==============================================================================
    // Lifecycle and identity

    /** Prepares every updater, then connects when not connected. */
    void prepareToPlay (double sampleRate, int blockSize, int channels);

    /** Maps the segment (again when `force`) and settles this instance's identity: the saved id,
        unless a node or another live main carries it (another main of this process, or one whose
        request entry in a node carries it), in which case a fresh id whose parent is the saved id;
        mapping again, the id it has. Entries held under an id it gives up are left. */
    void connectToSegment (bool force);

    bool isConnected() const noexcept { return connected; }
    /** Any thread (a host saves the state on a thread of its own). */
    std::uint32_t getOwnInstanceId() const noexcept { return ownInstanceId.load (std::memory_order_acquire); }
    std::uint32_t getParentInstanceId() const noexcept { return parentInstanceId; }
    bool isClone() const noexcept { return cloneFlag; }

    /** The id a saved state carries: the one this instance connected with, or a loaded one that
        waits for a segment to connect to. Any thread (a host saves on a thread of its own). */
    std::uint32_t getInstanceIdToSave() const noexcept { return instanceIdToSave.load (std::memory_order_acquire); }

    /** The state reader's saved identity (used by the next connection; saved from now on, also while
        no segment can be mapped). */
    void setSavedIdentity (std::uint32_t id, const juce::String& label, std::uint32_t colour);
    std::uint32_t getSavedInstanceId() const noexcept { return savedInstanceId; }

    /** A state was restored: the default routing of a new instance no longer runs. */
    void cancelDefaultRouting() noexcept { defaultRoutingPending = false; }
    bool isDefaultRoutingPending() const noexcept { return defaultRoutingPending; }

    /** The delayed step of the first connection: routes this instance to the first meter of every
        kind on both screens, unless a state restore cancelled it. */
    void updateOwnInstanceEntry();

    /** The processor switches the reader thread on while it is prepared, or for its whole life in
        the standalone program (Dwis_PluginInstance::readsNodesWithoutAudio). */
    void setReaderEnabled (bool shouldRun) { worker.setEnabled (shouldRun); }

    //==============================================================================
    // Node list

    /** Scans the 64 slots: this instance first, then every live node; a slot whose node is dead is
        released; names, colours and stereo flags go to the parameters that show changed entries. */
    const std::vector<juce::NodeEntry>& scanNodes();

    const std::vector<juce::NodeEntry>& getNodeList() const noexcept { return nodeList; }

    void setNodeListCallback (std::function<void (std::vector<juce::NodeEntry>)> callback);

    bool isNodeAssigned (const juce::NodeEntry& entry) const;

    void setInstanceName (std::uint32_t id, const juce::String& name);
    juce::String getInstanceName (std::uint32_t id) const;

    /** Whether the id names this instance or a node that holds a slot of the segment now (whose name
        and colour the two calls around this one then report). */
    bool isInstanceAvailable (std::uint32_t id) const;
    void setInstanceColour (std::uint32_t id, std::uint32_t argb);
    std::uint32_t getInstanceColour (std::uint32_t id) const;

    /** The one-second tick: heartbeat, scan, node list and a look at every routed node's
        subscription (phase 0), or the next hub-reset phase. A routed node whose subscription was
        lost (its slot released as dead and claimed again, moved to another slot, its entry taken
        over) is looked up by its id and subscribed to again; one that is away is looked for again at
        the next tick. One whose subscription holds but does not serve a kind a screen shows of it
        (its entry emptied or gone stale, its body not asking for the kind, its record of the kind
        naming no request for it) is asked again: its entries connected again and the request
        written into its slot at once, the users' requests as they stand. */
    void timerCallback() override;

    //==============================================================================
    // Assignment

    void paramChanged (int id, juce::var value) override;

    /** Places (or clears, with `enable` false) this instance's request of `kind` in the node of
        `slot`, placed by `side`. The request keeps a body for every kind it asks for, each with the
        settings of that kind from a screen that shows it of the node now (`side`'s first, then the
        other side's; while none shows it, a side whose entry names the node for it, else the settings
        asked before), and all of them reach the node in turn (QsSharedMemoryReader::setPendingBodies).
        Whatever its kind, every body carries everything this instance's users asked of that node:
        every click counter, the play state and the integration time (never the side's trigger flags
        or play state). */
    void placeNodeRequest (int slot, int side, Mask kind, bool enable, int meterIndex);

    /** The request mask this instance holds for a slot (0 when none). */
    std::uint32_t getRequestMask (int slot) const;

    /** A user's PLAY, PAUSE or END on the loudness screen of `side`, which showed `shownState` and
        asks for `requestedState` (0 READY, 1 STOPPED, 2 PLAYING, 3 PAUSED). When the side's loudness
        entry names a node, the node is asked to take the state: one more play request of it goes out
        in a loudness body. A start from READY or STOPPED counts as a loudness reset too, so that an
        END and a PLAY that the node reads in one tick still give a new measurement. A PAUSE or END
        also ends the node's auto play (the node ends it itself on that request): the auto play this
        instance asks of the node is off from then on, without a click.

        This call is the only way a main plug-in asks a node to change its play state: the play
        parameters (369, 376) are the own input's, and none of their changes is a request. */
    void requestNodePlayState (int side, int shownState, int requestedState);

    /** A user's click of AUTO on the loudness screen of `side` (`on`: the state it asks for, the
        other one than the screen shows). When the side's loudness entry names a node, the node is
        asked to follow its host's transport or not: one more click of AUTO goes out, which the node
        takes whatever it had and whatever this instance asked before, and each screen that shows
        the node shows it as the node publishes it. The setting (370, 377) is the own input's and
        asks no node anything: a node's auto play is its user's, not the setting of whichever side
        shows it. */
    void requestNodeAutoPlay (int side, bool on);

    /** A user's choice of the loudness integration time (0..3) on the screen of `side`. When the
        side's loudness entry names a node, the node is asked to measure with it (one more choice):
        a running measurement ends there. This call is the only way a main plug-in asks a node for
        an integration time: the setting (383, 385) is the own input's, and routing a screen to a
        node asks it nothing. */
    void requestNodeIntegrationTime (int side, int choice);

    /** What this instance's users asked of the node `instanceId` so far (all zero before anything). */
    juce::ShmUserRequests getUserRequests (std::uint32_t instanceId) const;

    /** The tag of this nodes manager's session in the request bodies it writes (never 0). */
    std::uint16_t getSessionTag() const noexcept { return sessionTag; }

    Mask getLocalMeterMask (int side) const noexcept { return localMeterMask[side == 0 ? 0 : 1]; }

    /** The pipeline that serves node-entry parameter `naId` (398..437), or null. The screens and the
        HID bridges read its updater's display values as they read a local engine. */
    Shm_Pipeline* getPipeline (int naId) noexcept;

    /** The assignment record of node-entry parameter `naId`: {slot, instance id}. */
    std::pair<int, std::uint32_t> getAssignment (int naId) const;

    /** Schedules the release of `naId`'s pipeline 300 ms later (one pending per id). */
    void releaseNode (int naId, bool keepBinding, bool keepReaderEntry);

    bool hasPendingRemoval (int naId) const { return removers.contains (naId); }

    //==============================================================================
    // Recall and hub reset

    /** Points `naId` again at the entry's instance once a slot carries it: tries now, then once a
        second, and gives up after 11 failed tries (the entry is then cleared). An entry that names
        the saved id of an instance that took a fresh id names the instance itself. While it waits,
        a save carries the entry for `naId`; another source chosen for `naId` meanwhile (by the user,
        a screen, the host) ends it. */
    void recallSavedConnection (int naId, const juce::NodeEntry& saved);

    bool hasPendingRecall (int naId) const { return recallers.contains (naId); }

    /** Forgets every recall still waiting and the routing a running hub reset is to bring back: a
        state being applied brings its own routing, which an earlier one must not overwrite later. */
    void dropPendingRecalls();

    /** Snapshot of the routing, every routing cleared, then one step a tick: unmap with the closing
        flag, map again, recall every routing. Ignored while a reset runs. */
    void resetHub();

    int getTimerPhase() const noexcept { return timerPhase; }

    //==============================================================================
    // Screens

    int getScreenType (int side) const noexcept { return screenType[side == 0 ? 0 : 1]; }

    /** Pure tables. */
    static bool isRightScreenEntryParam (int naId) noexcept;
    static Mask nodeEntryKindBit (int naId) noexcept;
    static Mask screenTypeKindBit (int type) noexcept;
    static int nodeEntryMeterIndex (int naId) noexcept;
    static int quadVuEntryParamId (int side, int cell) noexcept;
    static bool isSameScreenFamily (int oldType, int newType) noexcept;
    static bool isRightScreenConfigParam (int naId) noexcept;
    static int getParamBandIndex (int naId) noexcept;

    /** The reader, the worker (for tests and the bridges). */
    juce::QsSharedMemoryReader& getReader() noexcept { return reader; }
    Shm_Worker& getWorker() noexcept { return worker; }

    static constexpr int firstEntry = 398;
    static constexpr int lastEntry = 437;
    static constexpr int removalDelayMs = 300;
    static constexpr int recallIntervalMs = 1000;
    static constexpr int maxRecallRetries = 10;
    static constexpr int defaultRoutingDelayMs = 1000;
    static constexpr std::uint32_t defaultColour = 0xFFE3A018;

private:
    /** What this instance asks of the node in a slot: the kinds (high half of `mask`) and, for each
        kind with settings, the settings it asks the node to measure by (those of a screen that shows
        that kind of the node, else those it asked last). */
    struct NodeRequest
    {
        std::uint32_t mask = 0;
        std::map<Mask, juce::ShmConfiguration> settings;
    };

    struct Assignment
    {
        int slot = -1;
        std::uint32_t instanceId = 0;
    };

    struct LabelParams
    {
        int name = -1, colour = -1, stereo = -1;
    };

    static LabelParams labelParamsOf (int naId) noexcept;

    enum class LabelRole { name, colour, stereo };
    void writeLabelParams (std::uint32_t id, LabelRole role, const juce::var& value);
    static bool isEntry (int naId) noexcept { return naId >= firstEntry && naId <= lastEntry; }
    Assignment& assignmentOf (int naId) { return assignments[static_cast<size_t> (naId - firstEntry)]; }

    void setNodeParamListening (bool on);
    bool settingChanged (int id, const juce::var& value);
    void resendIfShown (int side, std::initializer_list<int> types, int entryId, Mask kind, int meterIndex);
    void nodeEntryChanged (int naId, const juce::var& value);
    void setNodeEntryConnection (int naId, int side, Mask kind, const juce::NodeEntry& entry, bool connect);
    void unassignNodeElsewhere (int side, Mask kind, std::uint32_t id);
    void trackLabelUser (int param, std::uint32_t id, bool connect);
    void propagateStereoFlag (std::uint32_t id, bool stereo);
    void screenTypeChanged (int side, int type);
    bool isShownOn (int naId, int type) const noexcept;
    void registerShownPipelines (int side, int type);
    juce::ShmConfiguration configurationOf (int side, Mask kind, int meterIndex) const;

    /** The meter index of an entry of `side` that names node `nodeId` for `kind` (on a screen the side
        shows now, when `shownOnly`); nothing when none does. */
    std::optional<int> meterIndexNaming (int side, Mask kind, std::uint32_t nodeId, bool shownOnly) const;

    /** The settings of `kind` to ask node `nodeId` for (see placeNodeRequest). */
    juce::ShmConfiguration settingsToAsk (std::uint32_t nodeId, Mask kind, int side, int meterIndex, const NodeRequest& request) const;

    /** A session tag, 1..65535, that no other nodes manager made in this process before had (unless
        65535 were made): a main plug-in made again is a new session to the nodes. The first one of a
        process is random, so that one of a program started again matches its earlier one only by a
        chance of 1 in 65535. Any thread. */
    static std::uint16_t makeSessionTag();

    /** A user's click on a control of `entryId`'s screen, shown on `side` as one of `types`, that
        resets the node the entry names: one more of `counter` for that node, and a body of `kind`
        that carries it. Nothing when the screen is not shown or the entry names no node. */
    void requestNodeReset (int side, std::initializer_list<int> types, int entryId, Mask kind, int meterIndex,
                           std::uint8_t juce::ShmUserRequests::* counter);

    /** A node an entry names (not this instance) and the reader's slot that follows it. */
    struct RoutedNode
    {
        std::uint32_t id = 0;
        int slot = -1;
    };

    /** The node `entryId` names, when it names one that has a slot; nothing otherwise. */
    std::optional<RoutedNode> routedNodeOf (int entryId);

    /** Whether the side shows loudness and one of its loudness entries names node `nodeId`. */
    bool showsLoudnessOf (int side, std::uint32_t nodeId);

    /** The AUTO of `side`, else of the other side, when it shows node `nodeId`'s loudness; nothing
        while neither does. */
    std::optional<bool> offeredAutoPlayOf (std::uint32_t nodeId, int side);

    juce::InstanceIdGenerator::Resolution settleIdentity (const juce::ShmSegmentAccess& access) const;
    int attachReaderToNode (juce::NodeEntry& entry);
    int subscribeTo (std::uint32_t& id);
    void followRoutedNodes();
    void followNode (std::uint32_t id, int oldSlot);

    /** The kinds of node `id` in `slot` that a screen of this instance shows now: those of the
        entries that name the node there on the side that shows them. */
    Mask kindsShownOf (std::uint32_t id, int slot);

    /** Connects every entry that names node `id` in `slot` again (pipelines bound and read, requests
        placed with the users' requests as they stand) and puts the request into the node's slot at
        once. */
    void askAgain (std::uint32_t id, int slot);

    void runRemoval (int naId);
    bool isSourceAvailable (int naId, juce::NodeEntry& entry);
    void recallTick (int naId);
    /** Runs `step` after the delay while the recall `number` of `naId` still waits. */
    void afterRecallDelay (int naId, std::uint64_t number, int delayMs, std::function<void (Dwis_NodesManager&)> step);
    void applyRecalledSource (int naId, bool success, const juce::NodeEntry& entry);
    /** Forgets the recall of `naId`, if one waits, and the routing a save carries for it. */
    void endRecall (int naId);
    /** Stores an entry as this manager's own keeping of it (a recall, a node that came back under
        another id, this instance's new id, a hub reset, a source moved to another meter): no choice
        of a source for that meter, so a recall that waits for it goes on. */
    void setEntryItself (int naId, const juce::NodeEntry& entry);
    void snapshotNodeEntries();
    void runHubResetPhase();
    juce::NodeEntry ownEntry (std::uint32_t colour, const juce::String& name) const;
    void afterDelay (int delayMs, std::function<void (Dwis_NodesManager&)> fn);

    Dwis_PluginInstance& processor;
    Dwis_ParamsManager& params;
    std::unique_ptr<Dwis_DelayedCalls> ownDelayedCalls; // when the services bring none
    Dwis_NodesServices services;

    juce::Shm_Capture reader;
    std::vector<std::unique_ptr<Shm_Pipeline>> pipelines;
    std::array<Shm_Pipeline*, lastEntry - firstEntry + 1> pipelineTable {};
    Shm_Worker worker;

    // Written on the message thread, read on any thread.
    std::atomic<std::uint32_t> ownInstanceId { 0 };
    std::atomic<std::uint32_t> instanceIdToSave { 0 };
    std::uint32_t parentInstanceId = 0;
    bool cloneFlag = false;
    std::uint32_t savedInstanceId = 0;
    juce::String savedLabel;
    std::uint32_t savedColour = defaultColour;

    std::array<Assignment, lastEntry - firstEntry + 1> assignments {};
    std::map<int, NodeRequest> nodeRequests;

    // What users asked of each node, by instance id; every body for that node carries it. Kept while
    // this manager lives, also while no entry reads the node: counters that started again from 0
    // would read as clicks to a node that still remembers them.
    std::map<std::uint32_t, juce::ShmUserRequests> userRequests;
    const std::uint16_t sessionTag;
    std::array<Mask, 2> localMeterMask {};
    std::map<std::uint32_t, std::set<int>> labelUsers; // instance id -> name, colour and stereo params it feeds
    bool handover = false;
    bool writingEntryItself = false; // setEntryItself runs (message thread)
    bool connected = false;
    bool defaultRoutingPending = true;
    bool defaultRoutingScheduled = false;
    bool staleSignalPending = false; // the constructor found a stale segment: the next connection keeps its closing flag up

    std::array<int, 2> screenType {};
    std::array<Mask, 2> screenKind { 1, 1 };
    std::array<int, 2> vuVariant { 4, 4 };

    // Settings the request bodies carry, per side.
    std::array<juce::ShmKmeterSettings, 2> kmeterSettings {};
    std::array<std::array<juce::ShmLevelSettings, 8>, 2> levelSettings {};
    std::array<juce::ShmLufsSettings, 2> lufsSettings {};
    std::array<juce::ShmSpectrumSettings, 2> spectrumSettings {};
    std::array<juce::ShmCorrelationSettings, 2> correlationSettings {};
    std::array<std::int32_t, 2> vuStyle {};
    std::array<juce::ShmDorroughSettings, 2> dorroughSettings {};

    std::vector<juce::NodeEntry> nodeList;
    std::function<void (std::vector<juce::NodeEntry>)> nodeListCallback;
    int timerPhase = 0;
    mutable std::shared_mutex stateLock;

    struct Recaller
    {
        juce::NodeEntry entry;
        int tries = 0;
        std::uint64_t number = 0; // which recall: a step posted for a dropped one finds another number
    };
    struct Remover
    {
        bool keepBinding = false;
        bool keepReaderEntry = false;
    };
    std::map<int, Recaller> recallers;
    std::uint64_t lastRecallNumber = 0;
    std::map<int, Remover> removers;

    bool snapshotTaken = false;
    std::map<int, std::uint32_t> savedRouting;
    std::map<std::uint32_t, juce::String> nameSnapshot;
    std::map<std::uint32_t, std::uint32_t> colourSnapshot;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Dwis_NodesManager)
    JUCE_DECLARE_NON_COPYABLE (Dwis_NodesManager)
};
