#pragma once

#include "Dialwise/hid/HidBridgeCore.h"
#include "Dialwise/hid/QsdwHidBridgeWrapper.h"
#include "framework/params/QsParamsManager.h"
#include "framework/params/ThreadBarierNonAutomatableParameter.h"
#include "platform/EngineClock.h"

#include <array>
#include <atomic>
#include <cstdint>

class Dwis_ParamsManager;

/** The bridge wrapper of a unit lent to one main-plug-in instance. It answers each status report of
    the unit with exactly one output report or with nothing:

    - a state reply (block 0xC0: the screen types, brightness and external I/O the unit is to show)
      once a second and whenever the state bytes of the report differ from the host's;
    - otherwise, while the processor is prepared to play (in the standalone program, whose node
      reader runs without audio, from the start) and the blocks are not paused, the next report of
      the link core (`HidBridgeCore`): the unit shows what the editor shows.

    It keeps the host's state bytes from NA 16, 17 (screen types), 18 with NA 0 and 508 (brightness,
    capped on bus power) and 15 (external I/O), turns the unit's power bit into NA 508, and keeps the
    single-VU span of the two screens consistent (NA 485, 486 and the quad-VU entries 428..435).

    Threads: construction, destruction and the parameter reactions on the message thread;
    `reportReceived` and `connectionChanged` on the HID thread (the latter also on the message thread
    when the instance gives the unit back). The state bytes are atomics; NA 508 reaches the store
    through a thread barrier. */
class QsdwUnitBridgeWrapper final : public QsdwHidBridgeWrapper,
                                    private juce::QsParamsManager::NonAutomatableParamListener
{
public:
    static constexpr std::uint8_t statusReportId = 0xC0;
    static constexpr int stateReplyLength = 64;

    /** Message thread. `clock` (seconds) must outlive the wrapper. */
    QsdwUnitBridgeWrapper (Dwis_PluginInstance& processor, const qs::platform::EngineClock& clock, HidLinkParts parts);
    ~QsdwUnitBridgeWrapper() override;

    /** HID thread: a report of the unit (without its report-id byte). */
    void reportReceived (const juce::uint8* data, int length, juce::HidDevice::Reply& reply) override;

    /** HID thread (open, close) or message thread (the unit was given back). */
    void connectionChanged (bool connected) override;

    /** Any thread. */
    void setBlocksPaused (bool paused) override { core.setBlocksPaused (paused); }
    void setRefreshPassComplete (bool complete) override { core.setRefreshPassComplete (complete); }

    HidBridgeCore& getCore() noexcept { return core; }

private:
    void paramChanged (int id, juce::var value) override;
    void updateBrightness();
    void reactToVuVariant (int side, int variant);
    void writeStateReply (juce::HidDevice::Reply& reply) const;

    Dwis_ParamsManager& params;
    HidBridgeCore core;
    const qs::platform::EngineClock& clock;

    double lastStateReplyTime = 0.0;         // HID thread (stamped at construction)
    std::array<std::int32_t, 2> savedScreenType {}; // message thread

    // Written by the parameter reactions (message thread), read by the HID thread.
    std::array<std::atomic<std::int32_t>, 2> stateScreenType {};
    std::atomic<std::uint8_t> stateBrightness { 0 };
    std::atomic<std::uint8_t> stateExtIo { 0 };
    std::atomic<std::uint8_t> preparedToPlay { 0 };

    std::uint8_t lastPoweredBit = 0; // HID thread
    juce::ThreadBarierNonAutomatableParameter poweredParam;

    // Set at construction: the processor shows nodes whether or not it is prepared.
    const bool showsWithoutAudio;
};
