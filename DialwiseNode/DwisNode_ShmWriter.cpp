#include "DialwiseNode/DwisNode_ShmWriter.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "DialwiseNode/DwisNodeParamsManager.h"
#include "DialwiseNode/DwisNodePluginInstance.h"
#include "DialwiseNode/DwisNode_ShmWriter_CORR.h"
#include "DialwiseNode/DwisNode_ShmWriter_DORR.h"
#include "DialwiseNode/DwisNode_ShmWriter_KMTR.h"
#include "DialwiseNode/DwisNode_ShmWriter_LUFS.h"
#include "DialwiseNode/DwisNode_ShmWriter_LVL.h"
#include "DialwiseNode/DwisNode_ShmWriter_RTA.h"
#include "DialwiseNode/DwisNode_ShmWriter_VU.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/ShmRequestAcks.h"
#include "shared/link/ShmShownKinds.h"
#include "shared/link/ShmText.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <utility>

namespace
{

using Kinds = juce::qs::dsp_meter::MeterKindBits;

/** Labels hold 31 bytes of text and a NUL. */
constexpr std::size_t maxLabelBytes = juce::ShmLayout::labelSize - 1;

/** The longest prefix of `text` of at most `maxBytes` UTF-8 bytes that ends on a character boundary. */
std::string fitted (const juce::String& text, std::size_t maxBytes = maxLabelBytes)
{
    auto bytes = text.toStdString();
    bytes.resize (juce::ShmText::fittingLength (bytes, maxBytes));
    return bytes;
}

juce::String fittedLabel (const juce::String& text)
{
    return juce::String::fromUTF8 (fitted (text).c_str());
}

/** The track name is kept as the host gave it, 127 bytes at most. */
constexpr std::size_t maxTrackNameBytes = 127;

juce::String fittedTrackName (const juce::String& text)
{
    return juce::String::fromUTF8 (fitted (text, maxTrackNameBytes).c_str());
}

} // namespace

template <typename Value>
void DwisNode_ShmWriter::keepSaved (Value& member, Value value)
{
    const juce::ScopedLock guard (params.getSaveLock());
    std::swap (member, value);
}

DwisNode_ShmWriter::DwisNode_ShmWriter (DwisNodePluginInstance& owningProcessor, DwisNodeParamsManager& nodeParams,
                                        ::qs::platform::SharedMemory& memory, const ::qs::platform::SegmentClock& clock)
    : juce::QsSharedMemoryWriter ("QS Dialwise Node", memory, clock),
      processor (owningProcessor),
      params (nodeParams),
      labelBarrier (nodeParams, DwisNodeNa::instanceLabel),
      colourBarrier (nodeParams, DwisNodeNa::instanceColour)
{
    params.addNaListener (this, DwisNodeNa::instanceLabel, true);
    params.addNaListener (this, DwisNodeNa::instanceColour, true);
    params.addNaListener (this, DwisNodeNa::isNodeStereo, false);
}

DwisNode_ShmWriter::~DwisNode_ShmWriter()
{
    stopTimer();
    releaseOwnSlot();
    destroyMeterWriters();

    params.removeNaListener (this, DwisNodeNa::instanceLabel);
    params.removeNaListener (this, DwisNodeNa::instanceColour);
    params.removeNaListener (this, DwisNodeNa::isNodeStereo);
}

//==============================================================================
void DwisNode_ShmWriter::attachToSegment (const juce::String& text, bool force)
{
    segment.setDescriptiveName (text);

    if (segment.isMapped())
    {
        if (! force)
            return;

        releaseOwnSlot();
        closeMapping();
    }

    if (! segment.openSegment())
    {
        closeMapping();
        return;
    }

    releaseOwnEarlierSlots();
    releaseOwnSlot();
    destroyMeterWriters();

    // A loaded id that waits is taken up now (as itself, or as a clone's parent). Otherwise the node
    // keeps the id it runs under when it attaches again (after a closing segment), a clone too (not
    // the id its state named, which would make it a clone once more under yet another id), so that
    // main plug-ins that route it find it again by that id.
    const auto wanted = awaitedId != 0 ? awaitedId : currentId != 0 ? currentId : savedId;
    const auto resolution = segment.resolveInstanceId (wanted);
    const auto sameIdentity = awaitedId == 0 && currentId != 0 && resolution.id == currentId;

    {
        const juce::ScopedLock guard (params.getSaveLock());
        currentId = resolution.id;
        awaitedId = 0;
    }

    // A clone that got its own id back is still the clone of its parent.
    if (! sameIdentity)
    {
        cloned = resolution.cloned;
        parentOfClone = resolution.parentId;
    }

    const auto claimed = claimSlot (currentId, getParentIdOfClone());

    if (claimed >= 0)
    {
        restoreSubscriberIds (claimed, savedSubscriberIds);
        segment.access().setColour (claimed, colour);
        savedSubscriberIds.clear();
    }

    useSlot (claimed);
    startRequestsAfresh();
    syncCountdown = syncTicks;
    createMeterWriters();

    setUserLabel (label); // an empty label gives the default name
    handOverDisplayName();
    handOverColour();

    // Its channel layout last: a node that shows it has its name in its slot already.
    if (claimed >= 0)
        segment.access().setStereo (claimed, stereo);
}

void DwisNode_ShmWriter::releaseOwnEarlierSlots()
{
    if (savedId == 0 || currentId == 0)
        return;

    auto access = segment.access();

    if (const auto own = access.findSlotById (currentId); own >= 0)
    {
        const std::lock_guard<std::mutex> lock (publishLock);
        access.clearNodeSlot (own);
    }

    // Only slots whose node is dead: a live node that carries the saved id or descends from it is
    // another instance (a duplicated track), whose slot is not this node's to release.
    const auto wanted = fitted (label);

    for (int k = 0; k < juce::ShmLayout::numSlots; ++k)
    {
        if (! access.isInUse (k) || access.isAlive (k))
            continue;

        if (access.instanceId (k) != savedId && access.parentId (k) != savedId)
            continue;

        const auto bytes = access.labelBytes (k);

        if (std::strncmp (reinterpret_cast<const char*> (bytes.data()), wanted.c_str(), bytes.size()) != 0)
            continue;

        savedSubscriberIds = access.readSubscriberIds (k);
        access.clearNodeSlot (k);
    }
}

DwisNode_ShmWriter::LoadedIdentity DwisNode_ShmWriter::adoptSavedIdentity (std::uint32_t id, const juce::String& savedLabel,
                                                                           std::uint32_t savedColour,
                                                                           const std::optional<juce::String>& savedTrackName,
                                                                           const std::optional<std::uint32_t>& savedTrackColour)
{
    // Another node's state (a preset saved from another track's node, or from a node of another
    // project) given to a node that main plug-ins follow: it brings settings, not another track. The
    // node stays the one the mains show, under its id, its name and its colour.
    if (id != 0 && ! holdsSlotAs (id) && isFollowedByMains())
        return LoadedIdentity::kept;

    auto wantedLabel = fittedLabel (savedLabel);
    auto wantedColour = savedColour;
    std::optional<juce::String> trackNameNow;
    std::optional<std::uint32_t> trackColourNow;

    // A state of an earlier build recorded no track name: the next report names the node, as it
    // always did.
    if (savedTrackName.has_value())
    {
        const auto saved = fittedTrackName (*savedTrackName);

        // The host reported another name for this track before the state came: the label was given
        // under a name the track no longer has, and the track's name wins, whichever came first.
        if (trackNameReported && trackName != saved)
        {
            wantedLabel = {};
            trackNameNow = trackName;
        }
        else
        {
            trackNameNow = saved;
        }
    }

    // The colour likewise: a track recoloured since the save gives the node its colour.
    if (savedTrackColour.has_value())
    {
        if (trackColour.has_value() && *trackColour != *savedTrackColour)
            wantedColour = *trackColour;

        trackColourNow = trackColour.value_or (*savedTrackColour);
    }

    // Kept before the segment is tried: a host that cannot map it still saves what it loaded.
    keepSaved (label, wantedLabel);
    keepSaved (colour, wantedColour);
    keepSaved (knownTrackName, trackNameNow);
    keepSaved (knownTrackColour, trackColourNow);

    // Main plug-ins ask for this node by the id it runs under: a load that gives that id back leaves
    // their entries as they are (releasing the slot would drop them, and the node would stop measuring
    // what they show until each asked again).
    if (holdsSlotAs (id))
    {
        keepSaved (awaitedId, 0u);
        savedId = id;
        showLoadedIdentity();
        return LoadedIdentity::kept;
    }

    keepSaved (awaitedId, id);
    savedId = id;

    attachToSegment (label, true);

    if (segment.isMapped())
        return LoadedIdentity::attached;

    // The next attach (the timer tries at every tick) takes the identity up; the node shows its name
    // and colour meanwhile.
    setUserLabel (label);
    handOverDisplayName();
    handOverColour();
    return LoadedIdentity::awaited;
}

bool DwisNode_ShmWriter::isFollowedByMains() const noexcept
{
    if (! segment.isMapped() || ! holdsOwnSlot (getSlot()))
        return false;

    const auto access = segment.access();

    for (int j = 0; j < juce::ShmLayout::numEntries; ++j)
        if (access.isEntryActive (getSlot(), j))
            return true;

    return false;
}

bool DwisNode_ShmWriter::holdsSlotAs (std::uint32_t id) const noexcept
{
    if (! segment.isMapped() || ! holdsOwnSlot (getSlot()))
        return false;

    // Without an id an attach settles the one the node has. With its clone's parent it would make the
    // node a clone of that parent again: under yet another id while the parent lives, which mains
    // that follow this clone would not find.
    const auto wanted = id != 0 ? id : currentId;
    return wanted == currentId || (cloned && wanted == parentOfClone);
}

void DwisNode_ShmWriter::showLoadedIdentity()
{
    syncCountdown = syncTicks;
    segment.access().setColour (getSlot(), colour);

    setUserLabel (label); // an empty label gives the default name
    handOverDisplayName();
    handOverColour();
}

//==============================================================================
void DwisNode_ShmWriter::onWriterTimer()
{
    if (! segment.isMapped())
    {
        attachToSegment (juce::QsSharedMemorySegment::fixedName, false);
        return;
    }

    if (segment.access().isClosing())
    {
        // Every node lets go; the next tick attaches again and puts the subscribers back.
        syncCountdown = syncTicks;

        if (holdsOwnSlot (getSlot()))
            savedSubscriberIds = readSubscriberIds (getSlot());

        releaseOwnSlot();
        closeMapping();
        return;
    }

    if (! reclaimSlotIfLost())
        return;

    syncLabelAndColour();
    segment.access().storeHeartbeat (getSlot());
    readRequests();
}

bool DwisNode_ShmWriter::reclaimSlotIfLost()
{
    // A slot that no longer carries this node (a main plug-in released it as dead, and maybe another
    // node claimed it since) is not written to again.
    if (getSlot() >= 0 && ! holdsOwnSlot (getSlot()))
        useSlot (-1);

    if (getSlot() >= 0)
        return true;

    if (currentId == 0)
        return false;

    syncCountdown = syncTicks;
    const auto claimed = claimSlot (currentId, getParentIdOfClone());

    if (claimed < 0)
        return false;

    restoreSubscriberIds (claimed, savedSubscriberIds);
    savedSubscriberIds.clear();

    auto access = segment.access();
    access.setColour (claimed, static_cast<std::uint32_t> (juce::QsParamsManager::naValueAsInt (params.getNaValue (DwisNodeNa::instanceColour)))
                                   | 0xFF000000u);
    useSlot (claimed);
    startRequestsAfresh();

    // A fresh slot has no label: the node's name goes in at once, its channel layout after it.
    republishName();
    access.setStereo (claimed, static_cast<bool> (params.getNaValue (DwisNodeNa::isNodeStereo)));
    return true;
}

void DwisNode_ShmWriter::republishName()
{
    // Only a name made of the slot's number is made again; any other keeps what it shows (deriving
    // it again would count the suffixed names of its namesakes as duplicates of its own).
    if (label.isEmpty() && trackName.isEmpty())
        makeDefaultNodeName();
    else
        publishDisplayName (displayName);

    handOverDisplayName();
}

void DwisNode_ShmWriter::syncLabelAndColour()
{
    const auto slot = getSlot();
    auto access = segment.access();
    const auto slotLabel = access.label (slot);
    const auto slotColour = access.colour (slot);

    // The slot's label is compared with the name this node shows: a main plug-in that renamed the
    // node wrote something else there.
    const auto renamed = slotLabel != displayName.toStdString();

    if (syncCountdown > 0)
    {
        --syncCountdown;

        if (renamed)
            republishName();

        if (slotColour != colour)
        {
            access.setColour (slot, colour);
            handOverColour();
        }

        return;
    }

    if (renamed)
    {
        keepSaved (label, juce::String::fromUTF8 (slotLabel.c_str()));
        setUserLabel (label);
        handOverDisplayName();
        params.noteStateChanged();
    }

    if (slotColour != colour)
    {
        keepSaved (colour, slotColour);
        handOverColour();
        params.noteStateChanged();
    }
}

//==============================================================================
void DwisNode_ShmWriter::readRequests()
{
    const auto slot = getSlot();
    auto access = segment.access();
    std::uint16_t enable = 0;
    auto anyActive = false;

    for (int j = 0; j < juce::ShmLayout::numEntries; ++j)
    {
        const auto index = static_cast<size_t> (j);
        auto& kept = lastGoodBodies[index];
        auto& asks = entryAsks[index];
        const auto owner = access.subscriberId (slot, j);

        if (owner == 0 || ! access.isEntryActive (slot, j))
        {
            // A stale entry whose owner comes back asks afresh: what the node forgot of it is
            // acknowledged no more.
            if (owner != 0 && owner == asks.owner)
                access.withdrawAcknowledgements (slot, j, owner, 0xFFFF);

            kept.reset();
            forgetEntry (j);
            continue;
        }

        // Another main plug-in took the entry over: nothing the one before asked holds.
        if (asks.owner != owner)
        {
            forgetEntry (j);
            asks.owner = owner;
        }

        anyActive = true;
        auto body = access.readRequestBody (slot, j);

        // A body that does not read cleanly within 8 attempts (its writer was preempted mid-write)
        // stands for the one its owner wrote last: a torn read must not change what the node
        // measures, since a pipeline that leaves and comes back starts its windows from empty.
        if (body.has_value() && access.subscriberId (slot, j) == owner)
            kept = KeptBody { owner, *body };
        else if (! body.has_value() && kept.has_value() && kept->owner == owner)
            body = kept->body;
        else if (! body.has_value())
            kept.reset();

        if (! body.has_value())
            continue;

        enable = static_cast<std::uint16_t> (enable | (body->enableMask() & measurableKinds));

        // A loudness body also carries the auto play its main plug-in asks for. From a main that
        // counts the clicks of AUTO only the clicks act (actOnUserRequests); from an older one,
        // within one session of an entry's owner, a change of it is a click. Every body is looked
        // at, also one read before: a node whose auto play nothing gave yet (a loaded one) takes
        // it from the body its screen shows.
        auto& autoPlay = lastAskedAutoPlays[index];

        if (const auto session = juce::ShmUserRequestCodec::sessionTagOf (*body); asks.session != session)
        {
            autoPlay.reset();
            asks.session = session;
        }

        if (body->kind() == Kinds::loudness && (body->enableMask() & Kinds::loudness) != 0)
        {
            // A main that counts the clicks offers the AUTO of the side that shows the node now,
            // and nothing while no screen of it shows the node's loudness.
            const auto counted = juce::ShmUserRequestCodec::read (*body).autoPlay;

            if (! counted.has_value())
                takeAskedAutoPlay (autoPlay, juce::ShmConfigCodec::decodeLufs (body->configuration).autoPlay != 0, true);
            else if (counted->shown.has_value())
                takeAskedAutoPlay (autoPlay, *counted->shown, false);
        }

        takeAskedSettings (j, *body);
        actOnUserRequests (owner, *body);
    }

    applyAskedSettings();

    // Bit 0 alone says that no main plug-in subscribes.
    const auto value = static_cast<std::uint32_t> (anyActive ? enable : Kinds::clock) << 16;
    const auto stored = static_cast<std::uint32_t> (juce::QsParamsManager::naValueAsInt (params.getNaValue (DwisNodeNa::measureTypeFlags)));

    // Also when the parameter was changed behind the writer's back (a loaded state): the node must
    // run what the live subscribers want.
    if (value != lastPublishedMask || value != stored)
    {
        lastPublishedMask = value;
        params.setNaParam (nullptr, DwisNodeNa::measureTypeFlags, static_cast<int> (value));
    }
}

void DwisNode_ShmWriter::takeAskedSettings (int entry, const juce::ShmRequestBody& body)
{
    auto& asks = entryAsks[static_cast<size_t> (entry)];
    const auto mask = body.enableMask();

    // An owner whose screens start to show a kind asks for its settings of that kind anew; one whose
    // screens no longer show it leaves the kind to an owner that shows it.
    if (const auto shown = juce::ShmShownKinds::read (body).value_or (std::uint16_t { 0xFFFF }); shown != asks.shown)
    {
        for (size_t bit = 0; bit < asks.kinds.size(); ++bit)
        {
            if (! asks.kinds[bit].has_value() || ((shown ^ asks.shown) & (1u << bit)) == 0)
                continue;

            if ((shown & (1u << bit)) != 0)
                asks.kinds[bit]->askedAt = ++lastAskedAt;

            kindsToApply = static_cast<std::uint16_t> (kindsToApply | (1u << bit));
        }

        asks.shown = shown;
    }

    // The kinds the entry no longer asks for: the settings of the other entries that ask for them
    // hold from now on.
    for (size_t bit = 0; bit < asks.kinds.size(); ++bit)
    {
        if (asks.kinds[bit].has_value() && (mask & (1u << bit)) == 0)
        {
            asks.kinds[bit].reset();
            kindsToApply = static_cast<std::uint16_t> (kindsToApply | (1u << bit));
        }
    }

    // Nor is a kind it does not ask for acknowledged (a body that withdraws its kind carries the
    // settings it asked before): when it asks for the kind again, with the same settings or not, its
    // owner writes that body until the node took it.
    segment.access().withdrawAcknowledgements (getSlot(), entry, asks.owner, static_cast<std::uint16_t> (~mask));

    const auto kind = body.kind();

    if (juce::ShmRequestAcks::indexOfKind (kind) < 0 || getMeterWriter (kind) == nullptr)
        return;

    const auto take = [&] (std::uint16_t asKind)
    {
        // Settings the entry did not ask for before were asked now: they are the ones the node
        // measures by. The same settings again (the main plug-in writes its bodies over and over)
        // ask nothing new.
        auto& asked = asks.kinds[static_cast<size_t> (std::countr_zero (asKind))];

        if (! asked.has_value() || asked->body.configuration != body.configuration)
        {
            asked = AskedSettings { body, ++lastAskedAt };
            kindsToApply = static_cast<std::uint16_t> (kindsToApply | asKind);
        }
        else if (asked->body.kindWord != body.kindWord)
        {
            asked->body = body;
            kindsToApply = static_cast<std::uint16_t> (kindsToApply | asKind);
        }
    };

    if ((mask & kind) != 0)
        take (kind);

    // A main plug-in built before bodies went in turn sends one correlation body for every variant
    // it asks for: each variant that has no body of its own from the entry takes it.
    if (const auto variants = static_cast<std::uint16_t> (Kinds::correlation30 | Kinds::correlation10 | Kinds::correlation3);
        (kind & variants) != 0)
        for (const auto other : { Kinds::correlation30, Kinds::correlation10, Kinds::correlation3 })
            if (other != kind && (mask & other) != 0)
                if (const auto& own = asks.kinds[static_cast<size_t> (std::countr_zero (other))]; ! own.has_value() || own->body.kind() != other)
                    take (other);

    if ((mask & kind) != 0)
        segment.access().acknowledgeRequest (getSlot(), entry, asks.owner, body);
}

void DwisNode_ShmWriter::forgetEntry (int entry)
{
    const auto index = static_cast<size_t> (entry);
    auto& asks = entryAsks[index];

    for (size_t bit = 0; bit < asks.kinds.size(); ++bit)
        if (asks.kinds[bit].has_value())
            kindsToApply = static_cast<std::uint16_t> (kindsToApply | (1u << bit));

    asks = {};
    lastAskedAutoPlays[index].reset();
}

void DwisNode_ShmWriter::applyAskedSettings()
{
    // Per kind, the settings the node measures by are those asked for last by an entry whose owner
    // shows the kind (by any entry while none shows it); when that entry leaves or stops asking or
    // showing, those of the entry that asked before it.
    for (std::uint16_t rest = std::exchange (kindsToApply, std::uint16_t { 0 }); rest != 0; rest = static_cast<std::uint16_t> (rest & (rest - 1)))
    {
        const auto bit = static_cast<size_t> (std::countr_zero (rest));
        const AskedSettings* latest = nullptr;
        auto latestShown = false;

        for (const auto& asks : entryAsks)
        {
            const auto& asked = asks.kinds[bit];
            const auto shown = (asks.shown & (1u << bit)) != 0;

            if (asked.has_value() && (latest == nullptr || (shown && ! latestShown) || (shown == latestShown && asked->askedAt > latest->askedAt)))
            {
                latest = &*asked;
                latestShown = shown;
            }
        }

        if (latest != nullptr)
            if (auto* writer = getMeterWriter (static_cast<std::uint16_t> (1u << bit)))
                writer->apply (latest->body);
    }
}

void DwisNode_ShmWriter::startRequestsAfresh()
{
    for (int j = 0; j < juce::ShmLayout::numEntries; ++j)
        forgetEntry (j);

    for (auto& kept : lastGoodBodies)
        kept.reset();

    kindsToApply = 0;

    // Whatever a node that had the slot before acknowledged, this one holds none of it.
    if (segment.isMapped() && getSlot() >= 0)
        segment.access().clearRequestAcks (getSlot());
}

bool DwisNode_ShmWriter::isAskedSetting (int paramId) const noexcept
{
    for (size_t bit = 0; bit < 16; ++bit)
    {
        const auto asked = std::any_of (entryAsks.begin(), entryAsks.end(), [bit] (const auto& asks) { return asks.kinds[bit].has_value(); });

        if (asked)
            if (const auto* writer = getMeterWriter (static_cast<std::uint16_t> (1u << bit)); writer != nullptr && writer->setsParam (paramId))
                return true;
    }

    return false;
}

void DwisNode_ShmWriter::actOnUserRequests (std::uint32_t owner, const juce::ShmRequestBody& body)
{
    using Trigger = DwisNode_UserRequests::Trigger;
    namespace Na = DwisNodeNa;

    // Whatever kind the body is and whatever its owner wants of the node now: a click the owner
    // counted was made on a screen that showed the node.
    const auto actions = userRequests.take (owner, body);

    // Every change of a reset trigger is one reset (the processor and the node's editor listen).
    const std::pair<Trigger, int> triggers[] { { Trigger::loudnessReset, Na::resetLufs },
                                               { Trigger::truePeakReset, Na::resetLufsTruePeak },
                                               { Trigger::momentaryReset, Na::resetLufsMomentary },
                                               { Trigger::levelClipReset, Na::resetLevel },
                                               { Trigger::dorroughHoldReset, Na::dorrResetPeakHold } };

    for (const auto& [trigger, id] : triggers)
        if (actions.resetsBy (trigger))
            params.setNaParam (nullptr, id, ! static_cast<bool> (params.getNaValue (id)));

    // The node's integration time is its own: only a user's choice changes it, at once (the processor
    // ends a running measurement on a new time). A time a main plug-in carries without one (an older
    // main's setting, offered when it first showed the node) is no choice.
    if (const auto chosen = actions.chosenIntegrationTime;
        chosen.has_value() && *chosen != juce::QsParamsManager::naValueAsInt (params.getNaValue (Na::lufsIntegrationTime)))
        params.setNaParam (nullptr, Na::lufsIntegrationTime, *chosen);

    // The processor takes a state it has already as nothing: PLAYING while PLAYING starts nothing.
    // A user's PAUSE or END also ends auto play, first: the host's transport, which may be playing,
    // must not start the measurement again.
    if (actions.playState.has_value())
    {
        using PlayState = DwisNodePluginInstance::PlayState;

        if (*actions.playState == static_cast<int> (PlayState::PAUSED) || *actions.playState == static_cast<int> (PlayState::STOPPED))
        {
            noteAutoPlaySetByUser();
            params.setNaParam (nullptr, Na::lufsAutoPlay, false);
        }

        params.setNaParam (nullptr, Na::lufsPlay, *actions.playState);
    }

    // A click acts whatever the node had, also when it asks for what the main asked before.
    if (const auto clicked = actions.clickedAutoPlay)
    {
        noteAutoPlaySetByUser();

        if (static_cast<bool> (params.getNaValue (Na::lufsAutoPlay)) != *clicked)
            params.setNaParam (nullptr, Na::lufsAutoPlay, *clicked);
    }
}

void DwisNode_ShmWriter::takeAskedAutoPlay (std::optional<bool>& last, bool asked, bool changeIsClick)
{
    // Auto play is the user's: an older main plug-in asks for a change by changing the bit in its
    // bodies (a user's click of AUTO there). The bit of a body in a new session (another main, one
    // made again, an entry taken again) is what that main shows, not a request; only a node that
    // nothing has given auto play yet takes it from there.
    const auto clicked = changeIsClick && last.has_value() && *last != asked;
    last = asked;

    if (clicked)
        noteAutoPlaySetByUser();
    else if (autoPlayGiven)
        return;

    autoPlayGiven = true;

    if (static_cast<bool> (params.getNaValue (DwisNodeNa::lufsAutoPlay)) != asked)
        params.setNaParam (nullptr, DwisNodeNa::lufsAutoPlay, asked);
}

void DwisNode_ShmWriter::noteAutoPlaySetByUser()
{
    autoPlayGiven = true;

    // The save carries it: a flag set anew changes the state.
    if (! autoPlaySetByUser.exchange (true, std::memory_order_acq_rel))
        params.noteStateChanged();
}

void DwisNode_ShmWriter::takeLoadedAutoPlay (std::optional<bool> savedSetByUser)
{
    const auto setByUser = savedSetByUser.value_or (static_cast<bool> (params.getNaValue (DwisNodeNa::lufsAutoPlay)));
    autoPlaySetByUser.store (setByUser, std::memory_order_release);
    autoPlayGiven = setByUser;
}

//==============================================================================
void DwisNode_ShmWriter::publishDisplayName (const juce::String& text)
{
    displayName = fittedLabel (text);

    if (segment.isMapped() && getSlot() >= 0)
        segment.access().setLabel (getSlot(), displayName.toStdString());
}

void DwisNode_ShmWriter::setUserLabel (const juce::String& text)
{
    if (text.isEmpty())
    {
        userLabel = {};
        makeDefaultNodeName();
        return;
    }

    userLabel = fittedLabel (text);

    if (const auto n = countLabelDuplicates (userLabel); n > 0)
        userLabel = withSuffix (userLabel, n);

    publishDisplayName (userLabel);
}

void DwisNode_ShmWriter::makeDefaultNodeName()
{
    auto candidate = trackName.isNotEmpty() ? fittedLabel (trackName)
                   : getSlot() < 0          ? juce::String ("DNode")
                                            : "DNode " + juce::String (getSlot() + 1);

    if (const auto n = countLabelDuplicates (candidate); n > 0)
        candidate = withSuffix (candidate, n);

    publishDisplayName (candidate);
}

int DwisNode_ShmWriter::countLabelDuplicates (const juce::String& candidate) const
{
    const auto own = getSlot();

    if (! segment.isMapped() || own < 0)
        return 0;

    // A namesake carries the very same name: "Audio 10" is none of "Audio 1", and "Vocals-2" none of
    // "Vocals" (the suffix search steps over the numbers that namesakes already show).
    const auto wanted = fitted (candidate);
    const auto access = segment.access();
    auto n = 0;

    for (int k = 0; k < juce::ShmLayout::numSlots; ++k)
        if (k != own && access.isInUse (k) && access.label (k) == wanted)
            ++n;

    return n;
}

juce::String DwisNode_ShmWriter::withSuffix (const juce::String& base, int n) const
{
    // "-<n + 1>" as the count of namesakes gives it; should a namesake that left have freed a lower
    // number, that number may be taken, so the next free one is used rather than a second copy.
    const auto access = segment.access();
    const auto own = getSlot();
    juce::String name;

    for (int suffix = n + 1; suffix <= n + 1 + juce::ShmLayout::numSlots; ++suffix)
    {
        name = fittedLabel (base + "-" + juce::String (suffix));
        const auto bytes = name.toStdString();
        auto taken = false;

        for (int k = 0; k < juce::ShmLayout::numSlots && ! taken; ++k)
            taken = k != own && access.isInUse (k) && access.label (k) == bytes;

        if (! taken)
            break;
    }

    return name;
}

void DwisNode_ShmWriter::setTrackName (const juce::String& name)
{
    // A report without a name (JUCE's VST3 wrapper hands on a track context that carries only a
    // colour as an empty name) says nothing about the name.
    if (name.isEmpty())
        return;

    const auto reported = fittedTrackName (name);

    // Hosts report the track's name again on every load (before the state or after it) and with
    // every other change of the track: the name the node knows is no rename, and a name the user gave
    // the node stays. Another name is the track's new one, which takes the place of the user's.
    const auto renamed = knownTrackName != reported;
    trackName = reported;
    trackNameReported = true;
    keepSaved (knownTrackName, std::optional<juce::String> (reported));

    if (renamed)
        keepSaved (label, juce::String());

    if (label.isNotEmpty())
        return;

    makeDefaultNodeName();
    handOverDisplayName();
}

void DwisNode_ShmWriter::setTrackColour (std::uint32_t argb)
{
    // As with the name: hosts report the track's colour again on every load and with every other
    // change of the track, which is no new colour of the track, and a colour the user gave the node
    // stays. Another colour is the track's new one, which the node takes.
    const auto recoloured = knownTrackColour != argb;
    trackColour = argb;
    keepSaved (knownTrackColour, std::optional<std::uint32_t> (argb));

    if (recoloured)
        colourBarrier.setValueFromAnyThread (static_cast<int> (argb));
}

//==============================================================================
void DwisNode_ShmWriter::paramChanged (int id, juce::var value)
{
    switch (id)
    {
        case DwisNodeNa::isNodeStereo:
            stereo = static_cast<bool> (value);

            if (getSlot() >= 0)
                segment.access().setStereo (getSlot(), stereo);
            break;

        case DwisNodeNa::instanceColour:
        {
            const auto previous = colour;
            keepSaved (colour, static_cast<std::uint32_t> (juce::QsParamsManager::naValueAsInt (value)) | 0xFF000000u);

            if (getSlot() >= 0)
                segment.access().setColour (getSlot(), colour);

            if (colour != previous)
                params.noteStateChanged();
            break;
        }

        case DwisNodeNa::instanceLabel:
        {
            const auto text = value.toString();

            if (text == displayName)
                break;

            keepSaved (label, fittedLabel (text));
            setUserLabel (text);
            params.noteStateChanged();

            // A suffix was added: the parameter shows the name the node really has.
            if (displayName != text)
                params.setNaParam (this, DwisNodeNa::instanceLabel, displayName);
            break;
        }

        default:
            break;
    }
}

//==============================================================================
void DwisNode_ShmWriter::publishResult (std::uint32_t kindWord, const juce::ShmPayload& payload)
{
    const std::lock_guard<std::mutex> lock (publishLock);
    const auto slot = getSlot();

    if (slot >= 0 && segment.access().instanceId (slot) == getInstanceId())
        publishRecord (slot, kindWord, payload);
}

void DwisNode_ShmWriter::useSlot (int slot)
{
    const std::lock_guard<std::mutex> lock (publishLock);
    setIds (currentId, getParentIdOfClone());
    setSlot (slot);
}

bool DwisNode_ShmWriter::holdsOwnSlot (int slot) const noexcept
{
    const auto access = segment.access();
    return slot >= 0 && currentId != 0 && access.isInUse (slot) && access.instanceId (slot) == currentId;
}

void DwisNode_ShmWriter::releaseOwnSlot()
{
    const std::lock_guard<std::mutex> lock (publishLock);
    const auto slot = getSlot();
    setSlot (-1);

    // A slot that carries another node now is that node's.
    if (holdsOwnSlot (slot))
        clearNodeSlot (slot);
}

void DwisNode_ShmWriter::closeMapping()
{
    const std::lock_guard<std::mutex> lock (publishLock);
    setSlot (-1);
    segment.close();
}

//==============================================================================
void DwisNode_ShmWriter::createMeterWriters()
{
    auto& p = processor;
    vuWriter = std::make_unique<DwisNode_ShmWriter_VU> (*this, params, p.getVuPipeline());
    lufsWriter = std::make_unique<DwisNode_ShmWriter_LUFS> (*this, params, p.getLufsPipeline());

    for (int variant = 0; variant < 3; ++variant)
        correlationWriters[static_cast<size_t> (variant)]
            = std::make_unique<DwisNode_ShmWriter_CORR> (*this, params, *p.getCorrelationPipeline (DwisNode_ShmWriter_CORR::kindOfVariant (variant)), variant);

    kmtrWriter = std::make_unique<DwisNode_ShmWriter_KMTR> (*this, params, p.getKmtrPipeline());
    spectrumWriter = std::make_unique<DwisNode_ShmWriter_RTA> (*this, params, p.getFftPipeline());
    levelWriter = std::make_unique<DwisNode_ShmWriter_LVL> (*this, params, p.getLevelPipeline());
    dorrWriter = std::make_unique<DwisNode_ShmWriter_DORR> (*this, params, p.getDorrPipeline());
}

void DwisNode_ShmWriter::destroyMeterWriters()
{
    // Each clears its engine's callback first, which waits for a publication in progress.
    vuWriter.reset();
    lufsWriter.reset();

    for (auto& writer : correlationWriters)
        writer.reset();

    kmtrWriter.reset();
    spectrumWriter.reset();
    levelWriter.reset();
    dorrWriter.reset();
}

DwisNode_ShmWriter_CORR* DwisNode_ShmWriter::getCorrelationWriter (int variant) const noexcept
{
    return variant >= 0 && variant < 3 ? correlationWriters[static_cast<size_t> (variant)].get() : nullptr;
}

DwisNode_MeterWriter* DwisNode_ShmWriter::getMeterWriter (std::uint16_t kind) const noexcept
{
    switch (kind)
    {
        case Kinds::kMeter:        return kmtrWriter.get();
        case Kinds::levels:        return levelWriter.get();
        case Kinds::loudness:      return lufsWriter.get();
        case Kinds::spectrum:      return spectrumWriter.get();
        case Kinds::correlation30: return correlationWriters[0].get();
        case Kinds::correlation10: return correlationWriters[1].get();
        case Kinds::correlation3:  return correlationWriters[2].get();
        case Kinds::vuNeedles:     return vuWriter.get();
        case Kinds::dorrough:      return dorrWriter.get();
        default:                   return nullptr;
    }
}
