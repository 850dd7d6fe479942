#include "Dialwise/hid/HidBridge_LVL.h"
#include "tests/Dialwise/hid/BridgeTestSupport.h"

#include <limits>

namespace
{

using LevelBridge = qs::test::BridgeFixture;

// Meter 2 of the right side: node entry 410, level ids 200/201, peaks 216/217, clips 232/233.
constexpr int side = 1, meter = 2, entryId = 410;
constexpr int level1 = 200, level2 = 201, peak1 = 216, peak2 = 217, clip1 = 232, clip2 = 233;

} // namespace

TEST_F (LevelBridge, WithoutANodeTheDisplayHalvesItsWayToTheFloor)
{
    HidBridge_LVL bridge (processor, side, meter, &nodes);
    EXPECT_EQ (bridge.getSourceKind(), HidSourceKind::fallOnly);

    // From its start at -181 dB towards the -120 dB floor, halving the distance every frame.
    for (const auto expected : { -150.5, -135.25, -127.625, -123.8125 })
    {
        tickAndPump (bridge);

        for (const auto id : { level1, level2, peak1, peak2 })
            EXPECT_DOUBLE_EQ (getDouble (id), expected) << id;
    }

    EXPECT_FALSE (static_cast<bool> (getNa (clip1)));
    // The node readers were handed over, yet without an entry the bridge must not consult them.
    EXPECT_EQ (nodes.levelSources[1][2].reads.load(), 0);
}

TEST_F (LevelBridge, ANodeStepHalvesItsDistanceEveryFrame)
{
    auto& node = nodes.levelSources[1][2];
    HidBridge_LVL bridge (processor, side, meter, &nodes);
    setNa (entryId, nodeEntry());
    EXPECT_EQ (bridge.getSourceKind(), HidSourceKind::node);

    // The start is 61 dB from the floor. Eighty halvings shrink that below what floating point
    // resolves near -120, so the steps below start from exactly -120.
    for (int i = 0; i < 80; ++i)
        tickAndPump (bridge);

    EXPECT_DOUBLE_EQ (getDouble (level1), -120.0);

    node.record.level = { 0.0f, -6.0f };
    node.record.peak = { 0.0f, 0.0f };
    node.record.clip = { 1, 0 };

    for (const auto expected : { -60.0, -30.0, -15.0 })
    {
        tickAndPump (bridge);
        EXPECT_DOUBLE_EQ (getDouble (level1), expected);
        EXPECT_DOUBLE_EQ (getDouble (peak1), expected);
    }

    EXPECT_DOUBLE_EQ (getDouble (level2), -20.25); // -120 towards -6: -63, -34.5, -20.25
    EXPECT_TRUE (static_cast<bool> (getNa (clip1)));
    EXPECT_FALSE (static_cast<bool> (getNa (clip2)));

    // A NaN from the node reads as silence and the smoothing goes on from where it was.
    node.record.level[0] = std::numeric_limits<float>::quiet_NaN();
    tickAndPump (bridge);
    // Halfway from -15 to the -120 dB floor.
    EXPECT_DOUBLE_EQ (getDouble (level1), -67.5);
    // The infinite frame itself is not compared. Had infinity entered the smoothed value, no later
    // halving could bring it back to a finite one.
    node.record.level[0] = std::numeric_limits<float>::infinity();
    tickAndPump (bridge);
    node.record.level[0] = 0.0f;
    tickAndPump (bridge);
    EXPECT_TRUE (std::isfinite (getDouble (level1)));
}

TEST_F (LevelBridge, TheEntryChoosesTheSource)
{
    HidBridge_LVL bridge (processor, side, meter, &nodes);
    HidBridge_LVL withoutNodeReaders (processor, side, meter, nullptr);

    setNa (entryId, nodeEntry());
    EXPECT_EQ (bridge.getSourceKind(), HidSourceKind::node);
    EXPECT_EQ (withoutNodeReaders.getSourceKind(), HidSourceKind::fallOnly); // nothing to read the node with

    setNa (entryId, ownEntry());
    EXPECT_EQ (bridge.getSourceKind(), HidSourceKind::local);

    // Another meter's entry, and values that are no entry.
    setNa (entryId + 1, nodeEntry());
    EXPECT_EQ (bridge.getSourceKind(), HidSourceKind::local);

    setNa (entryId, 42);
    EXPECT_EQ (bridge.getSourceKind(), HidSourceKind::fallOnly);

    // Out of range: no ids, no listener, no writes.
    HidBridge_LVL outside (processor, side, 8, &nodes);
    tickAndPump (outside);
}

TEST_F (LevelBridge, ClearingTheEntryLetsTheMeterFallAt32DbPerSecond)
{
    auto& node = nodes.levelSources[1][2];
    node.record.level = { -10.0f, -10.0f };
    node.record.peak = { -10.0f, -10.0f };

    HidBridge_LVL bridge (processor, side, meter, &nodes);
    setNa (entryId, nodeEntry());

    // The display halves per tick, not per second, so it settles at -10 dB even with no time
    // elapsing.
    for (int i = 0; i < 60; ++i)
        bridge.tick (0.0);

    setNa (entryId, noEntry());
    tickAndPump (bridge, 0.25);                      // the record falls 8 dB, the display halfway there
    // 32 dB/s for 0.25 s takes the record from -10 to -18 dB, and -14 is halfway.
    EXPECT_NEAR (getDouble (level1), -14.0, 1.0e-4);

    // At 8 dB a tick the remaining 102 dB are gone after 13 ticks; the other 47 let the display
    // close in on the floor.
    for (int i = 0; i < 60; ++i)
        bridge.tick (0.25);

    qs::test::pumpPendingMessages();
    EXPECT_NEAR (getDouble (level1), -120.0, 1.0e-4);
    EXPECT_NEAR (getDouble (peak2), -120.0, 1.0e-4);
}

TEST_F (LevelBridge, TheHooksRegisterTheHidThreadWithTheNodeReader)
{
    auto& slots = nodes.levelSources[1][2].slots;
    HidBridge_LVL bridge (processor, side, meter, &nodes);

    bridge.onDeviceConnected (77);
    // Connecting the same id again must not take a second slot: slot 1 stays 0, which means free.
    bridge.onDeviceConnected (77);
    EXPECT_EQ (slots.indexOf (77), 0);
    EXPECT_EQ (slots.idAt (1), 0u);

    // An id that was never connected must not release the slot of another.
    bridge.onDeviceDisconnected (78);
    EXPECT_EQ (slots.indexOf (77), 0);
    bridge.onDeviceDisconnected (77);
    EXPECT_EQ (slots.indexOf (77), -1);
}
