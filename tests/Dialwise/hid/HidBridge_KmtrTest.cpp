/*
 * Drives the level meter bridge with hand-written source records and checks the numbers it leaves
 * in the parameters. A test chooses the source through the side's entry parameter, ticks the
 * bridge and pumps the messages before reading, because the written values arrive through the
 * message queue. Between them the tests cover the mapping to ids, the K-scale readout, the display
 * switches and the decay once the source is gone.
 */
#include "Dialwise/hid/HidBridge_Kmtr.h"
#include "tests/Dialwise/hid/BridgeTestSupport.h"

namespace
{

using KmtrBridge = qs::test::BridgeFixture;

// The right side's entry is the next id, 399.
constexpr int hidBridgeKmtrEntryLeft = 398;
constexpr int hidBridgeKmtrKScaleRms = 38, crest = 39;

} // namespace

TEST_F (KmtrBridge, TheValuesGoToTheirIdsAsTheSourceShowsThem)
{
    auto& node = nodes.kmtrSources[0];
    // Each peak lies 12 dB above its RMS, in both channels and in the holds too, so the expected
    // crest is 12 whichever pair is subtracted.
    node.record.peak = { -3.0f, -6.0f };
    node.record.rms = { -15.0f, -18.0f };
    node.record.peakMax = { -2.0f, -5.0f };
    node.record.rmsMax = { -14.0f, -17.0f };
    // 70000 - 65536 leaves 4464, while 65535 has all 16 bits set and reads as -1 when signed.
    node.record.overCount = { 70000, 65535 };

    HidBridge_Kmtr bridge (processor, 0, &nodes);
    setNa (hidBridgeKmtrEntryLeft, nodeEntry());
    tickAndPump (bridge);

    struct Expected
    {
        // The ids cross over between channels: peak and RMS are 40 and 42 for channel 1 but 43 and
        // 41 for channel 2, and the holds are 44 and 46 against 47 and 45.
        int id;
        double value;
    };

    // No smoothing: the first frame shows the source's values.
    const std::vector<Expected> expected {
        { 40, -3.0 }, { 42, -15.0 }, { 44, -2.0 }, { 46, -14.0 }, { 36, 4464 },  // channel 1, overs: low 16 bits
        { 43, -6.0 }, { 41, -18.0 }, { 47, -5.0 }, { 45, -17.0 }, { 37, -1 },    // channel 2: 65535 as -1
        { hidBridgeKmtrKScaleRms, -14.0 - 12.0 }, { crest, 12.0 },
    };

    for (const auto& e : expected)
        EXPECT_DOUBLE_EQ (getDouble (e.id), e.value) << e.id;

    // The right side writes 16 ids further on.
    HidBridge_Kmtr right (processor, 1, &nodes);
    // Each side reads its own source, so the right one needs the record as well.
    nodes.kmtrSources[1].record = node.record;
    setNa (hidBridgeKmtrEntryLeft + 1, nodeEntry());
    tickAndPump (right);
    EXPECT_DOUBLE_EQ (getDouble (40 + 16), -3.0);
    EXPECT_DOUBLE_EQ (getDouble (crest + 16), 12.0);
}

TEST_F (KmtrBridge, TheKScaleReadoutFollowsTheModeWithinItsLimits)
{
    auto& node = nodes.kmtrSources[0];
    HidBridge_Kmtr bridge (processor, 0, &nodes);
    setNa (hidBridgeKmtrEntryLeft, nodeEntry());

    struct Case
    {
        int mode;
        float rmsHold;
        double readout;
    };

    // The readout is the held RMS less 12, 14 or 20 dB for modes 0, 1 and 2: -20 - 14 = -34, while
    // -80 - 14 = -94 stops at -70. The order matters, since one bridge runs through all cases:
    // mode 3 repeats -25 because mode 2 came just before it.
    const std::vector<Case> cases {
        { 1, -20.0f, -34.0 },
        { 1, -80.0f, -70.0 },  // held at -70
        { 0, 15.0f, 0.0 },     // held at 0
        { 0, -5.0f, -17.0 },
        { 2, -5.0f, -25.0 },
        { 3, -5.0f, -25.0 },   // an unknown mode keeps the reference
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        setNa (24, c.mode);
        // The second channel sits at -140, far below the first, so the first decides the readout.
        node.record.rmsMax = { c.rmsHold, -140.0f };
        tickAndPump (bridge);
        EXPECT_DOUBLE_EQ (getDouble (hidBridgeKmtrKScaleRms), c.readout);
    }
}

TEST_F (KmtrBridge, HoldsAndOversAreWrittenOnlyWhileShown)
{
    auto& node = nodes.kmtrSources[0];
    HidBridge_Kmtr bridge (processor, 0, &nodes);
    setNa (hidBridgeKmtrEntryLeft, nodeEntry());

    node.record.peakMax = { -4.0f, -4.0f };
    node.record.overCount = { 3, 3 };
    // Puts -4 and 3 in the parameters while both displays are on, giving the hidden phase known
    // values to preserve.
    tickAndPump (bridge);

    setNa (27, false); // show peaks
    setNa (26, false); // show overs
    node.record.peakMax = { -1.0f, -1.0f };
    node.record.overCount = { 9, 9 };
    node.record.peak = { -7.0f, -7.0f };
    tickAndPump (bridge);

    EXPECT_DOUBLE_EQ (getDouble (44), -4.0);
    EXPECT_EQ (static_cast<int> (getNa (36)), 3);
    // The bar still moves, which proves that the tick ran and only the hidden values were held
    // back.
    EXPECT_DOUBLE_EQ (getDouble (40), -7.0);

    setNa (27, true);
    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (44), -1.0);
    // Only the peaks were switched back on, so the overs stay at 3 although the source says 9.
    EXPECT_EQ (static_cast<int> (getNa (36)), 3);
}

TEST_F (KmtrBridge, WithoutANodeBarsFallAt20DbPerSecondAndHoldsStayThenFall)
{
    auto& node = nodes.kmtrSources[0];
    node.record.peak = { -10.0f, -10.0f };
    node.record.peakMax = { -10.0f, -10.0f };

    HidBridge_Kmtr bridge (processor, 0, &nodes);
    setNa (hidBridgeKmtrEntryLeft, nodeEntry());
    // The bridge must first take over -10, the level from which the fall below is measured.
    tickAndPump (bridge);

    setNa (hidBridgeKmtrEntryLeft, noEntry());
    tickAndPump (bridge, 0.5);
    // Half a second at 20 dB/s takes 10 dB off the bar; the hold loses 5.
    EXPECT_DOUBLE_EQ (getDouble (40), -20.0);
    EXPECT_DOUBLE_EQ (getDouble (44), -15.0); // the bridge's own holds start expired: 10 dB/s

    // Twenty seconds is far more than the 6 s the bar needs from -20 to -140, so this also checks
    // that it stops there.
    for (int i = 0; i < 40; ++i)
        bridge.tick (0.5);

    qs::test::pumpPendingMessages();
    EXPECT_DOUBLE_EQ (getDouble (40), -140.0);
    EXPECT_DOUBLE_EQ (getDouble (crest), 0.0);
}
