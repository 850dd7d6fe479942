/*
 * Publishes loudness results together with the node's own play state, integration time and auto
 * play, and applies loudness settings to node parameters. Those three values arrive through
 * paramChanged on the message thread and wait in atomics, from which the engine's callback reads
 * them when a result comes in. The constructor fills the atomics, then starts listening, then
 * hooks the engine, so the first payload already finds them set. The settings path in apply leaves
 * the three alone.
 */
#include "DialwiseNode/DwisNode_ShmWriter_LUFS.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "framework/metering/MeterKinds.h"
#include "shared/link/ShmPayloadCodec.h"

#include <algorithm>

namespace
{

using PlayState = DwisNode_ShmWriter_LUFS::PlayState;

// The test is on the range alone, so the cast gives a real state only while the states from READY
// to PAUSED are numbered without gaps.
PlayState toPlayState (int v) noexcept
{
    return v >= static_cast<int> (PlayState::READY) && v <= static_cast<int> (PlayState::PAUSED) ? static_cast<PlayState> (v)
                                                                                                 : PlayState::READY;
}

} // namespace

// The seventeen ids given to the base class are the ones apply writes; the three published values
// are left out of that list and listened to separately.
DwisNode_ShmWriter_LUFS::DwisNode_ShmWriter_LUFS (DwisNode_ShmWriter& owner, DwisNodeParamsManager& paramsToUse, Pipeline& pipeline)
    : DwisNode_MeterWriter (owner, paramsToUse, juce::qs::dsp_meter::MeterKindBits::loudness,
                            { DwisNodeNa::lufsMessageA, DwisNodeNa::lufsMessageB, DwisNodeNa::lufsNumbersColour,
                              DwisNodeNa::lufsWarningColour, DwisNodeNa::lufsIntegralWarning, DwisNodeNa::lufsIntegralWarning + 1,
                              DwisNodeNa::lufsIntegralWarning + 2, DwisNodeNa::lufsIntegralWarning + 3,
                              DwisNodeNa::lufsIntegralWarning + 4, DwisNodeNa::lufsIntegralWarning + 5,
                              DwisNodeNa::lufsEnableWarnMessage, DwisNodeNa::lufsHoldAllWarnings, DwisNodeNa::lufsPropertyButton,
                              DwisNodeNa::lufsTarget, DwisNodeNa::lufsShortMin, DwisNodeNa::lufsShortMax, DwisNodeNa::lufsDbtpLimit }),
      source (pipeline)
{
    // Made anew whenever the node attaches again: what the node holds now is published from the
    // first result on.
    for (const auto id : { DwisNodeNa::lufsPlay, DwisNodeNa::lufsIntegrationTime, DwisNodeNa::lufsAutoPlay })
        paramChanged (id, params.getNaValue (id));

    listenTo ({ DwisNodeNa::lufsPlay, DwisNodeNa::lufsIntegrationTime, DwisNodeNa::lufsAutoPlay });

    source.engine().setDataCallback ([this] (const juce::qs::dsp_meter::MData_LUFS& data, double timeStamp)
    {
        const auto playState = toPlayState (payloadPlayState.load (std::memory_order_acquire));
        // Narrowing to one byte loses nothing, because paramChanged clamps the stored number to
        // 0..3 and the field starts at 0.
        const auto integrationTime = static_cast<std::uint8_t> (payloadIntegrationTime.load (std::memory_order_acquire));
        const auto autoPlay = payloadAutoPlay.load (std::memory_order_acquire);

        publish ([&] (juce::ShmPayload& payload)
        {
            juce::ShmPayloadCodec::encode (data, playState, timeStamp, payload);
            juce::ShmPayloadCodec::encodeIntegrationTime (integrationTime, payload);
            juce::ShmPayloadCodec::encodeAutoPlay (autoPlay, payload);
        });
    });
}

DwisNode_ShmWriter_LUFS::~DwisNode_ShmWriter_LUFS()
{
    source.engine().setDataCallback ({});
}

// The constructor also calls this directly to seed the atomics, before it listens or hooks the
// engine, so it must not rely on either. Ids other than these three are ignored.
void DwisNode_ShmWriter_LUFS::paramChanged (int id, juce::var value)
{
    if (id == DwisNodeNa::lufsPlay)
    {
        const auto state = toPlayState (juce::QsParamsManager::naValueAsInt (value));
        payloadPlayState.store (static_cast<int> (state), std::memory_order_release);
    }
    else if (id == DwisNodeNa::lufsIntegrationTime)
    {
        // A held value of 7 is stored as 3, and -1 as 0.
        payloadIntegrationTime.store (std::clamp (juce::QsParamsManager::naValueAsInt (value), 0, 3), std::memory_order_release);
    }
    else if (id == DwisNodeNa::lufsAutoPlay)
    {
        payloadAutoPlay.store (static_cast<bool> (value), std::memory_order_release);
    }
}

void DwisNode_ShmWriter_LUFS::apply (const juce::ShmRequestBody& body)
{
    namespace Na = DwisNodeNa;

    takeKindWord (body.kindWord);

    const auto s = juce::ShmConfigCodec::decodeLufs (body.configuration);
    const auto flag = [this] (int id, std::uint8_t value) { applySetting (id, value != 0); };
    const auto number = [this] (int id, auto value) { applySetting (id, static_cast<int> (value)); };
    const auto level = [this] (int id, float value) { applySetting (id, static_cast<double> (value)); };

    // juce::String copies the text up to its first zero byte, so nothing points into s once the
    // statement ends.
    applySetting (Na::lufsMessageA, juce::String::fromUTF8 (s.messageAText().c_str()));
    applySetting (Na::lufsMessageB, juce::String::fromUTF8 (s.messageBText().c_str()));
    number (Na::lufsNumbersColour, s.numbersColour);
    number (Na::lufsWarningColour, s.warningColour);

    // The six flags sit at consecutive ids counted from lufsIntegralWarning: unit goes to that id
    // plus 1, showLra to plus 5. Reordering the ids would send a flag to the wrong setting without
    // a compile error.
    flag (Na::lufsIntegralWarning, s.integralWarning);
    flag (Na::lufsIntegralWarning + 1, s.unit);
    flag (Na::lufsIntegralWarning + 2, s.ebuScale);
    flag (Na::lufsIntegralWarning + 3, s.showRelative);
    flag (Na::lufsIntegralWarning + 4, s.truePeakWarning);
    flag (Na::lufsIntegralWarning + 5, s.showLra);
    flag (Na::lufsEnableWarnMessage, s.enableWarnMessage);
    flag (Na::lufsHoldAllWarnings, s.holdAllWarnings);

    number (Na::lufsPropertyButton, s.propertyButton);

    level (Na::lufsTarget, s.target);
    level (Na::lufsShortMin, s.shortTermMin);
    level (Na::lufsShortMax, s.shortTermMax);
    level (Na::lufsDbtpLimit, s.truePeakLimit);

    // The play state, the integration time, auto play and the reset triggers are no settings: what
    // users ask of the node's measurement the node writer takes from their counters
    // (DwisNode_UserRequests) and from the changes of each main plug-in's auto play
    // (DwisNode_ShmWriter::takeAskedAutoPlay).
}
