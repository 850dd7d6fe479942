#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/HidLinkParts.h"
#include "Dialwise/hid/QsdwUnitBridgeWrapper.h"
#include "Dialwise/DwisNa.h"
#include "tests/Dialwise/hid/HidThreadStandIn.h"
#include "tests/Dialwise/hid/SimulatedUnitDisplay.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace qs::test
{

/** A simulated unit on a main plug-in's hardware link, built on the plug-in's own node readers and
    timed by `clock`. A stand-in HID thread reports the connection and hands the link the unit's
    status reports, as the transport does; what the link answers is shown on `display`. Message
    thread (the HID thread's part runs on the stand-in). */
class SimulatedUnitLink
{
public:
    SimulatedUnitLink (Dwis_PluginInstance& main, const qs::platform::EngineClock& clock)
        : processor (main),
          wrapper (main, clock, makeHidLinkParts (main, clock, &main.getHidNodeSources()))
    {
    }

    ~SimulatedUnitLink() { disconnect(); }

    /** The unit attaches, takes over the state the host wants, and gets the refresh pass. Whether
        the pass is complete. */
    bool connect()
    {
        hidThread.run ([this] { wrapper.connectionChanged (true); });
        connected = true;

        if (! pumpMessagesUntil ([this] { return static_cast<bool> (processor.getDwisParamsManager().getNaValue (DwisNa::isConnected)); }))
            return false;

        const auto reply = statusReport ({ 0xFF, 0xFF, 0xFF, 0xFF });

        if (reply.size() != 64u)
            return false;

        for (int i = 0; i < 12 && ! wrapper.getCore().isRefreshPassComplete(); ++i)
            statusReport();

        return wrapper.getCore().isRefreshPassComplete();
    }

    /** The unit goes away (once). */
    void disconnect()
    {
        if (std::exchange (connected, false))
            hidThread.run ([this] { wrapper.connectionChanged (false); });
    }

    /** One status report of the unit with `state`; the link's answer (empty: none), which the unit
        shows, and whose state it takes over when it is a state reply. */
    std::vector<std::uint8_t> statusReport (const std::array<std::uint8_t, 4>& state)
    {
        std::array<std::uint8_t, 64> status {};
        status[0] = 0xC0;
        std::copy (state.begin(), state.end(), status.begin() + 1);

        std::array<std::uint8_t, 64> replyBuffer {};
        juce::HidDevice::Reply reply { replyBuffer.data(), static_cast<int> (replyBuffer.size()), -1 };
        hidThread.run ([&] { wrapper.reportReceived (status.data(), static_cast<int> (status.size()), reply); });

        if (reply.length <= 0)
            return {};

        std::vector<std::uint8_t> bytes (replyBuffer.begin(), replyBuffer.begin() + reply.length);

        if (bytes[0] == 0xC0)
            std::copy (bytes.begin() + 1, bytes.begin() + 5, unitState.begin());

        display.apply (bytes[0], std::span<const std::uint8_t> (bytes.data() + 1, bytes.size() - 1));
        return bytes;
    }

    /** One status report with the state the unit holds. */
    std::vector<std::uint8_t> statusReport() { return statusReport (unitState); }

    QsdwUnitBridgeWrapper& link() noexcept { return wrapper; }
    std::uint32_t hidThreadId() const noexcept { return hidThread.getThreadId(); }

    SimulatedUnitDisplay display;

private:
    Dwis_PluginInstance& processor;
    HidThreadStandIn hidThread;
    QsdwUnitBridgeWrapper wrapper;
    std::array<std::uint8_t, 4> unitState { 0xFF, 0xFF, 0xFF, 0xFF };
    bool connected = false;
};

} // namespace qs::test
