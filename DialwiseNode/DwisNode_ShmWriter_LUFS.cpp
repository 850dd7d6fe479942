#include "DialwiseNode/DwisNode_ShmWriter_LUFS.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/ShmPayloadCodec.h"

namespace
{

using PlayState = DwisNode_ShmWriter_LUFS::PlayState;

PlayState toPlayState (int v) noexcept
{
    return v >= static_cast<int> (PlayState::READY) && v <= static_cast<int> (PlayState::PAUSED) ? static_cast<PlayState> (v)
                                                                                                 : PlayState::READY;
}

} // namespace

DwisNode_ShmWriter_LUFS::DwisNode_ShmWriter_LUFS (DwisNode_ShmWriter& owner, DwisNodeParamsManager& paramsToUse, Pipeline& pipeline)
    : DwisNode_MeterWriter (owner, paramsToUse, juce::qs::dsp_meter::MeterKindBits::loudness),
      source (pipeline)
{
    listenTo ({ DwisNodeNa::lufsPlay });

    source.engine().setDataCallback ([this] (const juce::qs::dsp_meter::MData_LUFS& data, double timeStamp)
    {
        const auto playState = toPlayState (payloadPlayState.load (std::memory_order_acquire));
        publish ([&] (juce::ShmPayload& payload) { juce::ShmPayloadCodec::encode (data, playState, timeStamp, payload); });
    });
}

DwisNode_ShmWriter_LUFS::~DwisNode_ShmWriter_LUFS()
{
    source.engine().setDataCallback ({});
}

void DwisNode_ShmWriter_LUFS::paramChanged (int id, juce::var value)
{
    if (id != DwisNodeNa::lufsPlay)
        return;

    const auto state = toPlayState (juce::QsParamsManager::naValueAsInt (value));
    payloadPlayState.store (static_cast<int> (state), std::memory_order_release);
}

void DwisNode_ShmWriter_LUFS::apply (const juce::ShmRequestBody& body)
{
    applySettings (body, false);
}

void DwisNode_ShmWriter_LUFS::applyKeepingTimerWhileMeasuring (const juce::ShmRequestBody& body)
{
    const auto state = payloadPlayState.load (std::memory_order_acquire);
    applySettings (body, state == static_cast<int> (PlayState::PLAYING) || state == static_cast<int> (PlayState::PAUSED));
}

void DwisNode_ShmWriter_LUFS::applySettings (const juce::ShmRequestBody& body, bool keepTimer)
{
    namespace Na = DwisNodeNa;

    takeKindWord (body.kindWord);

    if (! takeConfiguration (body.configuration, 48))
        return;

    auto s = juce::ShmConfigCodec::decodeLufs (body.configuration);

    // The copy then holds the node's timer, so that the main's own change of it later still counts.
    if (keepTimer)
        s.integrationTime = static_cast<std::uint8_t> (juce::QsParamsManager::naValueAsInt (params.getNaValue (Na::lufsIntegrationTime)));

    const auto& c = copies;
    const auto flag = [this] (int id, std::uint8_t copy, std::uint8_t value)
    {
        if (copy != value)
            setParam (id, value != 0);
    };
    const auto number = [this] (int id, auto copy, auto value)
    {
        if (copy != value)
            setParam (id, static_cast<int> (value));
    };
    const auto level = [this] (int id, float copy, float value)
    {
        if (copy != value)
            setParam (id, static_cast<double> (value));
    };

    if (s.messageAText() != c.messageAText()) setParam (Na::lufsMessageA, juce::String::fromUTF8 (s.messageAText().c_str()));
    if (s.messageBText() != c.messageBText()) setParam (Na::lufsMessageB, juce::String::fromUTF8 (s.messageBText().c_str()));
    number (Na::lufsNumbersColour, c.numbersColour, s.numbersColour);
    number (Na::lufsWarningColour, c.warningColour, s.warningColour);

    flag (Na::lufsIntegralWarning, c.integralWarning, s.integralWarning);
    flag (Na::lufsIntegralWarning + 1, c.unit, s.unit);
    flag (Na::lufsIntegralWarning + 2, c.ebuScale, s.ebuScale);
    flag (Na::lufsIntegralWarning + 3, c.showRelative, s.showRelative);
    flag (Na::lufsIntegralWarning + 4, c.truePeakWarning, s.truePeakWarning);
    flag (Na::lufsIntegralWarning + 5, c.showLra, s.showLra);
    flag (Na::lufsEnableWarnMessage, c.enableWarnMessage, s.enableWarnMessage);
    flag (Na::lufsHoldAllWarnings, c.holdAllWarnings, s.holdAllWarnings);

    number (Na::lufsIntegrationTime, c.integrationTime, s.integrationTime);
    number (Na::lufsPropertyButton, c.propertyButton, s.propertyButton);

    level (Na::lufsTarget, c.target, s.target);
    level (Na::lufsShortMin, c.shortTermMin, s.shortTermMin);
    level (Na::lufsShortMax, c.shortTermMax, s.shortTermMax);
    level (Na::lufsDbtpLimit, c.truePeakLimit, s.truePeakLimit);

    // The play state, auto play and the reset triggers are no settings: what users ask of the
    // node's measurement the node writer takes from their counters (DwisNode_UserRequests) and from
    // the changes of each main plug-in's auto play (DwisNode_ShmWriter::takeAskedAutoPlay).
    copies = s;
}
