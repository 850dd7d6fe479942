#include "Dialwise/hid/HidBridge_DORR.h"
#include "tests/Dialwise/hid/BridgeTestSupport.h"

namespace
{

using Bridge = HidBridge_DORR;

constexpr int entryLeft = 436, typeLeft = 359;
constexpr int lowerA = 361, higherA = 362, lowerB = 363, higherB = 364;

constexpr float off = -100.0f; // a marker below every zone

class DorroughBridge : public qs::test::BridgeFixture
{
protected:
    int mask (int id) const { return static_cast<int> (getNa (id)); }
};

} // namespace

TEST_F (DorroughBridge, ZoneMasksOfTheScales)
{
    struct Case
    {
        int type;
        float bar, marker1, marker2;
        std::uint32_t lower, higher;
    };

    const std::vector<Case> cases {
        { 0, -15.5f, off, off, 0xFFC00, 0x00000 },
        { 0, 0.0f, off, off, 0xFFFFF, 0xFC000 },
        { 0, off, 20.0f, off, 0x00000, 0x00001 },   // a marker above the top stays on the top LED
        { 0, off, -30.0f, off, 0x00000, 0x00000 },  // below the scale: nothing
        { 0, off, -24.0f, -6.0f, 0x80001, 0x00000 },// markers as single LEDs
        { 1, -17.0f, off, off, 0xFFFFF, 0x00000 },
        { 4, -45.0f, off, off, 0xF8000, 0x00000 },  // the non-linear lower zone
        { 4, -20.0f, off, off, 0xFFFFF, 0x00000 },
        { 4, -10.0f, off, off, 0xFFFFF, 0xFFC00 },
        { 4, off, -31.0f, off, 0x00400, 0x00000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.bar) + " " + juce::String (c.marker1));
        const auto zones = Bridge::zonesOf (c.type);
        const auto lower = c.type == 4 ? Bridge::dorroughNonlinearLowerMask (c.bar, c.marker1, c.marker2)
                                       : Bridge::lowerZoneMask (c.bar, c.marker1, c.marker2, zones.low, zones.middle);
        EXPECT_EQ (lower, c.lower);
        EXPECT_EQ (Bridge::higherZoneMask (c.bar, c.marker1, c.marker2, zones.middle, zones.top), c.higher);
    }

    // The non-linear scale: 0 at -57 dB, 9 at -33, 11 at -29, 20 at -20, 40 at 0.
    const std::vector<std::pair<float, int>> leds { { -57.0f, 0 }, { -45.0f, 5 }, { -33.0f, 9 }, { -31.0f, 10 }, { -29.0f, 11 },
                                                    { -20.0f, 20 }, { -10.0f, 30 }, { 0.0f, 40 }, { 10.0f, 40 }, { -1000.0f, 0 } };

    for (const auto& [decibels, led] : leds)
        EXPECT_EQ (Bridge::dorroughNonlinearLed (decibels), led) << decibels;
}

TEST_F (DorroughBridge, ChannelsByTypeAndMode)
{
    auto& node = nodes.dorroughSources[0];
    node.record.rms = { -15.5f, -40.0f };
    node.record.peak = { off, off };
    node.record.heldPeak = { off, off };

    struct Case
    {
        int type;
        std::int32_t mode;
        std::uint32_t lowerA, lowerB;
        bool writesB;
    };

    // Type 0's lower zone shows -15.5 dB as 0xFFC00 and -40 dB as nothing; type 3 shows -15.5 dB full
    // (above its middle) and -40 dB as nothing.
    const std::vector<Case> cases {
        { 3, juce::NodeEntry::mono, 0xFFFFF, 0xFFFFF, true },     // two meters, one channel: B = A
        { 3, juce::NodeEntry::stereo, 0xFFFFF, 0x00000, true },   // A channel 0, B channel 1
        { 0, juce::NodeEntry::rightChannel, 0x00000, 0, false },  // one meter of the right channel
        { 0, juce::NodeEntry::leftChannel, 0xFFC00, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.mode));

        for (const auto id : { lowerA, higherA, lowerB, higherB })
            setNa (id, -1);

        setNa (typeLeft, c.type);
        Bridge bridge (processor, 0, &nodes);
        setNa (entryLeft, nodeEntry (c.mode));

        for (int i = 0; i < 40; ++i)
            bridge.tick (1.0 / 30.0);

        qs::test::pumpPendingMessages();
        EXPECT_EQ (mask (lowerA), static_cast<int> (c.lowerA));

        if (c.writesB)
            EXPECT_EQ (mask (lowerB), static_cast<int> (c.lowerB));
        else
            EXPECT_EQ (mask (lowerB), -1);
    }
}

TEST_F (DorroughBridge, AStereoNodeOnOneMeterShowsTheLouderChannelValueByValue)
{
    auto& node = nodes.dorroughSources[1];
    node.record.rms = { -30.0f, -16.0f };   // channel 1 louder
    node.record.peak = { -7.0f, -25.0f };   // channel 0 louder
    node.record.heldPeak = { off, off };

    setNa (typeLeft + 1, 1);
    Bridge bridge (processor, 1, &nodes);
    setNa (entryLeft + 1, nodeEntry (juce::NodeEntry::stereo));

    for (int i = 0; i < 40; ++i)
        bridge.tick (1.0 / 30.0);

    qs::test::pumpPendingMessages();
    const auto zones = Bridge::zonesOf (1);
    EXPECT_EQ (mask (lowerA + 4), static_cast<int> (Bridge::lowerZoneMask (-16.0f, -7.0f, off, zones.low, zones.middle)));
    EXPECT_EQ (mask (higherA + 4), static_cast<int> (Bridge::higherZoneMask (-16.0f, -7.0f, off, zones.middle, zones.top)));
}

TEST_F (DorroughBridge, WithoutANodeTheMasksFallTickByTickAndNoPeakHolds)
{
    auto& node = nodes.dorroughSources[0];
    node.record.rms = { 0.0f, 0.0f };
    node.record.peak = { 0.0f, 0.0f };
    node.record.heldPeak = { 0.0f, 0.0f };

    setNa (typeLeft, 0);
    Bridge bridge (processor, 0, &nodes);
    setNa (entryLeft, nodeEntry());

    for (int i = 0; i < 40; ++i)
        bridge.tick (1.0 / 30.0);

    setNa (entryLeft, noEntry());

    // The higher zone empties and the lower one after it, the held peak with them: within the 3 s a
    // held peak would hold, everything is dark.
    int ticks = 0;

    for (; ticks < 90 && mask (lowerA) != 0; ++ticks)
        tickAndPump (bridge);

    EXPECT_EQ (mask (lowerA), 0);
    EXPECT_EQ (mask (higherA), 0);
    EXPECT_GT (ticks, 10);
}

TEST_F (DorroughBridge, AnEntryNamingThisInstanceReadsTheOwnPipeline)
{
    Bridge bridge (processor, 0, &nodes);
    setNa (entryLeft, ownEntry());

    for (int i = 0; i < 5; ++i)
        tickAndPump (bridge);

    // The own pipeline has heard nothing: its values rest far below the scale.
    EXPECT_EQ (nodes.dorroughSources[0].reads.load(), 0);
    EXPECT_EQ (mask (lowerA), 0);
}
