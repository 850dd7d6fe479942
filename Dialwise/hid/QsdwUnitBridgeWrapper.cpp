/*
 * Answers each status report of the unit with a state reply, a report of the link core or nothing.
 * Parameter reactions on the message thread turn NA values into atomic state bytes, and the HID
 * thread compares them with the bytes in the unit's report. While the two differ the unit gets
 * state replies; once they agree, the core's refresh pass goes out first and its data reports
 * follow. The VU reactions also ask the core whether a side is spanned before they change a screen
 * type.
 */
#include "Dialwise/hid/QsdwUnitBridgeWrapper.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/HidParamBinding.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/NodeEntry.h"

#include <algorithm>
#include <cmath>

namespace
{

// Status report bytes (without the report-id byte): 1..4 the unit's state, bit 0 of 20 the power.
constexpr int poweredByteOffset = 20;
// Byte 20 is the highest one read, so a report needs at least 21 bytes.
constexpr int statusReportMinimum = poweredByteOffset + 1;

// A timed state reply goes out when more than this has passed since the last one.
constexpr double stateReplyInterval = 1.0;

// Brightness caps in NA 18's units (0..100): bus power allows less.
constexpr double brightnessCap = 100.0;
constexpr double busPoweredBrightnessCap = 40.0;

// The variant value that means quad; reactToVuVariant treats every other value as a single VU.
constexpr int quadVariant = 4;

// Any side other than 0 maps to 1, so the result is a valid index into the two-element arrays.
std::size_t unitBridgeSideIndex (int side) noexcept { return side == 0 ? 0u : 1u; }

} // namespace

QsdwUnitBridgeWrapper::QsdwUnitBridgeWrapper (Dwis_PluginInstance& processor, const qs::platform::EngineClock& engineClock,
                                              HidLinkParts parts)
    : params (processor.getDwisParamsManager()),
      core (processor, engineClock, std::move (parts)),
      clock (engineClock),
      poweredParam (processor.getDwisParamsManager(), DwisNa::poweredByDc),
      showsWithoutAudio (processor.readsNodesWithoutAudio())
{
    // Counting starts at construction: the first timed reply waits more than one second, though
    // differing state bytes can bring one sooner.
    lastStateReplyTime = clock.nowSeconds();

    const auto listen = [this] (int id, bool initialCall) { params.addNaListener (this, id, ! initialCall); };

    // The screen types are registered before the VU variants, because the variants' reaction reads
    // and replaces the state bytes that the screen types' reaction stores.
    listen (DwisNa::screenTypeLeft, true);
    listen (DwisNa::screenTypeLeft + 1, true);
    listen (DwisNa::systemExtIo, true);

    // No initial call is asked for here: the variants registered below run the same reaction for
    // each side.
    for (int id = DwisNa::quadVuEntryLeft; id < DwisNa::quadVuEntryLeft + 8; ++id)
        listen (id, false);

    listen (DwisNa::vuScreenVariantLeft, true);
    listen (DwisNa::vuScreenVariantLeft + 1, true);
    listen (DwisNa::preparedToPlay, true);
    // This id and the power id need no initial call, since updateBrightness reads all three of its
    // inputs itself and the screenBrightness registration already triggers it.
    listen (DwisNa::isConnected, false);
    listen (DwisNa::poweredByDc, false);
    listen (DwisNa::screenBrightness, true);
}

QsdwUnitBridgeWrapper::~QsdwUnitBridgeWrapper()
{
    // The three removals together must cover exactly the ids registered in the constructor; an id
    // added there has to be added here too, or the manager keeps a listener that no longer exists.
    for (const auto id : { DwisNa::screenTypeLeft, DwisNa::screenTypeLeft + 1, DwisNa::systemExtIo })
        params.removeNaListener (this, id);

    for (int id = DwisNa::quadVuEntryLeft; id < DwisNa::quadVuEntryLeft + 8; ++id)
        params.removeNaListener (this, id);

    for (const auto id : { DwisNa::vuScreenVariantLeft, DwisNa::vuScreenVariantLeft + 1, DwisNa::preparedToPlay,
                           DwisNa::isConnected, DwisNa::poweredByDc, DwisNa::screenBrightness })
        params.removeNaListener (this, id);
}

//==============================================================================
void QsdwUnitBridgeWrapper::reportReceived (const juce::uint8* data, int length, juce::HidDevice::Reply& reply)
{
    // The report comes from the unit: only a status report long enough for every byte read here.
    if (data == nullptr || length < statusReportMinimum || data[0] != statusReportId)
        return;

    const auto now = clock.nowSeconds();

    if (now - lastStateReplyTime > stateReplyInterval)
    {
        // A timed reply uses up this report. Its state bytes are not compared, and as
        // lastPoweredBit is untouched, a changed power bit is picked up from a later report.
        lastStateReplyTime = now;
        writeStateReply (reply);
        return;
    }

    // The screen types are narrowed to a byte exactly as in writeStateReply; without the cast a
    // value outside 0..255 could never match and the unit would get state replies only.
    const auto differs = data[1] != static_cast<juce::uint8> (stateScreenType[0].load())
                      || data[2] != static_cast<juce::uint8> (stateScreenType[1].load())
                      || data[3] != stateBrightness.load()
                      || data[4] != stateExtIo.load();

    const auto powered = static_cast<std::uint8_t> (data[poweredByteOffset] & 1);

    // Only a change is passed on, so a steady stream of reports does not set the parameter each
    // time. This comes before the state comparison so that a unit still catching up has its power
    // bit read as well.
    if (powered != lastPoweredBit)
    {
        lastPoweredBit = powered;
        poweredParam.setValueFromAnyThread (powered != 0);
    }

    if (differs)
    {
        writeStateReply (reply);
        return;
    }

    // State replies and the power bit are dealt with above and do not depend on this; only the
    // core's reports wait for the processor to be prepared.
    if (preparedToPlay.load() == 0 && ! showsWithoutAudio)
        return;

    // The unit's bytes have just matched the host's, so these are the types it has taken over. The
    // core is told before the pause check and so learns them while the blocks are paused too.
    core.setConfirmedScreenTypes (data[1], data[2]);

    if (core.areBlocksPaused())
        return;

    core.clearOutputReport();

    if (! core.isRefreshPassComplete())
        core.fillNextRefreshReport();
    else if (! core.fillNextDataReport())
        return;

    // A report that does not fit the reply buffer is dropped whole, never cut short.
    const auto outputLength = core.getOutputLength();

    // 0: the refresh pass just ended, which the unit gets no answer for.
    if (outputLength < 1 || outputLength > reply.capacity || reply.data == nullptr)
        return;

    const auto& report = core.getOutputReport();
    std::copy (report.begin(), report.begin() + outputLength, reply.data);
    reply.length = outputLength;
}

// Bytes 1..4 use the same offsets as the unit's status report, which the comparison in
// reportReceived relies on. The remaining 59 of the 64 bytes are zero.
void QsdwUnitBridgeWrapper::writeStateReply (juce::HidDevice::Reply& reply) const
{
    if (reply.data == nullptr || reply.capacity < stateReplyLength)
        return;

    std::fill (reply.data, reply.data + stateReplyLength, juce::uint8 (0));
    reply.data[0] = statusReportId;
    reply.data[1] = static_cast<juce::uint8> (stateScreenType[0].load());
    reply.data[2] = static_cast<juce::uint8> (stateScreenType[1].load());
    reply.data[3] = stateBrightness.load();
    reply.data[4] = stateExtIo.load();
    reply.length = stateReplyLength;
}

void QsdwUnitBridgeWrapper::connectionChanged (bool connected)
{
    core.setDeviceConnected (connected);
}

//==============================================================================
void QsdwUnitBridgeWrapper::paramChanged (int id, juce::var value)
{
    using HidFieldConversion::integerOf;

    if (id == DwisNa::screenTypeLeft || id == DwisNa::screenTypeLeft + 1)
    {
        const auto s = unitBridgeSideIndex (id - DwisNa::screenTypeLeft);
        savedScreenType[s] = integerOf (value);
        // Both copies take the new type, so a return to quad puts this one back unless a VU
        // reaction has saved another since.
        stateScreenType[s].exchange (savedScreenType[s]);
    }
    else if (id == DwisNa::systemExtIo)
    {
        stateExtIo.store (static_cast<std::uint8_t> (integerOf (value) & 0xFF));
    }
    else if (id == DwisNa::preparedToPlay)
    {
        preparedToPlay.store (static_cast<bool> (value) ? 1 : 0);
    }
    else if (id == DwisNa::isConnected || id == DwisNa::screenBrightness || id == DwisNa::poweredByDc)
    {
        updateBrightness();
    }
    else if (id == DwisNa::vuScreenVariantLeft || id == DwisNa::vuScreenVariantLeft + 1)
    {
        reactToVuVariant (id - DwisNa::vuScreenVariantLeft, integerOf (value));
    }
    else if (id >= DwisNa::quadVuEntryLeft && id < DwisNa::quadVuEntryLeft + 8)
    {
        // A quad source changed: both sides' variants run again with their current values.
        const auto left = integerOf (params.getNaValue (DwisNa::vuScreenVariantLeft));
        const auto right = integerOf (params.getNaValue (DwisNa::vuScreenVariantLeft + 1));
        // The first call can change whether the right side is spanned, which the second call
        // checks before doing anything.
        reactToVuVariant (0, left);
        reactToVuVariant (1, right);
    }
}

// Maps the capped level to a byte from 1 to 127, so the result is never 0. A level of 70 on bus
// power is cut to 40; with a linear 0..100 range that is 0.4, and 126 * 0.4 = 50.4 rounds to 50,
// giving 51. Full level without the cap gives 127.
void QsdwUnitBridgeWrapper::updateBrightness()
{
    const auto connected = static_cast<bool> (params.getNaValue (DwisNa::isConnected));
    const auto powered = static_cast<bool> (params.getNaValue (DwisNa::poweredByDc));
    const auto cap = connected && ! powered ? busPoweredBrightnessCap : brightnessCap;

    auto level = static_cast<double> (params.getNaValue (DwisNa::screenBrightness));

    // std::clamp would let a NaN through, and converting one to an integer has no meaningful
    // result.
    if (std::isnan (level))
        level = 0.0;

    const auto range = Dwis_ParamsManager::getNaRange (DwisNa::screenBrightness);
    auto proportion = range.convertTo0to1 (std::clamp (level, 0.0, cap));

    // The lowest steps of the slider switch the screen to its dimmest level.
    if (proportion <= 0.003)
        proportion = 0.0;

    stateBrightness.store (static_cast<std::uint8_t> (1 + juce::roundToInt (126.0 * proportion)));
}

// Quad puts the saved screen type back; any other variant saves the current type and forces
// vuSingle. With side 0 single and a stereo source, both screens go to vuSingle and the core gets
// (0, variant, false), then (1, variant, true).
void QsdwUnitBridgeWrapper::reactToVuVariant (int side, int variant)
{
    const auto s = unitBridgeSideIndex (side);
    const auto o = 1 - s;

    // A side that shows the other side's single VU follows that side until it returns to quad.
    if (core.isVuSpanned (static_cast<int> (s)))
        return;

    const auto entry = juce::NodeEntry::fromNaValue (params.getNaValue (DwisNa::singleVuEntryLeft + static_cast<int> (s)));
    const auto stereo = entry.channelMode == juce::NodeEntry::stereo;
    bool spanOther = false;

    if (variant == quadVariant)
    {
        stateScreenType[s].exchange (savedScreenType[s]);
        // Asked before the setVuVariant calls at the end, which give the core new span flags.
        spanOther = core.isVuSpanned (static_cast<int> (o));

        if (spanOther)
            stateScreenType[o].exchange (savedScreenType[o]);
    }
    else
    {
        using ScreenType = juce::qs::dsp_meter::ScreenType;

        savedScreenType[s] = stateScreenType[s].load();
        stateScreenType[s].exchange (ScreenType::vuSingle);

        // A stereo source spans both screens: the other one shows the second channel.
        if (stereo)
        {
            savedScreenType[o] = stateScreenType[o].load();
            stateScreenType[o].exchange (ScreenType::vuSingle);
        }

        spanOther = stereo;
    }

    core.setVuVariant (static_cast<int> (s), variant, false);

    if (spanOther)
        core.setVuVariant (static_cast<int> (o), variant, true);
}
