#include "Dialwise/link/Dwis_NodesManager.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/Dwis_ParamsManager.h"
#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/ScreenSettingsMappers.h"
#include "framework/metering/MData_LUFS.h"
#include "shared/link/ShmShownKinds.h"
#include "shared/link/ShmText.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <map>
#include <mutex>
#include <random>

namespace
{

constexpr int tickIntervalMs = 1000;
constexpr int screenTypeParam[2] = { 510, 511 };
constexpr int vuStyleParam = 346;
constexpr int vuVariantParam[2] = { 485, 486 };
constexpr int dorroughTypeParam[2] = { 359, 360 };

// The first meter of every kind on both screens, in the order the default routing sets them.
constexpr int defaultRoutingEntries[] = { 398, 399, 400, 408, 416, 418, 420, 421, 422, 423, 428, 432, 436, 437 };

int sideOf (int naId) noexcept { return Dwis_NodesManager::isRightScreenEntryParam (naId) ? 1 : 0; }

/** The instance ids that the nodes managers of this process carry, by manager. Any thread; a
    manager that settles its id holds `lock` from its look at the others to its own hold, so that two
    settling at once on two threads never take one id. */
class NodesManagerLiveIds
{
public:
    static std::recursive_mutex& lock()
    {
        static std::recursive_mutex m;
        return m;
    }

    static void hold (std::uint32_t id, const void* owner)
    {
        const std::lock_guard guard (lock());
        holders()[owner] = id;
    }

    static void release (const void* owner)
    {
        const std::lock_guard guard (lock());
        holders().erase (owner);
    }

    static bool isHeldByAnother (std::uint32_t id, const void* owner)
    {
        const std::lock_guard guard (lock());
        return std::any_of (holders().begin(), holders().end(), [&] (const auto& h) { return h.first != owner && h.second == id; });
    }

private:
    static std::map<const void*, std::uint32_t>& holders()
    {
        static std::map<const void*, std::uint32_t> h;
        return h;
    }
};

juce::NodeEntry entryOf (const Dwis_ParamsManager& params, int naId)
{
    return juce::NodeEntry::fromNaValue (params.getNaValue (naId));
}

bool isVuReferenceShiftParam (int id) noexcept
{
    return id == DwisNa::vu1ReferenceShift || id == DwisNa::vu2ReferenceShift || id == DwisNa::ppmReferenceShift;
}

/** The manager is the one writer of its VU readers' shift (the style's, none for dBFS), as the
    processor is of its own engine's: the screens and the unit's bridges only add it to what they
    show. A reader restarts its needles only on a shift that differs from its own. */
void applyVuReferenceShifts (Dwis_NodesManager& manager, const Dwis_ParamsManager& params)
{
    const auto id = DwisNa::vuReferenceShiftOfStyle (juce::QsParamsManager::naValueAsInt (params.getNaValue (vuStyleParam)));
    const auto shift = id < 0 ? 0.0f : static_cast<float> (juce::QsParamsManager::naValueAsInt (params.getNaValue (id)));

    for (int side = 0; side < 2; ++side)
        for (int cell = 0; cell < 4; ++cell)
            if (auto* p = dynamic_cast<ShmPipeline_VU_dbfs*> (manager.getPipeline (Dwis_NodesManager::quadVuEntryParamId (side, cell))))
                p->getKindUpdater().setReferenceShift (shift);
}

} // namespace

//==============================================================================
Dwis_NodesManager::Dwis_NodesManager (Dwis_PluginInstance& owner, Dwis_NodesServices nodesServices)
    : processor (owner),
      params (owner.getDwisParamsManager()),
      ownDelayedCalls (nodesServices.delayedCalls == nullptr ? Dwis_DelayedCalls::makeMessageThreadCalls() : nullptr),
      services (nodesServices),
      reader (*services.sharedMemory, *services.segmentClock),
      worker (*services.engineClock),
      sessionTag (makeSessionTag())
{
    if (services.delayedCalls == nullptr)
        services.delayedCalls = ownDelayedCalls.get();

    const auto& clock = *services.engineClock;

    // The pipelines, one per node-entry group and side; LUFS A and B of a side share one.
    for (int side = 0; side < 2; ++side)
    {
        const auto add = [this] (std::unique_ptr<Shm_Pipeline> p, std::initializer_list<int> ids) {
            for (const auto id : ids)
                pipelineTable[static_cast<size_t> (id - firstEntry)] = p.get();

            pipelines.push_back (std::move (p));
        };

        for (int cell = 0; cell < 4; ++cell)
            add (std::make_unique<ShmPipeline_VU_dbfs> (428 + 4 * side + cell, cell, reader, 0x0200, clock), { 428 + 4 * side + cell });

        add (std::make_unique<ShmPipeline_LUFS> (416 + 2 * side, 0, reader, 0x0010, clock), { 416 + 2 * side, 417 + 2 * side });
        add (std::make_unique<ShmPipeline_CORR> (422 + side, 0, reader, 0x0040, 30, clock), { 422 + side });
        add (std::make_unique<ShmPipeline_CORR> (424 + side, 0, reader, 0x0080, 10, clock), { 424 + side });
        add (std::make_unique<ShmPipeline_CORR> (426 + side, 0, reader, 0x0100, 3, clock), { 426 + side });
        add (std::make_unique<ShmPipeline_KMTR> (398 + side, 0, reader, 0x0002, clock), { 398 + side });
        add (std::make_unique<ShmPipeline_DORR> (436 + side, 0, reader, 0x0400, clock), { 436 + side });
        add (std::make_unique<ShmPipeline_FFT> (420 + side, 0, reader, 0x0020, clock), { 420 + side });

        for (int meter = 0; meter < 8; ++meter)
            add (std::make_unique<ShmPipeline_LVL> (400 + 8 * side + meter, meter, reader, 0x0004, clock), { 400 + 8 * side + meter });
    }

    for (auto& side : lufsSettings)
    {
        side = juce::ShmLufsSettings::nodeDefaults();
        side.truePeakLimit = 0.0f;
    }

    for (auto& side : spectrumSettings)
        side = { 0, 1, 1, { 0x00, 0xF4, 0xE8, 0xDC, 0xD0, 0xC4, 0xB8, 0xAC, 0xA0 } };

    for (auto& side : correlationSettings)
        side = { 1, 1 };

    for (auto& side : kmeterSettings)
        side = { 0, 1, 1, 1, 1, 0, 0 };

    for (auto& side : levelSettings)
        side.fill ({ 0, 1, 0 });

    setNodeParamListening (true);

    // A segment whose readers all died 3 s ago or more is asked to close, so that its nodes let go
    // of it and attach afresh. The nodes see the flag at their next tick; the connection below
    // raises it again after its own open cleared it.
    {
        juce::QsSharedMemorySegment probe ("DWIS READER: PROBE", *services.sharedMemory, *services.segmentClock);

        if (probe.openExisting())
        {
            // A heartbeat of 0 was never written: the segment was made by a node, not left by readers.
            const auto heartbeat = std::atomic_ref<std::uint32_t> (probe.header()->readerHeartbeat).load();

            if (heartbeat != 0 && probe.access().isReaderHeartbeatStale())
            {
                probe.access().setClosing (true);
                staleSignalPending = true;
            }

            probe.close();
        }
    }

    connectToSegment (true);

    if (services.startTimer)
        startTimer (tickIntervalMs);
}

Dwis_NodesManager::~Dwis_NodesManager()
{
    NodesManagerLiveIds::release (this);
    stopTimer();
    setNodeParamListening (false);
    masterReference.clear();
    recallers.clear();
    removers.clear();
    nodeListCallback = nullptr;
    worker.setEnabled (false);
    worker.clear();
}

void Dwis_NodesManager::afterDelay (int delayMs, std::function<void (Dwis_NodesManager&)> fn)
{
    services.delayedCalls->callAfter (delayMs, [weak = juce::WeakReference<Dwis_NodesManager> (this), f = std::move (fn)] {
        if (auto* self = weak.get())
            f (*self);
    });
}

//==============================================================================
void Dwis_NodesManager::prepareToPlay (double sampleRate, int blockSize, int channels)
{
    for (auto& p : pipelines)
    {
        const auto kind = p->getKind();
        p->getUpdater().prepare (sampleRate, kind == 0x0020 ? 4096 : blockSize, kind == 0x0004 ? 2 : channels);
    }

    connectToSegment (false);
}

void Dwis_NodesManager::connectToSegment (bool force)
{
    // The id this instance had before this connection.
    std::uint32_t previousId = 0;

    {
        const std::unique_lock guard (stateLock);

        if (reader.getSegment().isMapped() && ! force)
            return;

        // The entries held under the id this instance had; connecting forgets them.
        previousId = ownInstanceId.load();
        const auto previousEntries = reader.attachedEntries();

        // The reader's own lock is held by connect, so no read of the reader thread sees the view go.
        if (! reader.connect (juce::QsSharedMemorySegment::segmentName()))
            return;

        auto access = reader.getSegment().access();

        // Opening clears the closing flag; the signal to the nodes of a stale segment must outlive
        // this connection, so it goes up again, unless this connection made the segment afresh.
        if (std::exchange (staleSignalPending, false) && ! reader.getSegment().didInitialise())
            access.setClosing (true);

        // A segment that a node made has no reader heartbeat yet: this reader is alive now.
        access.storeReaderHeartbeat();

        {
            const std::lock_guard settling (NodesManagerLiveIds::lock());
            const auto resolution = settleIdentity (access);
            ownInstanceId = resolution.id;
            instanceIdToSave = resolution.id;
            parentInstanceId = resolution.parentId;
            cloneFlag = resolution.cloned;
            NodesManagerLiveIds::hold (ownInstanceId, this);
        }

        // Entries of an id this instance no longer carries would make their nodes measure for
        // nobody for five minutes: they are left (each only while still owned by that id).
        if (previousId != 0 && previousId != ownInstanceId)
            for (const auto& [slot, entry] : previousEntries)
                access.leaveEntry (slot, entry, previousId);

        if (! processor.isHostLabelFlagSet() && savedLabel.isNotEmpty())
        {
            processor.setInstanceLabel (savedLabel);
            processor.setInstanceColour (savedColour);
        }

        reader.getSegment().setDescriptiveName ("DWIS READER: " + processor.getInstanceLabel());
        reader.setSubscriberId (ownInstanceId);
        connected = true;
    }

    // Entries that read this instance itself still do under the id it carries now: left on the old
    // one, they would read no instance, and its own meters they run would never be released.
    if (previousId != 0 && previousId != ownInstanceId)
    {
        for (int id = firstEntry; id <= lastEntry; ++id)
        {
            auto entry = entryOf (params, id);

            if (entry.instanceId != previousId)
                continue;

            entry.instanceId = ownInstanceId;
            setEntryItself (id, entry);
        }
    }

    if (! defaultRoutingScheduled)
    {
        defaultRoutingScheduled = true;
        afterDelay (defaultRoutingDelayMs, [] (Dwis_NodesManager& m) { m.updateOwnInstanceEntry(); });
    }
}

juce::InstanceIdGenerator::Resolution Dwis_NodesManager::settleIdentity (const juce::ShmSegmentAccess& access) const
{
    // Held elsewhere: by a node's slot, by another main of this process (a duplicated track or
    // device), or by a main elsewhere that subscribes to a node with it (one project opened twice).
    // This instance's own entries carry its own id, so they are no sign of another main.
    const auto heldElsewhere = [this, &access] (std::uint32_t id)
    {
        return access.isInstanceIdInUse (id) || NodesManagerLiveIds::isHeldByAnother (id, this)
            || (id != ownInstanceId && access.isSubscriberActive (id));
    };

    // Mapping again (a hub reset, a state of this instance's own loaded again), it keeps the id it
    // has, a clone's too, so that what points at it still does; unless someone else took it since.
    const auto keepsItsId = ownInstanceId != 0
                            && (savedInstanceId == 0 || savedInstanceId == ownInstanceId || (cloneFlag && parentInstanceId == savedInstanceId));

    if (keepsItsId && ! heldElsewhere (ownInstanceId))
        return { ownInstanceId, parentInstanceId, cloneFlag };

    // A saved id that another live main or node carries gives a fresh id, with the saved one as its
    // parent: two mains with one id would share one request entry in every node they both read.
    return juce::InstanceIdGenerator::resolve (savedInstanceId, heldElsewhere);
}

void Dwis_NodesManager::setSavedIdentity (std::uint32_t id, const juce::String& label, std::uint32_t colour)
{
    // Until a connection settles it, the loaded id is this instance's: a host that cannot map the
    // segment saves it back, so that the entries naming it still name this instance.
    instanceIdToSave = id;
    savedInstanceId = id;
    savedLabel = label;
    savedColour = colour;
}

juce::NodeEntry Dwis_NodesManager::ownEntry (std::uint32_t colour, const juce::String& name) const
{
    juce::NodeEntry e;
    e.slot = juce::NodeEntry::noSlot;
    e.instanceId = ownInstanceId;
    e.colour = colour;
    e.channelMode = processor.isStereoProcessor() ? juce::NodeEntry::stereo : juce::NodeEntry::mono;
    e.setName (name);
    return e;
}

void Dwis_NodesManager::updateOwnInstanceEntry()
{
    if (! defaultRoutingPending || ownInstanceId == 0)
        return;

    defaultRoutingPending = false;

    // A routing made in the meantime (by the user, the host or a loaded preset) is not overwritten.
    for (int id = firstEntry; id <= lastEntry; ++id)
        if (entryOf (params, id).isAssigned())
            return;

    const auto value = juce::NodeEntry::toNaValue (ownEntry (defaultColour, "Dialwise"));

    // A new instance routing itself is part of setting it up: the host, which has just created it,
    // is not told of a change (it still saves the routing with the project).
    const Dwis_ParamsManager::ScopedSetUpChanges setUp (params);

    // The screens show what the routing feeds, rather than the intro screen on both.
    params.addScreenMeterType (0, juce::qs::dsp_meter::ScreenType::loudnessA);
    params.addScreenMeterType (1, juce::qs::dsp_meter::ScreenType::spectrum);

    for (const auto id : defaultRoutingEntries)
        params.setNaParam (nullptr, id, value);

    // The names, colours and channel modes the meters show of their source are the instance's own
    // from the start, as part of the set-up; a later scan then finds nothing of it to change.
    const auto own = ownEntry (processor.getInstanceColour(), processor.getInstanceLabel());
    propagateStereoFlag (own.instanceId, own.channelMode == juce::NodeEntry::stereo);
    writeLabelParams (own.instanceId, LabelRole::name, own.getName());
    writeLabelParams (own.instanceId, LabelRole::colour, static_cast<int> (own.colour));
}

//==============================================================================
const std::vector<juce::NodeEntry>& Dwis_NodesManager::scanNodes()
{
    std::vector<juce::NodeEntry> fresh;
    fresh.push_back (ownEntry (processor.getInstanceColour(), processor.getInstanceLabel()));

    auto& segment = reader.getSegment();

    if (segment.isMapped())
    {
        auto access = segment.access();

        for (int slot = 0; slot < juce::ShmLayout::numSlots; ++slot)
        {
            if (! access.isInUse (slot))
                continue;

            // The main side releases the slots of dead nodes (only the node it saw dead).
            if (! access.isAlive (slot))
            {
                access.releaseDeadSlot (slot);
                continue;
            }

            const auto id = access.instanceId (slot);

            if (id == 0)
                continue; // a slot being claimed right now

            juce::NodeEntry e;
            e.slot = slot;
            e.instanceId = id;
            e.colour = access.colour (slot);
            e.channelMode = access.isStereo (slot) ? juce::NodeEntry::stereo : juce::NodeEntry::mono;
            e.setName (juce::String::fromUTF8 (access.label (slot).c_str()));
            fresh.push_back (e);
        }
    }

    nodeList.resize (fresh.size());

    for (size_t k = 0; k < fresh.size(); ++k)
    {
        if (fresh[k] == nodeList[k])
            continue;

        nodeList[k] = fresh[k];
        const auto& e = nodeList[k];
        propagateStereoFlag (e.instanceId, e.channelMode == juce::NodeEntry::stereo);

        // Only the parameters that show the instance follow. Its label and colour are where they
        // were read from (the processor's, the host's label staying the host's, or the node's slot),
        // and writing them back could undo a name or colour the node gave itself since: the node
        // would then take that old name as one a user gave it.
        writeLabelParams (e.instanceId, LabelRole::name, e.getName());
        writeLabelParams (e.instanceId, LabelRole::colour, static_cast<int> (e.colour));
    }

    return nodeList;
}

void Dwis_NodesManager::setNodeListCallback (std::function<void (std::vector<juce::NodeEntry>)> callback)
{
    const std::unique_lock guard (stateLock);
    nodeListCallback = std::move (callback);
}

bool Dwis_NodesManager::isNodeAssigned (const juce::NodeEntry& entry) const
{
    if (entry.instanceId == ownInstanceId && ownInstanceId != 0)
        return localMeterMask[0] != 0 || localMeterMask[1] != 0;

    if (entry.slot < 0)
        return false;

    return std::any_of (pipelines.begin(), pipelines.end(), [&] (const auto& p) { return p->getSlot() == entry.slot; });
}

void Dwis_NodesManager::timerCallback()
{
    if (timerPhase != 0)
    {
        runHubResetPhase();
        timerPhase = (timerPhase + 1) % 6;
        return;
    }

    // The name and colour calls of the scan take the state lock themselves.
    if (reader.getSegment().isMapped())
        reader.getSegment().access().storeReaderHeartbeat();

    scanNodes();

    // A node whose slot the scan (or another main) released, that came back in another slot, or
    // whose entry another main took over, is subscribed to again; one that no longer serves what a
    // screen shows of it is asked again: the meters it feeds come back within a tick.
    followRoutedNodes();

    if (nodeListCallback)
        nodeListCallback (nodeList);
}

//==============================================================================
void Dwis_NodesManager::setInstanceName (std::uint32_t id, const juce::String& name)
{
    if (id == 0)
        return;

    if (id == ownInstanceId)
    {
        processor.setInstanceLabel (name);
        processor.setHostLabelFlag (false);
        reader.getSegment().setDescriptiveName ("DWIS READER: " + name);
    }
    else
    {
        const std::shared_lock guard (stateLock);
        auto found = id;
        const auto slot = reader.findNodeSlot (found);

        if (slot >= 0)
            reader.getSegment().access().setLabel (slot, name.toStdString());
    }

    writeLabelParams (id, LabelRole::name, name);
}

juce::String Dwis_NodesManager::getInstanceName (std::uint32_t id) const
{
    if (id == ownInstanceId && id != 0)
        return processor.getInstanceLabel();

    const std::shared_lock guard (stateLock);
    auto found = id;
    const auto slot = reader.findNodeSlot (found);
    return slot >= 0 ? juce::String::fromUTF8 (reader.getSegment().access().label (slot).c_str()) : juce::String();
}

bool Dwis_NodesManager::isInstanceAvailable (std::uint32_t id) const
{
    if (id == 0)
        return false;

    if (id == ownInstanceId)
        return true;

    const std::shared_lock guard (stateLock);
    auto found = id;
    return reader.findNodeSlot (found) >= 0;
}

void Dwis_NodesManager::setInstanceColour (std::uint32_t id, std::uint32_t argb)
{
    if (id == 0)
        return;

    auto shown = argb;

    if (id == ownInstanceId)
    {
        processor.setInstanceColour (argb | 0xFF000000u);
        processor.setHostLabelFlag (false);

        // The meters show the colour the own input reads as (black reads as the default).
        shown = processor.getInstanceColour();
    }
    else
    {
        const std::shared_lock guard (stateLock);
        auto found = id;
        const auto slot = reader.findNodeSlot (found);

        if (slot >= 0)
            reader.getSegment().access().setColour (slot, argb);
    }

    writeLabelParams (id, LabelRole::colour, static_cast<int> (shown));
}

std::uint32_t Dwis_NodesManager::getInstanceColour (std::uint32_t id) const
{
    if (id == ownInstanceId && id != 0)
        return processor.getInstanceColour() | 0xFF000000u;

    const std::shared_lock guard (stateLock);
    auto found = id;
    const auto slot = reader.findNodeSlot (found);
    return slot >= 0 ? reader.getSegment().access().colour (slot) : defaultColour;
}

void Dwis_NodesManager::propagateStereoFlag (std::uint32_t id, bool stereo)
{
    if (id == 0)
        return;

    writeLabelParams (id, LabelRole::stereo, stereo);
}

void Dwis_NodesManager::writeLabelParams (std::uint32_t id, LabelRole role, const juce::var& value)
{
    const auto it = labelUsers.find (id);

    if (it == labelUsers.end())
        return;

    // A copy: the writes call listeners, which may change the users.
    const auto users = it->second;

    // The names and colours the entries show follow their source. They are saved with the state, so
    // the host hears of a change of them (a value written again unchanged is no change).

    for (const auto p : users)
    {
        for (int naId = firstEntry; naId <= lastEntry; ++naId)
        {
            const auto labels = labelParamsOf (naId);
            const auto match = role == LabelRole::name ? labels.name : role == LabelRole::colour ? labels.colour : labels.stereo;

            if (match == p)
            {
                params.setNaParam (nullptr, p, value);
                break;
            }
        }
    }
}

void Dwis_NodesManager::trackLabelUser (int param, std::uint32_t id, bool connect)
{
    if (id == 0 || param < 0)
        return;

    if (connect)
    {
        labelUsers[id].insert (param);
        params.setNaParam (nullptr, param, params.getNaValue (param)); // its listeners refresh
        return;
    }

    if (const auto it = labelUsers.find (id); it != labelUsers.end())
    {
        it->second.erase (param);

        if (it->second.empty())
            labelUsers.erase (it);
    }
}

//==============================================================================
// Tables

bool Dwis_NodesManager::isRightScreenEntryParam (int id) noexcept
{
    return id == 399 || (id >= 408 && id <= 415) || id == 418 || id == 419 || id == 421 || id == 423 || id == 425
        || id == 427 || (id >= 432 && id <= 435) || id == 437;
}

Dwis_NodesManager::Mask Dwis_NodesManager::nodeEntryKindBit (int id) noexcept
{
    if (id == 398 || id == 399) return 0x0002;
    if (id >= 400 && id <= 415) return 0x0004;
    if (id >= 416 && id <= 419) return 0x0010;
    if (id == 420 || id == 421) return 0x0020;
    if (id == 422 || id == 423) return 0x0040;
    if (id == 424 || id == 425) return 0x0080;
    if (id == 426 || id == 427) return 0x0100;
    if (id >= 428 && id <= 435) return 0x0200;
    if (id == 436 || id == 437) return 0x0400;
    return 0x0001;
}

Dwis_NodesManager::Mask Dwis_NodesManager::screenTypeKindBit (int type) noexcept
{
    switch (type)
    {
        case 3: return 0x0002;
        case 4: return 0x0004;
        case 5: case 6: case 7: case 8: return 0x0010;
        case 9: return 0x0020;
        case 10: return 0x0040;
        case 11: return 0x0080;
        case 12: return 0x0100;
        case 13: case 14: return 0x0200;
        case 15: return 0x0400;
        default: return 0x0001;
    }
}

int Dwis_NodesManager::nodeEntryMeterIndex (int id) noexcept
{
    if (id >= 400 && id <= 415) return (id - 400) % 8;
    if (id >= 428 && id <= 435) return (id - 428) % 4;
    return 0;
}

int Dwis_NodesManager::quadVuEntryParamId (int side, int cell) noexcept
{
    if (cell < 0 || cell > 3)
        return -1;

    return (side == 0 ? 428 : 432) + cell;
}

bool Dwis_NodesManager::isSameScreenFamily (int oldType, int t) noexcept
{
    if (t > 17)
        return true;

    if (t >= 5 && t <= 8) return oldType >= 5 && oldType <= 8;
    if (t >= 10 && t <= 12) return oldType >= 10 && oldType <= 12;
    if (t == 13 || t == 14) return oldType == 13 || oldType == 14;
    return oldType == t;
}

Dwis_NodesManager::LabelParams Dwis_NodesManager::labelParamsOf (int id) noexcept
{
    if (id == 398 || id == 399) return { 469 + (id - 398), 477 + (id - 398), -1 };

    if (id >= 400 && id <= 415)
    {
        // Four groups of four meters: names, colours and stereo flags 20 ids apart.
        const auto group = (id - 400) / 4;
        const auto n = (id - 400) % 4;
        const auto base = 68 + 20 * group;
        return { base + n, base + 4 + n, base + 16 + n };
    }

    if (id >= 416 && id <= 419) return { 471 + (id - 416) / 2, 479 + (id - 416) / 2, -1 };
    if (id == 420 || id == 421) return { 473 + (id - 420), 481 + (id - 420), -1 };
    if (id >= 422 && id <= 427) return { 475 + (id - 422) % 2, 483 + (id - 422) % 2, -1 };
    if (id >= 428 && id <= 435) return { 330 + 2 * (id - 428), 331 + 2 * (id - 428), -1 };
    if (id == 436 || id == 437) return { 355 + (id - 436), 357 + (id - 436), -1 };
    return {};
}

Shm_Pipeline* Dwis_NodesManager::getPipeline (int naId) noexcept
{
    return isEntry (naId) ? pipelineTable[static_cast<size_t> (naId - firstEntry)] : nullptr;
}

std::pair<int, std::uint32_t> Dwis_NodesManager::getAssignment (int naId) const
{
    if (! isEntry (naId))
        return { -1, 0 };

    const auto& a = assignments[static_cast<size_t> (naId - firstEntry)];
    return { a.slot, a.instanceId };
}

std::uint32_t Dwis_NodesManager::getRequestMask (int slot) const
{
    const auto it = nodeRequests.find (slot);
    return it != nodeRequests.end() ? it->second.mask : 0u;
}

//==============================================================================
// Listener

void Dwis_NodesManager::setNodeParamListening (bool on)
{
    const auto listen = [this, on] (int id, bool initialCall) {
        if (on)
            params.addNaListener (this, id, ! initialCall);
        else
            params.removeNaListener (this, id);
    };

    listen (screenTypeParam[0], true);
    listen (screenTypeParam[1], true);

    for (int id = firstEntry; id <= lastEntry; ++id)
        listen (id, true);

    listen (vuStyleParam, true);

    for (const auto id : { DwisNa::vu1ReferenceShift, DwisNa::vu2ReferenceShift, DwisNa::ppmReferenceShift, DwisNa::vuKeepMaximum })
        listen (id, true);
    listen (vuVariantParam[0], true);
    listen (vuVariantParam[1], true);
    listen (dorroughTypeParam[0], true);
    listen (dorroughTypeParam[1], true);

    for (const auto id : { 505, 506, 507 })
        listen (id, true);

    for (int id = 446; id <= 451; ++id)
        listen (id, false); // loudness resets: triggers, not states

    for (int id = 369; id <= 386; ++id)
        listen (id, true);

    for (int id = 266; id <= 287; ++id)
        listen (id, true);

    for (const auto id : { 315, 328, 316, 329, 387, 288, 294, 291, 297, 292, 298, 293, 299 })
        listen (id, true);

    for (int id = 24; id <= 35; ++id)
        listen (id, true);

    for (const auto first : { 80, 100, 120, 140 })
        for (int n = 0; n < 4; ++n)
            listen (first + n, false);

    for (int id = 452; id <= 467; ++id)
        listen (id, false);
}

bool Dwis_NodesManager::isRightScreenConfigParam (int id) noexcept
{
    return (id >= 30 && id <= 35) || (id >= 120 && id <= 127) || (id >= 140 && id <= 147)
        || (id >= 267 && id <= 287 && id % 2 == 1) || id == 294 || (id >= 297 && id <= 299) || id == 328 || id == 329
        || (id >= 376 && id <= 382) || id == 385 || id == 386 || id == 447 || id == 449 || id == 451 || (id >= 460 && id <= 467);
}

int Dwis_NodesManager::getParamBandIndex (int id) noexcept
{
    for (const auto first : { 80, 120 })
        if (id >= first && id < first + 4)
            return id - first;

    for (const auto first : { 100, 140 })
        if (id >= first && id < first + 4)
            return 4 + id - first;

    if (id >= 452 && id <= 467)
        return (id - 452) % 8;

    if (id >= 400 && id <= 415)
        return (id - 400) % 8;

    return -1;
}

void Dwis_NodesManager::resendIfShown (int side, std::initializer_list<int> types, int entryId, Mask kind, int meterIndex)
{
    const auto shown = screenType[static_cast<size_t> (side)];

    if (std::find (types.begin(), types.end(), shown) == types.end())
        return;

    // Only to a node the entry names: its pipeline stays bound to the node it showed last while the
    // entry names the own input, and that node is asked for nothing any more.
    if (const auto node = routedNodeOf (entryId))
        placeNodeRequest (node->slot, side, kind, true, meterIndex);
}

bool Dwis_NodesManager::settingChanged (int id, const juce::var& value)
{
    const auto side = isRightScreenConfigParam (id) ? 1 : 0;
    const auto s = static_cast<size_t> (side);

    if (id == 387)
    {
        // The holds of a node's K-meter are made here, by the side's updater, from the node's levels.
        const auto holdSeconds = Shm_Updater_KMTR::Response::holdSecondsOfChoice (juce::QsParamsManager::naValueAsInt (value));

        for (int k = 0; k < 2; ++k)
        {
            if (auto* kmtr = dynamic_cast<ShmPipeline_KMTR*> (getPipeline (398 + k)))
                kmtr->getKindUpdater().setHoldTime (holdSeconds);

            applyKmeterScreenParam (id, kmeterSettings[static_cast<size_t> (k)], value);
            resendIfShown (k, { 3 }, 398 + k, 0x0002, -1);
        }

        return true;
    }

    if (id >= 24 && id <= 35)
    {
        applyKmeterScreenParam (id, kmeterSettings[s], value);

        // The side's display takes the scale too: its bars stop at the scale's full scale.
        if (id == 24 || id == 30)
            if (auto* kmtr = dynamic_cast<ShmPipeline_KMTR*> (getPipeline (398 + side)))
                kmtr->getKindUpdater().setScale (juce::QsParamsManager::naValueAsInt (value));

        resendIfShown (side, { 3 }, 398 + side, 0x0002, -1);
        return true;
    }

    if (id >= 446 && id <= 451)
    {
        // A click on the loudness screen: its trigger flips (and a load never sets it).
        using Requests = juce::ShmUserRequests;
        const auto counter = id <= 447 ? &Requests::loudnessResets : id <= 449 ? &Requests::truePeakResets : &Requests::momentaryResets;
        requestNodeReset (side, { 5, 6, 7, 8 }, 416 + 2 * side, 0x0010, -1, counter);
        return true;
    }

    if ((id >= 266 && id <= 287) || (id >= 369 && id <= 386))
    {
        applyLufsScreenParam (id, lufsSettings[s], value);
        resendIfShown (side, { 5, 6, 7, 8 }, 416 + 2 * side, 0x0010, -1);
        return true;
    }

    if (const auto band = getParamBandIndex (id); band >= 0 && ((id >= 80 && id <= 143) || (id >= 452 && id <= 467)))
    {
        auto* level = dynamic_cast<ShmPipeline_LVL*> (getPipeline (400 + 8 * side + band));
        auto& record = levelSettings[s][static_cast<size_t> (band)];

        if (id >= 452)
        {
            if (screenType[s] != 4)
                return true;

            level->resetDisplay();
            level->getKindUpdater().expireHolds();

            // A click on the meter: the node's clips are reset (one reset for all its meters).
            requestNodeReset (side, { 4 }, 400 + 8 * side + band, 0x0004, band, &juce::ShmUserRequests::levelClipResets);
            return true;
        }

        if (const auto rms = juce::QsParamsManager::naValueAsInt (value); rms != level->getKindUpdater().getRmsMode())
        {
            level->getKindUpdater().setRmsMode (rms);
            level->resetDisplay();
        }

        applyLevelScreenParam (id, record, value);
        resendIfShown (side, { 4 }, 400 + 8 * side + band, 0x0004, band);
        return true;
    }

    if (id == 315 || id == 328 || id == 316 || id == 329)
    {
        auto& record = correlationSettings[s];
        const auto on = static_cast<std::uint8_t> (juce::QsParamsManager::naValueAsInt (value) != 0 ? 1 : 0);
        (id == 315 || id == 328 ? record.showPhase : record.sdColour) = on;

        const auto shown = screenType[s];

        if (shown >= 10 && shown <= 12)
            resendIfShown (side, { shown }, 422 + 2 * (shown - 10) + side, screenTypeKindBit (shown), -1);

        return true;
    }

    if (id == 288 || id == 294)
    {
        const auto* block = value.getBinaryData();

        if (block == nullptr || block->getSize() < 9)
            return true;

        const auto* bytes = static_cast<const std::uint8_t*> (block->getData());
        const auto last = static_cast<std::int8_t> (bytes[8]);

        if (auto* rta = dynamic_cast<ShmPipeline_FFT*> (getPipeline (420 + side)))
            rta->getKindUpdater().setRange (last == -96 ? 32.0f : last == -48 ? 16.0f : 8.0f);

        if (block->getSize() == 9)
            std::copy (bytes, bytes + 9, spectrumSettings[s].grid.begin());

        resendIfShown (side, { 9 }, 420 + side, 0x0020, -1);
        return true;
    }

    if ((id >= 291 && id <= 293) || (id >= 297 && id <= 299))
    {
        auto& record = spectrumSettings[s];
        const auto v = juce::QsParamsManager::naValueAsInt (value) != 0 ? 1 : 0;
        const auto which = (id - 291) % 6;

        if (which == 0) record.sdColour = static_cast<std::uint8_t> (v);
        else if (which == 1) record.showPeaks = static_cast<std::uint8_t> (v);
        else record.mode = v;

        resendIfShown (side, { 9 }, 420 + side, 0x0020, -1);
        return true;
    }

    if (id == 507)
    {
        // A click on either Dorrough screen (both sides share the trigger): each side's display lets
        // go of its held peaks, and each node a shown screen names is asked for one reset, also one
        // that both sides show.
        std::vector<std::uint32_t> asked;

        for (int k = 0; k < 2; ++k)
        {
            if (auto* pipeline = dynamic_cast<ShmPipeline_DORR*> (getPipeline (436 + k)))
                pipeline->getKindUpdater().resetPeakHolds();

            const auto node = routedNodeOf (436 + k);

            if (screenType[static_cast<size_t> (k)] != 15 || ! node.has_value() || std::find (asked.begin(), asked.end(), node->id) != asked.end())
                continue;

            asked.push_back (node->id);
            requestNodeReset (k, { 15 }, 436 + k, 0x0400, -1, &juce::ShmUserRequests::dorroughHoldResets);
        }

        return true;
    }

    if (id >= 505 && id <= 506)
    {
        for (int k = 0; k < 2; ++k)
        {
            auto& record = dorroughSettings[static_cast<size_t> (k)];

            const auto v = juce::QsParamsManager::naValueAsInt (value);
            auto* pipeline = dynamic_cast<ShmPipeline_DORR*> (getPipeline (436 + k));

            // The node measures with the record's settings; this side's display of the node's
            // results holds and shifts with the same ones.
            if (id == 505)
            {
                record.peakHoldTimeId = v;

                if (pipeline != nullptr)
                    pipeline->getKindUpdater().setHoldMode (v);
            }
            else
            {
                record.referenceShift = static_cast<float> (v);

                if (pipeline != nullptr)
                    pipeline->getKindUpdater().setReferenceShift (static_cast<float> (v));
            }

            resendIfShown (k, { 15 }, 436 + k, 0x0400, -1);
        }

        return true;
    }

    return false;
}

void Dwis_NodesManager::paramChanged (int id, juce::var value)
{
    if (isEntry (id))
    {
        nodeEntryChanged (id, value);
        return;
    }

    if (settingChanged (id, value))
        return;

    const auto asInt = juce::QsParamsManager::naValueAsInt (value);

    if (id == screenTypeParam[0] || id == screenTypeParam[1])
    {
        screenTypeChanged (id == screenTypeParam[0] ? 0 : 1, asInt);
        return;
    }

    if (id == vuStyleParam)
    {
        for (int side = 0; side < 2; ++side)
        {
            vuStyle[static_cast<size_t> (side)] = asInt;

            for (int cell = 0; cell < 4; ++cell)
                if (auto* p = dynamic_cast<ShmPipeline_VU_dbfs*> (getPipeline (quadVuEntryParamId (side, cell))))
                    if (p->getKindUpdater().getStyle() != asInt)
                        p->getKindUpdater().setStyle (asInt);

            if (screenType[static_cast<size_t> (side)] == 13 || screenType[static_cast<size_t> (side)] == 14)
                registerShownPipelines (side, screenType[static_cast<size_t> (side)]);
        }

        applyVuReferenceShifts (*this, params);
        return;
    }

    if (isVuReferenceShiftParam (id))
    {
        applyVuReferenceShifts (*this, params);
        return;
    }

    if (id == DwisNa::vuKeepMaximum)
    {
        // The manager is the one writer of its VU readers' keep-maximum flag, as of their shift.
        for (int side = 0; side < 2; ++side)
            for (int cell = 0; cell < 4; ++cell)
                if (auto* p = dynamic_cast<ShmPipeline_VU_dbfs*> (getPipeline (quadVuEntryParamId (side, cell))))
                    p->getKindUpdater().setKeepMaximum (static_cast<bool> (value));

        return;
    }

    if (id == vuVariantParam[0] || id == vuVariantParam[1])
    {
        const auto side = id == vuVariantParam[0] ? 0 : 1;
        auto& stored = vuVariant[static_cast<size_t> (side)];

        if (asInt == stored || asInt < 0 || asInt > 4)
            return;

        const auto cell = asInt == 4 ? stored : asInt;
        stored = asInt;

        if (const auto entryId = quadVuEntryParamId (side, cell); entryId >= 0)
        {
            const auto entry = entryOf (params, entryId);
            const auto& a = assignmentOf (entryId);

            if (entry.isAssigned() && a.instanceId == entry.instanceId)
                setNodeEntryConnection (entryId, side, 0x0200, { a.slot, a.instanceId, entry.colour, entry.channelMode, entry.name }, true);
        }

        return;
    }

    if (id == dorroughTypeParam[0] || id == dorroughTypeParam[1])
    {
        const auto side = id == dorroughTypeParam[0] ? 0 : 1;
        dorroughSettings[static_cast<size_t> (side)].scaleType = asInt;

        if (auto* p = dynamic_cast<ShmPipeline_DORR*> (getPipeline (436 + side)))
            if (p->getKindUpdater().getScaleType() != asInt)
                p->getKindUpdater().setScaleType (asInt);

        resendIfShown (side, { 15 }, 436 + side, 0x0400, -1);
    }
}

void Dwis_NodesManager::nodeEntryChanged (int id, const juce::var& value)
{
    const auto kind = nodeEntryKindBit (id);
    const auto side = sideOf (id);
    auto fresh = juce::NodeEntry::fromNaValue (value);
    auto& rec = assignmentOf (id);

    if (rec.instanceId == fresh.instanceId)
        return; // the same source again changes nothing

    // Another source chosen for this meter (by the user, a screen, the host) while a recall waits for
    // the one a state routed it to: that choice holds, now and in what is saved, and the recall ends.
    if (! writingEntryItself)
        endRecall (id);

    const auto requestedId = fresh.instanceId;
    auto slot = -1;

    if (fresh.instanceId != 0 && fresh.instanceId != ownInstanceId)
        slot = subscribeTo (fresh.instanceId);

    if (fresh.instanceId != requestedId)
    {
        // The node came back as a clone: the parameter follows its new id; the nested call connects.
        setEntryItself (id, fresh);
        return;
    }

    const auto oldSlot = rec.slot;
    const auto oldId = rec.instanceId;

    if (kind == 0x0200)
        params.setNaParam (nullptr, vuVariantParam[side], params.getNaValue (vuVariantParam[side]));

    if (kind == 0x0002)
        unassignNodeElsewhere (1 - side, kind, fresh.instanceId);
    else if (kind == 0x0004 || kind == 0x0200)
        unassignNodeElsewhere (side, kind, fresh.instanceId);

    // Another entry that shows the old node's kind (on the other side, or beside this one on a
    // loudness screen, whose entries A and B share the side's pipeline) still asks for it.
    auto shared = false;

    if (oldId != 0)
        for (int other = firstEntry; other <= lastEntry; ++other)
            if (other != id && nodeEntryKindBit (other) == kind && assignmentOf (other).instanceId == oldId)
                shared = true;

    rec = { slot, fresh.instanceId };

    const auto labels = labelParamsOf (id);

    for (const auto p : { labels.name, labels.colour, labels.stereo })
        trackLabelUser (p, oldId, false);

    // A node that another entry still shows keeps being asked, by the settings of the screens that
    // show it now (and its loudness body offers their AUTO).
    if (! handover && oldId != 0 && oldId != ownInstanceId)
        placeNodeRequest (oldSlot, side, kind, shared, nodeEntryMeterIndex (id));

    if (fresh.instanceId == 0)
    {
        if (oldId != 0)
        {
            juce::NodeEntry old;
            old.slot = oldSlot;
            old.instanceId = oldId;
            setNodeEntryConnection (id, side, kind, old, false);
        }

        return;
    }

    for (const auto p : { labels.name, labels.colour, labels.stereo })
        trackLabelUser (p, fresh.instanceId, true);

    auto resolved = fresh;

    if (fresh.instanceId != ownInstanceId)
        resolved.slot = slot;

    if (! (resolved == fresh))
        params.setNaParam (this, id, juce::NodeEntry::toNaValue (resolved));

    // The old source of this entry stops (a node's pipeline is released; this instance's meter stops).
    if (oldId != 0 && oldId != fresh.instanceId)
    {
        juce::NodeEntry old;
        old.slot = oldSlot;
        old.instanceId = oldId;
        old.channelMode = resolved.channelMode;

        if (oldId == ownInstanceId)
            setNodeEntryConnection (id, side, kind, old, false);
    }

    setNodeEntryConnection (id, side, kind, resolved, true);
}

bool Dwis_NodesManager::isShownOn (int naId, int type) const noexcept
{
    if (naId == 398 || naId == 399) return type == 3;
    if (naId >= 400 && naId <= 415) return type == 4;
    if (naId >= 416 && naId <= 419) return type >= 5 && type <= 8;
    if (naId == 420 || naId == 421) return type == 9;
    if (naId == 422 || naId == 423) return type == 10;
    if (naId == 424 || naId == 425) return type == 11;
    if (naId == 426 || naId == 427) return type == 12;
    if (naId >= 428 && naId <= 435) return type == 13 || type == 14;
    if (naId == 436 || naId == 437) return type == 15;
    return false;
}

void Dwis_NodesManager::setNodeEntryConnection (int id, int side, Mask kind, const juce::NodeEntry& entry, bool connect)
{
    auto* pipeline = getPipeline (id);
    const auto isOwn = entry.instanceId == ownInstanceId && ownInstanceId != 0;
    const auto stereo = entry.channelMode != juce::NodeEntry::mono;

    if (connect && ! isOwn)
    {
        pipeline->bind (entry.instanceId, entry.slot);
        placeNodeRequest (entry.slot, side, kind, true, nodeEntryMeterIndex (id));

        if (isShownOn (id, screenType[static_cast<size_t> (side)]))
            worker.addPipeline (pipeline);

        return;
    }

    if (connect)
    {
        localMeterMask[static_cast<size_t> (side)] |= kind;
        processor.setScreenMeterSource (kind, side, nodeEntryMeterIndex (id), stereo);
        return;
    }

    if (! isOwn)
    {
        auto elsewhere = handover;

        if (! elsewhere && entry.slot >= 0)
            for (const auto& p : pipelines)
                if (p.get() != pipeline && p->getSlot() == entry.slot)
                    elsewhere = true;

        releaseNode (id, false, elsewhere);
        return;
    }

    if (handover)
        return;

    localMeterMask[static_cast<size_t> (side)] = static_cast<Mask> (localMeterMask[static_cast<size_t> (side)] & ~kind);
    processor.setScreenMeterSource (kind, side, -1, stereo);
}

void Dwis_NodesManager::unassignNodeElsewhere (int side, Mask kind, std::uint32_t id)
{
    // This instance may feed several meters of a screen at once (the processor meters each of its
    // own level channels); one place per source holds for nodes.
    if (id == 0 || id == ownInstanceId)
        return;

    for (int other = firstEntry; other <= lastEntry; ++other)
    {
        if (sideOf (other) != side || nodeEntryKindBit (other) != kind)
            continue;

        auto& rec = assignmentOf (other);

        if (rec.instanceId != id)
            continue;

        if (entryOf (params, other).isAssigned())
        {
            const juce::ScopedValueSetter<bool> moving (handover, true);
            setEntryItself (other, {});
        }

        rec.instanceId = 0;
        return;
    }
}

//==============================================================================
// Requests

juce::ShmConfiguration Dwis_NodesManager::configurationOf (int side, Mask kind, int meterIndex) const
{
    const auto s = static_cast<size_t> (side);

    switch (kind)
    {
        case 0x0002: return juce::ShmConfigCodec::encodeKmeter (kmeterSettings[s]);
        case 0x0004:
            if (meterIndex < 0 || meterIndex > 7)
                return {};
            return juce::ShmConfigCodec::encodeLevel (levelSettings[s][static_cast<size_t> (meterIndex)], meterIndex);
        case 0x0010: return juce::ShmConfigCodec::encodeLufs (lufsSettings[s]);
        case 0x0020: return juce::ShmConfigCodec::encodeSpectrum (spectrumSettings[s]);
        case 0x0040: case 0x0080: case 0x0100: return juce::ShmConfigCodec::encodeCorrelation (correlationSettings[s]);
        case 0x0200: return juce::ShmConfigCodec::encodeVu (vuStyle[s]);
        case 0x0400: return juce::ShmConfigCodec::encodeDorrough (dorroughSettings[s]);
        default: return {};
    }
}

std::optional<int> Dwis_NodesManager::meterIndexNaming (int side, Mask kind, std::uint32_t nodeId, bool shownOnly) const
{
    if (nodeId == 0 || nodeId == ownInstanceId)
        return std::nullopt;

    for (int naId = firstEntry; naId <= lastEntry; ++naId)
        if (sideOf (naId) == side && nodeEntryKindBit (naId) == kind
            && assignments[static_cast<size_t> (naId - firstEntry)].instanceId == nodeId
            && (! shownOnly || isShownOn (naId, screenType[static_cast<size_t> (side)])))
            return nodeEntryMeterIndex (naId);

    return std::nullopt;
}

juce::ShmConfiguration Dwis_NodesManager::settingsToAsk (std::uint32_t nodeId, Mask kind, int side, int meterIndex,
                                                         const NodeRequest& request) const
{
    // A node measures by the settings of a screen that shows it now: a side that lets go of it, or
    // whose entry is still being routed, hands it none of its own while another side shows it.
    for (const auto shownOnly : { true, false })
        for (const auto s : { side, 1 - side })
            if (const auto index = meterIndexNaming (s, kind, nodeId, shownOnly))
                return configurationOf (s, kind, *index);

    if (const auto asked = request.settings.find (kind); asked != request.settings.end())
        return asked->second;

    return configurationOf (side, kind, meterIndex);
}

void Dwis_NodesManager::placeNodeRequest (int slot, int side, Mask kind, bool enable, int meterIndex)
{
    if (slot < 0)
        return;

    auto& request = nodeRequests[slot];

    if (kind != 0x0001)
    {
        if (enable)
            request.mask |= static_cast<std::uint32_t> (kind) << 16;
        else
            request.mask &= ~(static_cast<std::uint32_t> (kind) << 16);
    }

    const auto enableMask = static_cast<std::uint16_t> (request.mask >> 16);
    const auto nodeId = reader.attachedNodeId (slot);
    const auto configuration = settingsToAsk (nodeId, kind, side, meterIndex, request);

    // The settings of every kind asked go on being asked: a body placed for one kind replaces none of
    // the others (the reader writes them all in turn).
    if (enable && juce::ShmConfigCodec::hasConfiguration (kind))
        request.settings[kind] = configuration;

    std::erase_if (request.settings, [enableMask] (const auto& asked) { return (asked.first & enableMask) == 0; });

    // The node's integration time is its own: only a user's choice on a screen that shows the node
    // asks it for another (requestNodeIntegrationTime); the side's setting is the own input's. The
    // first side that shows the node's loudness gives it its auto play, which a node whose user never
    // set its own takes; after that only a user changes it (requestNodeAutoPlay).
    if (kind == 0x0010 && nodeId != 0 && nodeId != ownInstanceId)
    {
        auto& asked = userRequests[nodeId];

        if (! asked.autoPlay.has_value())
            asked.autoPlay = lufsSettings[static_cast<size_t> (side)].autoPlay != 0;
    }

    // Whichever side placed it and whatever its kind, every body carries all that users asked of the
    // node, not the side's trigger flags or play state: a setting of one side never reads as a click
    // of the other, and the node reads every click from whichever body of this instance it reads
    // first. A loudness body also offers the AUTO of a side that shows the node's loudness (this one
    // first), which a node that nothing gave its auto play yet (a loaded one whose user never set it)
    // takes from the screen that shows it now.
    // Every body also tells which kinds of the node a screen of this instance shows: the settings of
    // a kind no screen shows give way to those of a main plug-in that shows it.
    const auto requests = getUserRequests (nodeId);
    const auto shownKinds = kindsShownOf (nodeId, slot);
    const auto makeBody = [&] (Mask bodyKind, const juce::ShmConfiguration& settings)
    {
        auto body = juce::ShmConfigCodec::makeBody (ownInstanceId, bodyKind, enableMask, settings);
        const auto shownAutoPlay = bodyKind == 0x0010 ? offeredAutoPlayOf (nodeId, side) : std::nullopt;
        juce::ShmUserRequestCodec::stamp (body, requests, sessionTag, shownAutoPlay);
        juce::ShmShownKinds::stamp (body, shownKinds);
        return body;
    };

    // The low half of each body's kind word names the kind whose configuration it carries, so that
    // the node reads the bytes as the settings they are, whatever the side shows now.
    std::vector<juce::ShmRequestBody> bodies;

    for (const auto& [askedKind, settings] : request.settings)
        bodies.push_back (makeBody (askedKind, settings));

    if (request.mask == 0)
        nodeRequests.erase (slot);

    reader.setPendingBodies (slot, makeBody (kind, configuration), bodies);
}

juce::ShmUserRequests Dwis_NodesManager::getUserRequests (std::uint32_t instanceId) const
{
    const auto it = userRequests.find (instanceId);
    return it != userRequests.end() ? it->second : juce::ShmUserRequests {};
}

std::uint16_t Dwis_NodesManager::makeSessionTag()
{
    static std::atomic<std::uint32_t> next { []
    {
        std::random_device source;
        return static_cast<std::uint32_t> (std::uniform_int_distribution<int> (1, 0xFFFF) (source));
    }() };

    for (;;)
        if (const auto tag = static_cast<std::uint16_t> (next.fetch_add (1)); tag != 0)
            return tag;
}

void Dwis_NodesManager::requestNodeReset (int side, std::initializer_list<int> types, int entryId, Mask kind, int meterIndex,
                                          std::uint8_t juce::ShmUserRequests::* counter)
{
    if (std::find (types.begin(), types.end(), screenType[static_cast<size_t> (side)]) == types.end())
        return;

    const auto node = routedNodeOf (entryId);

    if (! node.has_value())
        return;

    ++(userRequests[node->id].*counter);
    placeNodeRequest (node->slot, side, kind, true, meterIndex);
}

void Dwis_NodesManager::requestNodeIntegrationTime (int side, int choice)
{
    const auto node = routedNodeOf (416 + 2 * (side == 0 ? 0 : 1));

    if (! node.has_value() || choice < 0)
        return;

    auto& requests = userRequests[node->id];
    requests.integrationTime = static_cast<std::uint8_t> (std::min (choice, 3));
    ++requests.integrationTimeChoices;
    placeNodeRequest (node->slot, side == 0 ? 0 : 1, 0x0010, true, -1);
}

void Dwis_NodesManager::requestNodePlayState (int side, int shownState, int requestedState)
{
    using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;

    if (requestedState < static_cast<int> (PlayState::READY) || requestedState > static_cast<int> (PlayState::PAUSED))
        return;

    const auto node = routedNodeOf (416 + 2 * (side == 0 ? 0 : 1));

    if (! node.has_value())
        return;

    auto& requests = userRequests[node->id];
    requests.playState = static_cast<std::uint8_t> (requestedState);
    ++requests.playRequests;

    if (requestedState == static_cast<int> (PlayState::PAUSED) || requestedState == static_cast<int> (PlayState::STOPPED))
        requests.autoPlay = false;

    // A node that reads an END and the PLAY after it in one body sees only PLAYING; the reset makes
    // it a new measurement all the same (and one the node starts itself it resets once more).
    if (requestedState == static_cast<int> (PlayState::PLAYING)
        && (shownState == static_cast<int> (PlayState::READY) || shownState == static_cast<int> (PlayState::STOPPED)))
        ++requests.loudnessResets;

    placeNodeRequest (node->slot, side == 0 ? 0 : 1, 0x0010, true, -1);
}

void Dwis_NodesManager::requestNodeAutoPlay (int side, bool on)
{
    const auto node = routedNodeOf (416 + 2 * (side == 0 ? 0 : 1));

    if (! node.has_value())
        return;

    // The side's auto play is the own input's: the screens show the node's as the node publishes it.
    auto& requests = userRequests[node->id];
    requests.autoPlay = on;
    ++requests.autoPlayClicks;
    placeNodeRequest (node->slot, side == 0 ? 0 : 1, 0x0010, true, -1);
}

std::optional<bool> Dwis_NodesManager::offeredAutoPlayOf (std::uint32_t nodeId, int side)
{
    for (const auto s : { side, 1 - side })
        if (showsLoudnessOf (s, nodeId))
            return lufsSettings[static_cast<size_t> (s)].autoPlay != 0;

    return std::nullopt;
}

bool Dwis_NodesManager::showsLoudnessOf (int side, std::uint32_t nodeId)
{
    if (nodeId == 0 || ! isShownOn (DwisNa::lufsEntryALeft, screenType[static_cast<size_t> (side)]))
        return false;

    for (const auto entry : { DwisNa::lufsEntryALeft + 2 * side, DwisNa::lufsEntryALeft + 2 * side + 1 })
        if (const auto node = routedNodeOf (entry); node.has_value() && node->id == nodeId)
            return true;

    return false;
}

std::optional<Dwis_NodesManager::RoutedNode> Dwis_NodesManager::routedNodeOf (int entryId)
{
    const auto id = assignmentOf (entryId).instanceId;
    const auto* pipeline = getPipeline (entryId);
    const auto slot = pipeline->getSlot();

    // A pipeline not bound to that node yet (a routing being made: what it changes on the way asks
    // nothing of the node the pipeline showed before) names none.
    if (id == 0 || id == ownInstanceId || slot < 0 || pipeline->getNodeId() != id)
        return std::nullopt;

    return RoutedNode { id, slot };
}

//==============================================================================
// Screens

void Dwis_NodesManager::screenTypeChanged (int side, int type)
{
    const auto s = static_cast<size_t> (side);
    const auto old = screenType[s];

    if (! isSameScreenFamily (old, type))
    {
        for (int id = firstEntry; id <= lastEntry; ++id)
        {
            auto* p = getPipeline (id);

            if (sideOf (id) != side || ! isShownOn (id, old) || ! worker.isListed (p))
                continue;

            releaseNode (id, true, true);
        }
    }

    screenType[s] = type;
    screenKind[s] = screenTypeKindBit (type);

    // The nodes of the entries the side no longer shows stay asked for their kinds (so that the side
    // finds them measuring when it shows them again), but by the settings of a screen that shows
    // them now, if one does, and no more offered the side's AUTO.
    for (int id = firstEntry; id <= lastEntry; ++id)
        if (sideOf (id) == side && isShownOn (id, old) && ! isShownOn (id, type))
            if (const auto node = routedNodeOf (id))
                placeNodeRequest (node->slot, side, nodeEntryKindBit (id), true, nodeEntryMeterIndex (id));

    if (type >= 3 && type <= 15)
        registerShownPipelines (side, type);
}

void Dwis_NodesManager::registerShownPipelines (int side, int type)
{
    for (int id = firstEntry; id <= lastEntry; ++id)
    {
        if (sideOf (id) != side || ! isShownOn (id, type))
            continue;

        // Only a node the entry names: its pipeline stays bound to the node it showed last while the
        // entry names the own input, and that node is asked for nothing any more.
        if (! routedNodeOf (id).has_value())
            continue;

        auto* p = getPipeline (id);
        const auto kind = nodeEntryKindBit (id);

        if (kind == 0x0004)
            if (auto* level = dynamic_cast<ShmPipeline_LVL*> (p))
            {
                const auto rms = levelSettings[static_cast<size_t> (side)][static_cast<size_t> (p->index)].rmsMode;

                if (rms != level->getKindUpdater().getRmsMode())
                {
                    level->getKindUpdater().setRmsMode (rms);
                    level->resetDisplay();
                }
            }

        worker.addPipeline (p);
        placeNodeRequest (p->getSlot(), side, kind, true, kind == 0x0004 ? p->index : -1);
    }
}

//==============================================================================
// Delayed removal

void Dwis_NodesManager::releaseNode (int naId, bool keepBinding, bool keepReaderEntry)
{
    if (! isEntry (naId) || removers.contains (naId))
        return;

    removers[naId] = { keepBinding, keepReaderEntry };
    afterDelay (removalDelayMs, [naId] (Dwis_NodesManager& m) { m.runRemoval (naId); });
}

void Dwis_NodesManager::runRemoval (int naId)
{
    const auto it = removers.find (naId);

    if (it == removers.end())
        return;

    const auto flags = it->second;
    removers.erase (it);

    auto* pipeline = getPipeline (naId);

    if (pipeline == nullptr)
        return;

    const auto side = sideOf (naId);
    const auto& rec = assignmentOf (naId);
    const auto nodeId = pipeline->getNodeId();

    // Decided now, not when the removal was scheduled: the routing may have changed in the meantime.
    const auto connectedAgain = rec.instanceId != 0 && rec.instanceId == nodeId;
    const auto shownAgain = isShownOn (naId, screenType[static_cast<size_t> (side)]);

    if (flags.keepBinding ? shownAgain : connectedAgain)
        return;

    // A pipeline that another entry shares (a loudness screen's entries A and B) stays while that
    // entry names its node.
    if (! flags.keepBinding && nodeId != 0)
        for (int other = firstEntry; other <= lastEntry; ++other)
            if (other != naId && getPipeline (other) == pipeline && assignmentOf (other).instanceId == nodeId)
                return;

    pipeline->resetDisplay();
    worker.removePipeline (pipeline);

    if (! flags.keepBinding && nodeId != 0)
    {
        // The reader entry stays while any entry still takes data from that node (looked at now:
        // the node may have been routed elsewhere since the release was scheduled).
        auto stillUsed = false;

        for (const auto& a : assignments)
            if (a.instanceId == nodeId)
                stillUsed = true;

        if (! stillUsed)
        {
            const std::shared_lock guard (stateLock);

            if (const auto slot = reader.attachedSlotOf (nodeId); slot >= 0)
            {
                reader.detachShmReader (slot);
                nodeRequests.erase (slot);
            }
        }
    }

    if (! flags.keepBinding)
        pipeline->unbind();
}

//==============================================================================
// Recall

int Dwis_NodesManager::attachReaderToNode (juce::NodeEntry& entry)
{
    return subscribeTo (entry.instanceId);
}

int Dwis_NodesManager::subscribeTo (std::uint32_t& id)
{
    const std::shared_lock guard (stateLock);

    auto found = id;
    const auto before = reader.findNodeSlot (found);
    const auto followedBefore = before >= 0 ? reader.attachedNodeId (before) : 0u;
    const auto slot = reader.attachShmReader (id);

    // The request mask of a slot is that of the node the reader follows there: kinds asked of a node
    // that used to be in the slot are not asked of this one.
    if (slot >= 0 && (slot != before || followedBefore != id))
        nodeRequests.erase (slot);

    return slot;
}

//==============================================================================
// Following routed nodes

void Dwis_NodesManager::followRoutedNodes()
{
    if (! reader.getSegment().isMapped())
        return;

    std::vector<std::uint32_t> routed;

    for (const auto& a : assignments)
        if (a.instanceId != 0 && a.instanceId != ownInstanceId && std::find (routed.begin(), routed.end(), a.instanceId) == routed.end())
            routed.push_back (a.instanceId);

    for (const auto id : routed)
    {
        auto oldSlot = -1;

        for (const auto& a : assignments)
            if (a.instanceId == id)
                oldSlot = a.slot;

        if (oldSlot < 0 || ! reader.holdsSubscription (oldSlot, id))
            followNode (id, oldSlot);
        else if (const auto kinds = kindsShownOf (id, oldSlot); kinds != 0 && ! reader.isRequestLive (oldSlot, kinds))
            askAgain (id, oldSlot);
    }
}

Dwis_NodesManager::Mask Dwis_NodesManager::kindsShownOf (std::uint32_t id, int slot)
{
    Mask kinds = 0;

    for (int naId = firstEntry; naId <= lastEntry; ++naId)
        if (const auto& rec = assignmentOf (naId);
            rec.instanceId == id && rec.slot == slot && isShownOn (naId, screenType[static_cast<size_t> (sideOf (naId))]))
            kinds = static_cast<Mask> (kinds | nodeEntryKindBit (naId));

    return kinds;
}

void Dwis_NodesManager::askAgain (std::uint32_t id, int slot)
{
    // A subscription that holds but does not serve what a screen shows (the entry emptied, gone
    // stale or asking for something else, the node not publishing the kind, the screen's pipeline
    // no longer read): every entry that names the node is connected again as when the node is
    // followed, the shown ones last (the pending body carries the configuration of the last), and
    // the request goes into the node's slot at once. The user-request counters go as they are: the
    // node acts only on counters that changed.
    for (const auto shown : { false, true })
    {
        for (int naId = firstEntry; naId <= lastEntry; ++naId)
        {
            const auto side = sideOf (naId);

            if (const auto& rec = assignmentOf (naId);
                rec.instanceId != id || rec.slot != slot || isShownOn (naId, screenType[static_cast<size_t> (side)]) != shown)
                continue;

            auto entry = entryOf (params, naId);
            entry.slot = slot;
            setNodeEntryConnection (naId, side, nodeEntryKindBit (naId), entry, true);
        }
    }

    const std::shared_lock guard (stateLock);
    reader.renewRequest (slot);
}

void Dwis_NodesManager::followNode (std::uint32_t id, int oldSlot)
{
    // The subscription that was lost goes (leaving an entry checks that it is still this
    // instance's), and with it the mask of that slot, which may hold another node by now.
    if (oldSlot >= 0 && reader.attachedNodeId (oldSlot) == id)
    {
        {
            const std::shared_lock guard (stateLock);
            reader.detachShmReader (oldSlot);
        }

        nodeRequests.erase (oldSlot);
    }

    auto found = id;
    const auto slot = subscribeTo (found);

    // The entries the node feeds, those of a shown screen last: the request body that stays pending
    // carries the configuration of the last one.
    std::vector<int> fed;

    for (const auto shown : { false, true })
        for (int naId = firstEntry; naId <= lastEntry; ++naId)
            if (assignmentOf (naId).instanceId == id && isShownOn (naId, screenType[static_cast<size_t> (sideOf (naId))]) == shown)
                fed.push_back (naId);

    for (const auto naId : fed)
    {
        auto& rec = assignmentOf (naId);

        // Away for now: nothing is read from the slot it had (another node may hold it), and the
        // next tick looks for it again.
        if (slot < 0)
        {
            rec.slot = -1;
            getPipeline (naId)->bind (id, -1);
            continue;
        }

        auto entry = entryOf (params, naId);
        entry.slot = slot;

        if (found != id)
        {
            // It came back as a clone: the parameter follows its new id, and the nested call
            // connects it (its old slot is no longer this node's to ask anything of).
            rec.slot = -1;
            entry.instanceId = found;
            setEntryItself (naId, entry);
            continue;
        }

        rec.slot = slot;

        // The slot the parameter names is a hint that follows the node; no change of the user's.
        if (! (entry == entryOf (params, naId)))
        {
            const Dwis_ParamsManager::ScopedSetUpChanges followingTheNode (params);
            params.setNaParam (this, naId, juce::NodeEntry::toNaValue (entry));
        }

        setNodeEntryConnection (naId, sideOf (naId), nodeEntryKindBit (naId), entry, true);
    }
}

void Dwis_NodesManager::recallSavedConnection (int naId, const juce::NodeEntry& saved)
{
    if (! isEntry (naId) || recallers.contains (naId))
        return;

    // A state names the instance that saved it by the id it was saved with; an instance that took
    // a fresh id because another one carries that id recalls those entries as its own. One that has
    // no id yet (no segment could be mapped) is to take the saved one: the entries keep naming it.
    auto entry = saved;

    if (savedInstanceId != 0 && entry.instanceId == savedInstanceId && ownInstanceId != 0 && ownInstanceId != savedInstanceId)
        entry.instanceId = ownInstanceId;

    const auto number = ++lastRecallNumber;
    recallers[naId] = { entry, 0, number };
    params.setRecalledEntry (naId, juce::NodeEntry::toNaValue (entry));
    auto copy = entry;

    if (isSourceAvailable (naId, copy))
        afterRecallDelay (naId, number, 0, [naId, copy] (Dwis_NodesManager& m) { m.applyRecalledSource (naId, true, copy); });
    else
        afterRecallDelay (naId, number, recallIntervalMs, [naId] (Dwis_NodesManager& m) { m.recallTick (naId); });
}

void Dwis_NodesManager::afterRecallDelay (int naId, std::uint64_t number, int delayMs, std::function<void (Dwis_NodesManager&)> step)
{
    afterDelay (delayMs, [naId, number, s = std::move (step)] (Dwis_NodesManager& m)
    {
        if (const auto it = m.recallers.find (naId); it != m.recallers.end() && it->second.number == number)
            s (m);
    });
}

void Dwis_NodesManager::recallTick (int naId)
{
    const auto it = recallers.find (naId);

    if (it == recallers.end())
        return;

    auto entry = it->second.entry;
    const auto number = it->second.number;

    if (isSourceAvailable (naId, entry))
    {
        afterRecallDelay (naId, number, 0, [naId, entry] (Dwis_NodesManager& m) { m.applyRecalledSource (naId, true, entry); });
        return;
    }

    if (++it->second.tries <= maxRecallRetries)
    {
        afterRecallDelay (naId, number, recallIntervalMs, [naId] (Dwis_NodesManager& m) { m.recallTick (naId); });
        return;
    }

    afterRecallDelay (naId, number, 0, [naId, entry] (Dwis_NodesManager& m) { m.applyRecalledSource (naId, false, entry); });
}

void Dwis_NodesManager::dropPendingRecalls()
{
    recallers.clear();
    params.clearRecalledEntries();
    snapshotTaken = false;
    savedRouting.clear();
}

void Dwis_NodesManager::endRecall (int naId)
{
    recallers.erase (naId);
    params.clearRecalledEntry (naId);
}

void Dwis_NodesManager::setEntryItself (int naId, const juce::NodeEntry& entry)
{
    const juce::ScopedValueSetter<bool> ownWrite (writingEntryItself, true);
    params.setNaParam (nullptr, naId, juce::NodeEntry::toNaValue (entry));
}

bool Dwis_NodesManager::isSourceAvailable (int naId, juce::NodeEntry& entry)
{
    if (! isEntry (naId))
        return false;

    if (const auto current = entryOf (params, naId); entry.instanceId == current.instanceId)
    {
        // The same source: the entry takes what the recalled one says of it (its name, colour and
        // channel mode), keeping the slot it has, which follows the node.
        auto recalled = entry;
        recalled.slot = current.slot;

        if (! (recalled == current))
            setEntryItself (naId, recalled);

        return true;
    }

    if (entry.instanceId != ownInstanceId && attachReaderToNode (entry) < 0)
        return false;

    setEntryItself (naId, entry);
    return true;
}

void Dwis_NodesManager::applyRecalledSource (int naId, bool success, const juce::NodeEntry& entry)
{
    if (! success)
    {
        getPipeline (naId)->unbind();
        assignmentOf (naId) = {};
        params.setNaParam (this, naId, juce::NodeEntry::toNaValue (juce::NodeEntry {}));
    }

    endRecall (naId);

    if (const auto name = nameSnapshot.find (entry.instanceId); name != nameSnapshot.end())
        setInstanceName (entry.instanceId, name->second);

    if (const auto colour = colourSnapshot.find (entry.instanceId); colour != colourSnapshot.end())
        setInstanceColour (entry.instanceId, colour->second);
}

//==============================================================================
// Hub reset

void Dwis_NodesManager::resetHub()
{
    if (timerPhase != 0)
        return;

    snapshotNodeEntries();
    snapshotTaken = true;
    timerPhase = 1;
}

void Dwis_NodesManager::snapshotNodeEntries()
{
    savedRouting.clear();

    for (int id = firstEntry; id <= lastEntry; ++id)
        savedRouting[id] = entryOf (params, id).instanceId;

    nameSnapshot.clear();
    colourSnapshot.clear();
    scanNodes();

    for (size_t k = 1; k < nodeList.size(); ++k)
    {
        if (nodeList[k].instanceId == 0)
            continue;

        nameSnapshot[nodeList[k].instanceId] = nodeList[k].getName();
        colourSnapshot[nodeList[k].instanceId] = nodeList[k].colour;
    }

    for (int id = firstEntry; id <= lastEntry; ++id)
        setEntryItself (id, {});
}

void Dwis_NodesManager::runHubResetPhase()
{
    switch (timerPhase)
    {
        case 1:
        {
            const std::unique_lock guard (stateLock);
            worker.clear();
            reader.disconnect (true);
            connected = false;
            break;
        }

        case 3:
            connectToSegment (false);
            break;

        case 5:
            if (snapshotTaken)
            {
                for (const auto& [id, instanceId] : savedRouting)
                {
                    if (instanceId == 0)
                        continue;

                    juce::NodeEntry e;
                    e.instanceId = instanceId;
                    recallSavedConnection (id, e);
                }

                snapshotTaken = false;
                savedRouting.clear();
            }
            break;

        default:
            break;
    }
}
