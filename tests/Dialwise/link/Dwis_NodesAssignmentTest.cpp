#include "tests/Dialwise/link/NodesManagerTestRig.h"

#include "shared/link/ShmConfigCodec.h"

#include <gtest/gtest.h>

using qs::test::NodesManagerRig;

namespace
{

constexpr std::uint32_t levelsBit = 0x0004u << 16;

/** A rig whose left screen shows levels and whose instance does not route itself. */
struct LevelsRig : NodesManagerRig
{
    explicit LevelsRig (const std::string& name) : NodesManagerRig (name)
    {
        manager().cancelDefaultRouting();
        show (0, 4);
        x = addNode (0x1001, "X");
        y = addNode (0x2002, "Y");
    }

    bool listed (int naId) { return manager().getWorker().isListed (manager().getPipeline (naId)); }

    int x = -1, y = -1;
};

} // namespace

TEST (Dwis_NodesAssignment, ARoutedNodeIsBoundRequestedAndRead)
{
    LevelsRig rig ("AssignRouted");
    rig.route (400, 0x1001);

    auto* pipeline = rig.manager().getPipeline (400);
    EXPECT_EQ (pipeline->getSlot(), rig.x);
    EXPECT_EQ (pipeline->getNodeId(), 0x1001u);
    EXPECT_TRUE (rig.listed (400));
    EXPECT_EQ (rig.manager().getRequestMask (rig.x), levelsBit);
    EXPECT_EQ (juce::NodeEntry::fromNaValue (rig.params().getNaValue (400)).slot, rig.x); // resolved

    const auto body = rig.manager().getReader().getPendingBody (rig.x);
    EXPECT_EQ (body.subscriberId, rig.manager().getOwnInstanceId());
    EXPECT_EQ (body.enableMask(), 0x0004);
    EXPECT_EQ (body.kind(), 0x0004);

    // The reader thread's pass reads what the node publishes.
    juce::ShmPayloadCodec::Levels levels;
    levels.level = levels.peak = levels.max = { -20.0f, -20.0f };
    juce::ShmPayload payload {};
    juce::ShmPayloadCodec::encode (levels, 1.0, payload);
    rig.nodeSide.access().publishRecord (rig.x, 0x0004, payload);
    EXPECT_EQ (rig.manager().getWorker().runPass (0.01), 1);

    // Setting the same source again changes nothing.
    rig.route (400, 0x1001);
    EXPECT_FALSE (rig.manager().hasPendingRemoval (400));
}

TEST (Dwis_NodesAssignment, MovingANodeToAnotherLevelMeterHandsItOverWithoutADisablingRequest)
{
    LevelsRig rig ("AssignHandover");
    rig.route (400, 0x1001);
    rig.route (402, 0x1001);

    EXPECT_EQ (rig.entryId (400), 0u); // one place per node on a screen
    EXPECT_EQ (rig.manager().getRequestMask (rig.x), levelsBit);
    EXPECT_TRUE (rig.manager().hasPendingRemoval (400));

    rig.calls.advance (300);
    EXPECT_EQ (rig.manager().getPipeline (400)->getSlot(), -1);
    EXPECT_FALSE (rig.listed (400));
    EXPECT_TRUE (rig.listed (402));
    EXPECT_TRUE (rig.manager().getReader().isAttached (rig.x));

    // A node may feed a left and a right level meter at once; the K-meter moves between sides.
    rig.route (408, 0x1001);
    EXPECT_EQ (rig.entryId (402), 0x1001u);
    rig.route (398, 0x2002);
    rig.route (399, 0x2002);
    EXPECT_EQ (rig.entryId (398), 0u);
    EXPECT_EQ (rig.entryId (399), 0x2002u);
}

TEST (Dwis_NodesAssignment, ClearingTheOnlyEntryOfANodeClearsItsMaskAndDetachesTheReader)
{
    LevelsRig rig ("AssignClear");
    rig.route (400, 0x1001);
    rig.clear (400);

    EXPECT_EQ (rig.manager().getRequestMask (rig.x), 0u);
    const auto body = rig.manager().getReader().getPendingBody (rig.x);
    EXPECT_EQ (body.enableMask(), 0); // the node hears that nothing is wanted

    // A second clear within 300 ms schedules no second removal.
    rig.clear (400);
    EXPECT_EQ (rig.calls.numPending(), 2); // the removal and the default routing
    rig.calls.advance (300);

    EXPECT_FALSE (rig.manager().getReader().isAttached (rig.x));
    EXPECT_EQ (rig.manager().getPipeline (400)->getSlot(), -1);
    EXPECT_FALSE (rig.listed (400));
}

TEST (Dwis_NodesAssignment, AReleaseDecidesAboutTheReaderEntryWhenItRuns)
{
    LevelsRig rig ("AssignLateDecision");
    rig.route (400, 0x1001);
    rig.clear (400);          // level 1 lets go of X...
    rig.route (401, 0x1001);  // ...and X goes to level 2 within the 300 ms

    rig.calls.advance (300);

    EXPECT_TRUE (rig.manager().getReader().isAttached (rig.x));
    EXPECT_TRUE (rig.listed (401));

    juce::ShmPayloadCodec::Levels levels;
    levels.level = levels.peak = levels.max = { -12.0f, -12.0f };
    juce::ShmPayload payload {};
    juce::ShmPayloadCodec::encode (levels, 2.0, payload);
    rig.nodeSide.access().publishRecord (rig.x, 0x0004, payload);
    EXPECT_EQ (rig.manager().getWorker().runPass (0.01), 1);
}

TEST (Dwis_NodesAssignment, SwitchingTheScreenFamilyReleasesAndRegistersPipelines)
{
    LevelsRig rig ("AssignFamilies");
    rig.route (400, 0x1001);
    rig.route (398, 0x2002);
    EXPECT_TRUE (rig.listed (400));
    EXPECT_FALSE (rig.listed (398)); // the K-meter is not shown

    rig.show (0, 3);
    EXPECT_TRUE (rig.listed (398));
    rig.calls.advance (300);
    EXPECT_FALSE (rig.listed (400));
    EXPECT_EQ (rig.manager().getPipeline (400)->getSlot(), rig.x); // binding and reader entry kept
    EXPECT_TRUE (rig.manager().getReader().isAttached (rig.x));

    rig.show (0, 4);
    EXPECT_TRUE (rig.listed (400));

    // Within a family nothing is released; the newly shown correlation variant is added.
    rig.route (424, 0x1001);
    rig.show (0, 10);
    rig.show (0, 11);
    EXPECT_TRUE (rig.listed (424));
    EXPECT_FALSE (rig.manager().hasPendingRemoval (424));
}

TEST (Dwis_NodesAssignment, AnEntryThatPointsAtThisInstanceSwitchesItsOwnMeters)
{
    LevelsRig rig ("AssignOwn");
    const auto own = rig.manager().getOwnInstanceId();
    rig.route (401, own);

    EXPECT_EQ (rig.manager().getLocalMeterMask (0), 0x0004);
    EXPECT_EQ (rig.main->getScreenMeterSource (0x0004, 0).sourceIndex, 1);
    EXPECT_EQ (rig.manager().getPipeline (401)->getSlot(), -1); // no node pipeline
    EXPECT_TRUE (rig.manager().isNodeAssigned (rig.manager().scanNodes()[0]));

    // A node takes the place: this instance's meter stops.
    rig.route (401, 0x1001);
    EXPECT_EQ (rig.manager().getLocalMeterMask (0), 0);
    EXPECT_EQ (rig.main->getScreenMeterSource (0x0004, 0).sourceIndex, -1);
}

TEST (Dwis_NodesAssignment, ARequestCarriesTheKindItsConfigurationBelongsTo)
{
    // The left screen shows loudness while a Dorrough source and a level meter are routed: each
    // body names its own kind, so that the node never reads Dorrough bytes as loudness settings.
    LevelsRig rig ("AssignBodyKind");
    rig.show (0, 5);
    rig.params().setNaParam (nullptr, 359, 4); // Dorrough scale type of the left screen
    rig.route (436, 0x2002);

    const auto body = rig.manager().getReader().getPendingBody (rig.y);
    EXPECT_EQ (body.kind(), 0x0400);
    EXPECT_EQ (body.enableMask(), 0x0400);
    EXPECT_EQ (juce::ShmConfigCodec::decodeDorrough (body.configuration).scaleType, 4);

    rig.route (416, 0x2002);
    const auto lufs = rig.manager().getReader().getPendingBody (rig.y);
    EXPECT_EQ (lufs.kind(), 0x0010);
    EXPECT_EQ (lufs.enableMask(), 0x0410);
    EXPECT_FLOAT_EQ (juce::ShmConfigCodec::decodeLufs (lufs.configuration).target, -23.0f);

    // Disabling the Dorrough request keeps its own kind too.
    rig.clear (436);
    const auto off = rig.manager().getReader().getPendingBody (rig.y);
    EXPECT_EQ (off.kind(), 0x0400);
    EXPECT_EQ (off.enableMask(), 0x0010);
}

TEST (Dwis_NodesAssignment, SettingsFollowTheirParametersAndAreSentWhileTheirScreenIsShown)
{
    LevelsRig rig ("AssignSettings");
    rig.route (416, 0x1001); // left loudness A
    rig.route (403, 0x1001); // left level meter 4

    // The left screen shows levels: a loudness target is only stored...
    rig.params().setNaParam (nullptr, 372, -16.0);
    auto body = rig.manager().getReader().getPendingBody (rig.x);
    EXPECT_EQ (body.kind(), 0x0004);

    // ...and sent once the screen shows loudness.
    rig.show (0, 6);
    body = rig.manager().getReader().getPendingBody (rig.x);
    ASSERT_EQ (body.kind(), 0x0010);
    EXPECT_FLOAT_EQ (juce::ShmConfigCodec::decodeLufs (body.configuration).target, -16.0f);

    // The right screen's target is its own.
    rig.params().setNaParam (nullptr, 379, -14.0);
    body = rig.manager().getReader().getPendingBody (rig.x);
    EXPECT_FLOAT_EQ (juce::ShmConfigCodec::decodeLufs (body.configuration).target, -16.0f);

    // A level meter's RMS setting goes out with its meter while levels are shown.
    rig.show (0, 4);
    rig.params().setNaParam (nullptr, 83, 1); // LEVEL CFG 1 RMS 3 (left meter 4)
    body = rig.manager().getReader().getPendingBody (rig.x);
    ASSERT_EQ (body.kind(), 0x0004);
    EXPECT_EQ (juce::ShmConfigCodec::decodeLevel (body.configuration).rmsMode, 1);
    EXPECT_EQ (dynamic_cast<ShmPipeline_LVL*> (rig.manager().getPipeline (403))->getKindUpdater().getRmsMode(), 1);

    // A spectrum scale that is no 9-byte block changes nothing.
    auto& rta = dynamic_cast<ShmPipeline_FFT*> (rig.manager().getPipeline (420))->getKindUpdater();
    const auto range = rta.getRange();
    rig.params().setNaParam (nullptr, 288, 5);
    EXPECT_FLOAT_EQ (rta.getRange(), range);

    for (const auto& [last, expected] : { std::pair { -96, 32.0f }, std::pair { -48, 16.0f }, std::pair { -24, 8.0f } })
    {
        const std::uint8_t scale[9] { 0, 0xF4, 0xE8, 0xDC, 0xD0, 0xC4, 0xB8, 0xAC, static_cast<std::uint8_t> (last) };
        rig.params().setNaParam (nullptr, 288, juce::var (juce::MemoryBlock (scale, sizeof (scale))));
        EXPECT_FLOAT_EQ (rta.getRange(), expected) << last;
    }
}

TEST (Dwis_NodesAssignment, DorroughHoldShiftAndResetReachTheDisplayOfARoutedNode)
{
    LevelsRig rig ("AssignDorroughDisplay");
    rig.show (0, 15);
    rig.route (436, 0x1001);
    ASSERT_TRUE (rig.listed (436));

    auto& response = dynamic_cast<ShmPipeline_DORR&> (*rig.manager().getPipeline (436)).getKindUpdater().getKindResponse();
    const auto readerPass = [&] { rig.manager().getWorker().runPass (0.01); };
    const auto floor = response.getFloor();

    // Hold mode and reference shift: the node gets them in its request, the display takes them at the
    // reader thread's next pass.
    rig.params().setNaParam (nullptr, 506, 6);
    rig.params().setNaParam (nullptr, 505, 1);
    readerPass();
    EXPECT_FLOAT_EQ (response.getReferenceShift(), 6.0f);
    EXPECT_FLOAT_EQ (response.getShiftedFloor(), floor - 6.0f);
    EXPECT_EQ (response.getHoldMode(), 1);
    EXPECT_FLOAT_EQ (response.getHoldTime(), 3.0f);
    EXPECT_FLOAT_EQ (juce::ShmConfigCodec::decodeDorrough (rig.manager().getReader().getPendingBody (rig.x).configuration).referenceShift, 6.0f);

    // A hold until reset keeps a peak; the reset ends the hold and the peak falls.
    rig.params().setNaParam (nullptr, 505, 2);
    readerPass();
    juce::ShmPayloadCodec::Dorrough shown, frame;
    frame.peak = juce::ShmPayloadCodec::Dorrough::filled (-6.0f);
    response.merge (frame, shown);
    response.advance (shown, 60.0);
    EXPECT_FLOAT_EQ (shown.heldPeak[0], -6.0f);

    rig.params().setNaParam (nullptr, 507, true);
    readerPass();
    response.advance (shown, 0.1);
    EXPECT_LT (shown.heldPeak[0], -6.0f);
}
