#pragma once

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/hid/QsdwUnitBridgeWrapper.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/hid/TestLinkParts.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace qs::test
{

/** A processor prepared to play and the bridge wrapper of a unit lent to it, timed by a manual
    clock; the test plays the unit and the HID thread by calling the wrapper directly. */
class UnitLinkFixture : public ::testing::Test
{
protected:
    using Bytes = std::vector<std::uint8_t>;
    using StateBytes = std::array<std::uint8_t, 4>;

    void SetUp() override { setNa (DwisNa::preparedToPlay, true); }

    void makeWrapper (HidLinkParts parts)
    {
        wrapper = std::make_unique<QsdwUnitBridgeWrapper> (processor, clock, std::move (parts));
    }

    void makeWrapperWithTestParts() { makeWrapper (makeTestLinkParts (processor, &bridges)); }

    /** One status report of the unit; the reply (empty: none). */
    Bytes send (const StateBytes& state, bool poweredByDc = false)
    {
        std::array<std::uint8_t, 64> status {};
        status[0] = 0xC0;
        std::copy (state.begin(), state.end(), status.begin() + 1);
        status[20] = poweredByDc ? 1 : 0;

        std::array<std::uint8_t, 64> replyBuffer {};
        juce::HidDevice::Reply reply { replyBuffer.data(), static_cast<int> (replyBuffer.size()), -1 };
        wrapper->reportReceived (status.data(), static_cast<int> (status.size()), reply);

        return reply.length > 0 ? Bytes (replyBuffer.begin(), replyBuffer.begin() + reply.length) : Bytes {};
    }

    /** Takes over the state the host wants, as the unit does with a state reply. */
    StateBytes adoptHostState()
    {
        const auto reply = send ({ 0xFF, 0xFF, 0xFF, 0xFF });
        EXPECT_EQ (reply.size(), 64u);
        EXPECT_EQ (reply.at (0), 0xC0);
        unitState = { reply.at (1), reply.at (2), reply.at (3), reply.at (4) };
        return unitState;
    }

    /** A status report that matches the host's state. */
    Bytes sendMatching() { return send (unitState); }

    /** The block id of a reply, 0 for none. */
    static int blockOf (const Bytes& reply) { return reply.empty() ? 0 : reply[0]; }

    /** Answers status reports until the refresh pass has ended; returns the block ids it sent. */
    std::vector<int> runRefreshPass()
    {
        std::vector<int> ids;

        for (int i = 0; i < 12 && ! wrapper->getCore().isRefreshPassComplete(); ++i)
            if (const auto reply = sendMatching(); ! reply.empty())
                ids.push_back (reply[0]);

        EXPECT_TRUE (wrapper->getCore().isRefreshPassComplete());
        return ids;
    }

    void setNa (int id, const juce::var& value) { processor.getDwisParamsManager().setNaParam (nullptr, id, value); }
    juce::var getNa (int id) const { return processor.getDwisParamsManager().getNaValue (id); }

    qs::test::QuietProcessor processor;
    platform::ManualEngineClock clock;
    std::vector<TestBridge*> bridges;
    StateBytes unitState {};
    std::unique_ptr<QsdwUnitBridgeWrapper> wrapper;
};

} // namespace qs::test
