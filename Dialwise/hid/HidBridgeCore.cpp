/*
 * Turns meter data and settings into reports for the hardware unit, at most one per call, left in
 * outputReport with outputLength above 0 when there is something to send. fillNextRefreshReport
 * walks a fixed list of blocks and writes each in full; fillNextDataReport sends what changed for
 * the screens last given to setConfirmedScreenTypes, ticking bridges before it looks at their data
 * block. VU screens add a set-up step that chooses the bridges to tick and rewrites slot labels.
 * Variant requests and VU entries reach that step through atomics. setDeviceConnected ties the HID
 * thread to the engines and bridges.
 */
#include "Dialwise/hid/HidBridgeCore.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "framework/metering/MeterKinds.h"
#include "platform/ThreadId.h"

#include <algorithm>

namespace
{

using ScreenType = juce::qs::dsp_meter::ScreenType;

// The first frame after construction counts one frame of a 30 Hz unit more.
constexpr double initialFrameLead = 1.0 / 30.0;

// The levels floor travels in this payload byte of a side's second levels configuration block.
constexpr int levelsScaleOffset = 54;

// Variants 0 to 3 select one of a side's four VUs; this value shows all four.
constexpr int quadVariant = 4;

// Each side has four consecutive ids: side 1, index 2 gives quadVuEntryLeft + 6, which
// cachedEntryIndex maps to slot 6.
constexpr int quadVuEntryId (int side, int index) noexcept { return DwisNa::quadVuEntryLeft + 4 * side + index; }

// Any side other than 0 counts as 1, so the result stays within the two-element side arrays.
std::size_t bridgeCoreSideIndex (int side) noexcept { return side == 0 ? 0u : 1u; }

} // namespace

HidBridgeCore::HidBridgeCore (Dwis_PluginInstance& owner, const qs::platform::EngineClock& engineClock, HidLinkParts linkParts)
    : processor (owner),
      params (owner.getDwisParamsManager()),
      clock (engineClock),
      isConnectedParam (owner.getDwisParamsManager(), DwisNa::isConnected),
      parts (std::move (linkParts))
{
    // serveVuFrame calls vuTick without testing it, so it must be callable before a set-up has
    // chosen the side's bridges.
    for (auto& tick : vuTick)
        tick = [] (double) {};

    // Own singles first: a spanned single follows the other side's own single of the same variant.
    if (parts.makeVuBridge != nullptr)
    {
        for (int spanned = 0; spanned < 2; ++spanned)
        {
            for (int side = 0; side < 2; ++side)
            {
                const auto other = 1 - side;

                for (int index = 0; index < 4; ++index)
                {
                    const auto i = static_cast<std::size_t> (index);
                    // For side 0, spanned, index 2 the master is singleVuBridges[1][0][2], built
                    // in the first round of the outer loop. Own singles get no master.
                    auto* master = spanned != 0 ? singleVuBridges[static_cast<std::size_t> (other)][0][i].get() : nullptr;
                    singleVuBridges[static_cast<std::size_t> (side)][static_cast<std::size_t> (spanned)][i]
                        = parts.makeVuBridge (spanned != 0 ? other : side, side, index, master);
                }
            }
        }
    }

    lastFrameTime = clock.nowSeconds() - initialFrameLead;

    // Slots 0 to 7 are the quad entries and the next two the single entries, so i = 9 listens to
    // singleVuEntryLeft + 1. cachedEntryIndex is the inverse and the destructor repeats the
    // mapping; the three must change together.
    for (int i = 0; i < numCachedEntries; ++i)
        params.addNaListener (this, i < 8 ? DwisNa::quadVuEntryLeft + i : DwisNa::singleVuEntryLeft + i - 8, false);
}

HidBridgeCore::~HidBridgeCore()
{
    // Listeners are removed before anything is torn down, so that no change is delivered to a
    // half-destroyed object.
    for (int i = 0; i < numCachedEntries; ++i)
        params.removeNaListener (this, i < 8 ? DwisNa::quadVuEntryLeft + i : DwisNa::singleVuEntryLeft + i - 8);

    // A spanned single follows another side's own single: it goes first.
    for (auto& side : singleVuBridges)
        for (auto& bridge : side[1])
            bridge.reset();
}

// An id that is not cached gives -1, which paramChanged ignores and cachedEntry answers with a
// default entry.
int HidBridgeCore::cachedEntryIndex (int naId) noexcept
{
    if (naId >= DwisNa::quadVuEntryLeft && naId < DwisNa::quadVuEntryLeft + 8)
        return naId - DwisNa::quadVuEntryLeft;

    if (naId == DwisNa::singleVuEntryLeft || naId == DwisNa::singleVuEntryLeft + 1)
        return 8 + naId - DwisNa::singleVuEntryLeft;

    return -1;
}

// Decodes an entry when it changes and keeps just the two numbers that the VU labels need, so
// set-up reads them through cachedEntry without going back to the parameter's juce::var.
void HidBridgeCore::paramChanged (int id, juce::var value)
{
    if (const auto index = cachedEntryIndex (id); index >= 0)
    {
        // Anything but a 48-byte block reads as the unassigned entry.
        const auto entry = juce::NodeEntry::fromNaValue (value);
        auto& cached = cachedEntries[static_cast<std::size_t> (index)];
        cached.channelMode.store (entry.channelMode);
        cached.instanceId.store (entry.instanceId);
    }
}

juce::NodeEntry HidBridgeCore::cachedEntry (int naId) const noexcept
{
    juce::NodeEntry entry;

    if (const auto index = cachedEntryIndex (naId); index >= 0)
    {
        const auto& cached = cachedEntries[static_cast<std::size_t> (index)];
        entry.instanceId = cached.instanceId.load();
        entry.channelMode = cached.channelMode.load();
    }

    return entry;
}

//==============================================================================
void HidBridgeCore::clearOutputReport() noexcept
{
    outputReport.fill (0);
    outputLength = 0;
}

// Builds the report as the block id in byte 0, the payload from byte 1 and zeros up to the end.
// The length is the full report size whatever the payload: 10 payload bytes fill bytes 1 to 10 and
// the rest is padding. A null payload gives the id and zeros.
void HidBridgeCore::copyToOutput (std::uint8_t blockId, const std::uint8_t* payload, int size) noexcept
{
    jassert (size >= 0 && size <= HidNaPrm::maxPayloadSize);
    const auto n = static_cast<std::size_t> (std::clamp (size, 0, HidNaPrm::maxPayloadSize));

    // Clearing first keeps the tail of a longer, earlier block out of a shorter one.
    outputReport.fill (0);
    outputReport[0] = blockId;

    if (payload != nullptr)
        std::copy (payload, payload + n, outputReport.begin() + 1);

    outputLength = reportSize;
}

// Returns true only when it filled a report. The flag is set even for a null block, so the pass
// counts that block as done and can reach its end.
bool HidBridgeCore::sendBlockOnce (bool& sentFlag, HidNaPrm* block)
{
    if (sentFlag)
        return false;

    sentFlag = true;

    // A block that is not built has nothing to send; the pass moves on.
    if (block == nullptr)
        return false;

    block->writeAll();
    copyToOutput (block->getBlockId(), block->data(), block->size());
    return true;
}

// Leaves the output untouched when nothing changed. Callers set outputLength to 0 beforehand and
// can then tell from it whether a report was filled.
bool HidBridgeCore::sendIfChanged (HidNaPrm* block)
{
    if (block == nullptr || ! block->updateChanged())
        return false;

    copyToOutput (block->getBlockId(), block->data(), block->size());
    return true;
}

// Each call resumes the pass by skipping the blocks already flagged in refreshSent. With all ten
// blocks built, ten calls fill one report each and the eleventh finds nothing left, which ends the
// pass.
void HidBridgeCore::fillNextRefreshReport()
{
    outputLength = 0;

    const std::array<HidNaPrm*, numRefreshBlocks> refreshBlocks {
        parts.levelsConfig[0].get(), parts.levelsConfig[1].get(), parts.levelsConfig[2].get(), parts.levelsConfig[3].get(),
        parts.vuConfig[0].get(), parts.vuConfig[1].get(),
        parts.lufsData[0].get(), parts.lufsData[1].get(),
        parts.levelsData[0].get(), parts.levelsData[1].get()
    };

    for (std::size_t i = 0; i < refreshBlocks.size(); ++i)
        if (sendBlockOnce (refreshSent[i], refreshBlocks[i]))
            return;

    // The pass ends on a call that fills no report. Clearing the flags here makes the next call
    // start a new pass from the first block.
    if (outputLength == 0)
    {
        refreshSent.fill (false);
        refreshPassComplete.exchange (1);
    }
}

void HidBridgeCore::setConfirmedScreenTypes (std::uint8_t left, std::uint8_t right) noexcept
{
    confirmedScreenType = { left, right };
}

// Serves changed configurations of the shown screens first, then a frame for one side. Returns
// false when the frame had nothing new to send.
bool HidBridgeCore::fillNextDataReport()
{
    outputLength = 0;

    const auto isShown = [this] (std::int32_t type)
    {
        return confirmedScreenType[0] == type || confirmedScreenType[1] == type;
    };

    if (isShown (ScreenType::spectrum) && sendIfChanged (parts.rtaConfig.get()))
        return true;

    // Side 0 owns levels configuration blocks 0 and 1, side 1 owns 2 and 3.
    for (int side = 0; side < 2; ++side)
        if (confirmedScreenType[bridgeCoreSideIndex (side)] == ScreenType::levels)
            for (int k = 2 * side; k < 2 * side + 2; ++k)
                if (sendIfChanged (parts.levelsConfig[static_cast<std::size_t> (k)].get()))
                    return true;

    // The sides take turns, one frame each. The configuration returns above come before this step,
    // so they do not cost a side its turn.
    frameSide ^= 1;
    const auto side = frameSide & 1;

    // Time spent on configuration reports is not lost: those calls leave lastFrameTime alone, so
    // the next frame's elapsed time covers them.
    const auto now = clock.nowSeconds();
    const auto elapsed = now - lastFrameTime;
    lastFrameTime = now;

    serveFrame (side, elapsed);
    return outputLength > 0;
}

// Fills at most one report for the side's screen. Bridges tick before sendIfChanged, so that the
// block is checked for changes after the bridges have run for this frame.
void HidBridgeCore::serveFrame (int side, double elapsed)
{
    const auto s = bridgeCoreSideIndex (side);
    auto& bridges = parts.bridges[s];

    const auto tick = [elapsed] (auto& bridge)
    {
        if (bridge != nullptr)
            bridge->tick (elapsed);
    };

    switch (confirmedScreenType[s])
    {
        case ScreenType::clock:
            sendIfChanged (parts.clockData.get());
            break;

        case ScreenType::kMeter:
            // Only one report fits a frame, so a changed configuration takes it and the meter data
            // waits for a later frame.
            if (! sendIfChanged (parts.kmtrConfig.get()))
            {
                tick (bridges.kmtr);
                sendIfChanged (parts.kmtrData.get());
            }
            break;

        case ScreenType::levels:
            if (auto* data = parts.levelsData[s].get())
            {
                // The floor is read from the side's second block, index 1 for side 0 and 3 for
                // side 1. The size test keeps the read of byte 54 inside the payload.
                if (const auto* config = parts.levelsConfig[2 * s + 1].get(); config != nullptr && config->size() > levelsScaleOffset)
                {
                    const auto scale = config->data()[levelsScaleOffset];

                    // The data block takes over the floor before the ticks and the send below, so
                    // this frame's levels go out under the floor that the configuration holds now.
                    if (scale != data->getScaleByte())
                        data->setScale (scale);
                }
            }

            for (auto& bridge : bridges.levels)
                tick (bridge);

            sendIfChanged (parts.levelsData[s].get());
            break;

        case ScreenType::loudnessS:
        case ScreenType::loudnessL:
        case ScreenType::loudnessA:
        case ScreenType::loudnessB:
            tick (bridges.lufs);
            sendIfChanged (parts.lufsData[s].get());
            break;

        case ScreenType::spectrum:
            // The halves of a side alternate on its frames, starting with the second.
            rtaHalf[s] = (rtaHalf[s] + 1) % 2;
            tick (bridges.rta);
            // Each side has two consecutive data blocks: side 1 with half 0 sends block 2, with
            // half 1 block 3.
            sendIfChanged (parts.rtaData[2 * s + static_cast<std::size_t> (rtaHalf[s])].get());
            break;

        case ScreenType::correlation30:
        case ScreenType::correlation10:
        case ScreenType::correlation3:
            // The subtraction turns the type into an index from 0 to 2, so the three correlation
            // types must stay consecutive and in the order of the bridges array. They share the
            // side's one data block.
            tick (bridges.correlation[static_cast<std::size_t> (confirmedScreenType[s] - ScreenType::correlation30)]);
            sendIfChanged (parts.correlation[s].get());
            break;

        case ScreenType::vuSingle:
        case ScreenType::vuQuad:
            serveVuFrame (side, elapsed);
            break;

        case ScreenType::dorrough:
            if (! sendIfChanged (parts.dorroughConfig.get()))
            {
                tick (bridges.dorrough);
                sendIfChanged (parts.dorroughData.get());
            }
            break;

        default:
            // Intro, metronome, message, service and unknown types carry no data.
            break;
    }
}

// A frame carries either the configuration or the meter data. A changed configuration or variant
// runs the set-up and sends the configuration image; otherwise the chosen bridges tick and the
// data goes out.
void HidBridgeCore::serveVuFrame (int side, double elapsed)
{
    const auto s = bridgeCoreSideIndex (side);
    auto* config = parts.vuConfig[s].get();
    auto& vuSide = vu[s];

    const auto configChanged = config != nullptr && config->updateChanged();
    // The flag is left set when the configuration changed in the same frame, so the next VU frame
    // runs the set-up again. Clearing it before the variant is read means that a request arriving
    // in between raises it anew and is not lost.
    const auto variantChanged = ! configChanged && vuSide.variantChanged.exchange (0) != 0;

    if (configChanged || variantChanged)
    {
        // Set-up writes the slot labels, so it must run before the image is copied from the block.
        const auto rotation = setupVuScreenLabels (side, vuSide.variant.load(), vuSide.spanned.load() != 0);

        if (config != nullptr && config->size() >= HidVuCfgBlock::payloadSize)
        {
            // The unit shows slot 0 of the sent image as the single VU: the records go out rotated.
            std::array<std::uint8_t, HidVuCfgBlock::payloadSize> image {};
            const auto* bound = config->data();

            for (int k = 0; k < HidVuCfgBlock::numSlots; ++k)
            {
                // With four slots and rotation 2 the image holds records 2, 3, 0, 1. The block
                // itself keeps its order, because its bindings are tied to fixed payload
                // positions.
                const auto* record = bound + HidVuCfgBlock::slotSize * ((rotation + k) % HidVuCfgBlock::numSlots);
                std::copy (record, record + HidVuCfgBlock::slotSize, image.begin() + HidVuCfgBlock::slotSize * k);
            }

            // The style byte lies outside the records and keeps its place.
            image[HidVuCfgBlock::styleOffset] = bound[HidVuCfgBlock::styleOffset];
            copyToOutput (config->getBlockId(), image.data(), static_cast<int> (image.size()));
        }

        return;
    }

    if (parts.vuData != nullptr)
    {
        // The low two bits of the style byte, 0 to 3, go to the data block together with the
        // screen type, before the tick.
        const auto style = config != nullptr ? (config->data()[HidVuCfgBlock::styleOffset] & 3) : 0;
        parts.vuData->updateSideLayout (side, confirmedScreenType[s], style);
    }

    vuTick[s] (elapsed);
    sendIfChanged (parts.vuData.get());
}

//==============================================================================
void HidBridgeCore::setVuVariant (int side, int variant, bool spanned) noexcept
{
    auto& vuSide = vu[bridgeCoreSideIndex (side)];
    vuSide.spanned.exchange (spanned ? 1 : 0);
    vuSide.variant.exchange (variant);
    // Raised last: a frame that sees the flag also sees the spanned state and variant stored
    // above. Raised earlier, it could be consumed with the old variant still in place.
    vuSide.variantChanged.exchange (1);
}

bool HidBridgeCore::isVuSpanned (int side) const noexcept
{
    // This is the requested state, except that a quad set-up resets it to false.
    return vu[bridgeCoreSideIndex (side)].spanned.load() != 0;
}

int HidBridgeCore::getVuVariant (int side) const noexcept
{
    return vu[bridgeCoreSideIndex (side)].variant.load();
}

// Applies the requested variant to a side and returns the slot to show first: 0 for quad, the
// clamped variant for a single VU. Variant 2 therefore returns 2, and serveVuFrame rotates the
// records by it.
int HidBridgeCore::setupVuScreenLabels (int side, int variant, bool spanned)
{
    const auto s = bridgeCoreSideIndex (side);
    auto& vuSide = vu[s];
    auto applied = spanned ? vuSide.appliedVariantSpanned : vuSide.appliedVariant;

    // The first set-up always runs, whatever the variant.
    if (vuSide.firstSetup.exchange (0) != 0)
        applied = variant == quadVariant ? 0 : quadVariant;

    // For the first set-up the value chosen above differs from the request on purpose (0 for quad,
    // 4 for a single), so the comparisons below take the full path.
    int rotation = 0;

    if (variant == quadVariant)
    {
        // The labels are written at every set-up, not only when the side comes from a single VU: a
        // quad source or a name that changed must show its channel prefix too.
        setupQuadVu (static_cast<int> (s), applied != quadVariant);
        vuSide.spanned.exchange (0);
    }
    else
    {
        // A single VU shows its record first. It is set up whenever the variant differs from the one
        // set up last, from quad or from another single VU.
        const auto index = std::clamp (variant, 0, 3);

        if (applied != variant)
            setupSingleVu (static_cast<int> (s), index, spanned);

        rotation = index;
    }

    (spanned ? vuSide.appliedVariantSpanned : vuSide.appliedVariant) = variant;
    return rotation;
}

// Writes the labels of all four slots; the bridges and the tick are switched only when fromSingle
// is true.
void HidBridgeCore::setupQuadVu (int side, bool fromSingle)
{
    const auto s = bridgeCoreSideIndex (side);
    auto& bridges = parts.bridges[s].vu;

    if (fromSingle)
    {
        // The lambda refers to the bridge array inside parts, a member, so it stays valid as long
        // as this object does.
        vuTick[s] = [&bridges] (double elapsed)
        {
            for (auto& bridge : bridges)
                if (bridge != nullptr)
                    bridge->tick (elapsed);
        };

        for (auto& bridge : bridges)
            if (bridge != nullptr)
                bridge->selectVariant (quadVariant);
    }

    auto* config = parts.vuConfig[s].get();

    for (int i = 0; i < 4; ++i)
    {

        const auto entry = cachedEntry (quadVuEntryId (static_cast<int> (s), i));
        // A slot without a name parameter, or a side without a configuration block, gets the label
        // "undef".
        const auto nameId = config != nullptr ? config->getSlotNameParamId (i) : -1;
        auto label = nameId >= 0 ? config->getSlotName (i) : juce::String ("undef");
        auto& prefixed = vu[s].prefixed[static_cast<std::size_t> (i)];

        if (prefixed)
        {
            // applyChannelPrefix only ever sets the flag, so it is cleared here; a slot whose
            // source became stereo would otherwise stay marked as prefixed.
            prefixed = false;
            label = stripChannelPrefix (label);
        }

        // A quad meter names the channel it shows; a stereo source keeps its plain name.
        label = applyChannelPrefix (static_cast<int> (s), entry, label, prefixed, true);

        if (config != nullptr)
            config->setSlotLabel (i, label);
    }
}

// Shows one VU on the side. When spanned, the bridge follows the other side's single, and label
// and colour are copied from the other side's configuration record into this side's block.
void HidBridgeCore::setupSingleVu (int side, int index, bool spanned)
{
    const auto s = bridgeCoreSideIndex (side);
    const auto o = 1 - s;

    // A spanned VU uses the single entry of the other side: for side 0 that is singleVuEntryLeft +
    // 1.
    const auto entryId = spanned ? DwisNa::singleVuEntryLeft + static_cast<int> (o) : quadVuEntryId (static_cast<int> (s), index);

    singleVuBridge[s] = singleVuBridges[s][spanned ? 1u : 0u][static_cast<std::size_t> (index)].get();

    if (singleVuBridge[s] != nullptr)
        singleVuBridge[s]->selectVariant (index);

    // The pointer is looked up at each tick, so the lambda follows singleVuBridge and tolerates a
    // bridge that was not built.
    vuTick[s] = [this, s] (double elapsed)
    {
        if (singleVuBridge[s] != nullptr)
            singleVuBridge[s]->tick (elapsed);
    };

    auto* config = parts.vuConfig[s].get();
    const auto* source = parts.vuConfig[spanned ? o : s].get();

    // The tick is already installed at this point, so the meter runs even when there is no record
    // to label.
    if (config == nullptr || source == nullptr)
        return;

    // Label and colour come from the source record; its prefix (if it has one) is dropped first.
    auto label = slotLabelOf (*source, index);
    auto& sourcePrefixed = vu[spanned ? o : s].prefixed[static_cast<std::size_t> (index)];

    if (sourcePrefixed)
    {
        label = stripChannelPrefix (label);

        // Unspanned, source and target are the same record, whose old prefix is about to be
        // replaced: "L-Bass" with a mono entry becomes "Bass" and then "M-Bass". Spanned, the
        // other side's record still carries its prefix, so its flag must stay.
        if (! spanned)
            sourcePrefixed = false;
    }

    std::array<std::uint8_t, 3> colour {};
    const auto* colourBytes = source->data() + HidVuCfgBlock::slotSize * index + HidVuCfgBlock::colourOffset;
    std::copy (colourBytes, colourBytes + 3, colour.begin());

    auto& prefixed = vu[s].prefixed[static_cast<std::size_t> (index)];
    label = applyChannelPrefix (static_cast<int> (s), cachedEntry (entryId), label, prefixed, false);

    config->setSlotLabel (index, label);
    config->setSlotColour (index, colour);
}

// Reads up to the first zero byte. A label that fills the whole field has no terminator, and the
// search then stops at labelSize.
juce::String HidBridgeCore::slotLabelOf (const HidVuCfgBlock& block, int slot) const
{
    const auto* bytes = block.data() + HidVuCfgBlock::slotSize * slot;
    const auto* end = std::find (bytes, bytes + HidVuCfgBlock::labelSize, std::uint8_t (0));
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), static_cast<int> (end - bytes));
}

// Puts the channel letter before the label and sets prefixed when it did. An unassigned entry
// leaves both label and flag as they are.
juce::String HidBridgeCore::applyChannelPrefix (int side, const juce::NodeEntry& entry, const juce::String& label,
                                                bool& prefixed, bool keepStereo)
{
    if (! entry.isAssigned())
        return label;

    juce::String prefix;

    switch (entry.channelMode)
    {
        case juce::NodeEntry::leftChannel:  prefix = "L-"; break;
        case juce::NodeEntry::rightChannel: prefix = "R-"; break;
        case juce::NodeEntry::mono:         prefix = "M-"; break;
        default:
            // A stereo source on a single VU is named after the side showing it: "Drums" on side 1
            // becomes "R-Drums", while a quad slot, with keepStereo, keeps "Drums".
            if (! keepStereo)
                prefix = side == 0 ? "L-" : "R-";
            break;
    }

    if (prefix.isEmpty())
        return label;

    prefixed = true;
    return prefix + label;
}

// Removes one prefix at most. It cannot tell a prefix from a name that starts the same way, so
// callers consult the prefixed flag first.
juce::String HidBridgeCore::stripChannelPrefix (const juce::String& label)
{
    for (const auto* prefix : { "M-", "L-", "R-" })
        if (label.startsWith (prefix))
            return label.substring (2);

    return label;
}

//==============================================================================
void HidBridgeCore::setDeviceConnected (bool connected)
{
    // The id is kept because a disconnection can arrive on the message thread, when a unit is
    // detached, and must still release the slots of the HID thread.
    if (connected && ! juce::MessageManager::existsAndIsCurrentThread())
        hidThreadId.store (qs::platform::currentThreadId(), std::memory_order_release);

    const auto threadId = hidThreadId.load (std::memory_order_acquire);

    // No connection has come from the HID thread yet, so nothing was registered and there is
    // nothing to release.
    if (threadId == 0)
        return;

    forEachLocalEngine (connected, threadId);

    forEachBridge ([connected, threadId] (HidBridge_iMeter& bridge)
    {
        if (connected)
            bridge.onDeviceConnected (threadId);
        else
            bridge.onDeviceDisconnected (threadId);
    });

    // Cleared on both transitions, so that a refresh pass finished before the change does not
    // count for the new connection.
    refreshPassComplete.exchange (0);
    isConnectedParam.setValueFromAnyThread (connected);

    if (! connected)
    {
        processor.getIsConnectedParameter().setValueFromAnyThread (false);
        processor.startTimer (Dwis_PluginInstance::hidTimer, Dwis_PluginInstance::hidTimerIntervalMs);
    }
}

void HidBridgeCore::forEachLocalEngine (bool connected, std::uint32_t threadId)
{
    // The engines register the calling thread; a connection is always reported on the HID thread.
    const auto callerIsHidThread = qs::platform::currentThreadId() == threadId;

    // Releasing works from any thread because the id is passed in; registering takes no id and is
    // skipped unless the caller is the HID thread itself. Both go through the same engine list, so
    // an engine added below is covered on connection and disconnection alike.
    const auto apply = [connected, threadId, callerIsHidThread] (auto& engine)
    {
        if (! connected)
            engine.releaseThreadSlot (threadId);
        else if (callerIsHidThread)
            engine.registerReaderThread();
    };

    using Kinds = juce::qs::dsp_meter::MeterKindBits;

    apply (processor.getKmtrPipeline().engine());
    apply (processor.getLevelPipeline().engine());
    apply (processor.getLufsPipeline (0).engine());
    apply (processor.getLufsPipeline (1).engine());
    apply (processor.getFftPipeline().engine());

    for (const auto kind : { Kinds::correlation30, Kinds::correlation10, Kinds::correlation3 })
        if (auto* pipeline = processor.getCorrelationPipeline (kind))
            apply (pipeline->engine());

    apply (processor.getVuPipeline().engine());
    apply (processor.getDorrPipeline().engine());
}

// Visits the bridges held in parts.bridges, one side after the other, and skips those that were
// not built, so fn always gets a valid reference.
void HidBridgeCore::forEachBridge (const std::function<void (HidBridge_iMeter&)>& fn)
{
    const auto visit = [&fn] (auto& bridge)
    {
        if (bridge != nullptr)
            fn (*bridge);
    };

    for (auto& side : parts.bridges)
    {
        visit (side.kmtr);
        visit (side.rta);

        for (auto& bridge : side.correlation)
            visit (bridge);

        visit (side.lufs);
        visit (side.dorrough);

        for (auto& bridge : side.vu)
            visit (bridge);

        for (auto& bridge : side.levels)
            visit (bridge);
    }
}
