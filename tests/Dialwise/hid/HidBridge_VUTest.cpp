#include "Dialwise/hid/HidBridge_VU.h"
#include "tests/Dialwise/hid/BridgeTestSupport.h"

namespace
{

using VuBridge = qs::test::BridgeFixture;

constexpr int styleId = 346;
constexpr int vu1Shift = 388, vu2Shift = 389, ppmShift = 390;

int quadEntry (int side, int index) { return 428 + 4 * side + index; }
int needleId (int channel, int index) { return 347 + 4 * channel + index; }

} // namespace

TEST_F (VuBridge, AFreshNeedleMovesHalfwayFromItsRestingPlace)
{
    nodes.vuSources[0][1].record.peakNeedle = { -21.5f, -21.5f };
    HidBridge_VU bridge (processor, 0, 0, 1, nullptr, &nodes);
    setNa (quadEntry (0, 1), nodeEntry());

    tickAndPump (bridge);
    EXPECT_DOUBLE_EQ (getDouble (needleId (0, 1)), -101.25);
    EXPECT_EQ (bridge.getTargetDataId(), needleId (0, 1));
}

TEST_F (VuBridge, TheEntrysChannelModeAndTheLayoutChooseTheChannel)
{
    struct Case
    {
        std::int32_t mode;
        int variant;     // 4 quad, 1 the single layout of quad meter 1
        int channel;     // the screen side the needle is drawn on
        float expected;
    };

    const std::vector<Case> cases {
        { juce::NodeEntry::stereo, 4, 0, -4.0f },       // quad: the louder channel, on either side
        { juce::NodeEntry::stereo, 4, 1, -4.0f },
        { juce::NodeEntry::stereo, 1, 1, -4.0f },       // single: the needle's own channel
        { juce::NodeEntry::stereo, 1, 0, -10.0f },
        { juce::NodeEntry::rightChannel, 4, 0, -4.0f }, // the right channel in both layouts
        { juce::NodeEntry::rightChannel, 1, 0, -4.0f },
        { juce::NodeEntry::leftChannel, 4, 1, -10.0f },
        { juce::NodeEntry::mono, 1, 1, -10.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.variant) + " " + juce::String (c.channel));
        nodes.vuSources[0][1].record.peakNeedle = { -10.0f, -4.0f };

        HidBridge_VU bridge (processor, 0, c.channel, 1, nullptr, &nodes);
        setNa (quadEntry (0, 1), nodeEntry (c.mode));
        bridge.selectVariant (c.variant);

        for (int i = 0; i < 60; ++i)
            bridge.tick (1.0 / 30.0);

        qs::test::pumpPendingMessages();
        const auto id = c.variant == 4 ? needleId (c.channel, 1) : needleId (c.channel, 0);
        EXPECT_EQ (bridge.getTargetDataId(), id);
        EXPECT_NEAR (getDouble (id), c.expected, 1.0e-4);
    }
}

TEST_F (VuBridge, TheNeedleShowsTheStylesShiftReachedByARampOfFifteenFrames)
{
    auto& node = nodes.vuSources[0][0];
    node.record.peakNeedle = { -20.0f, -20.0f };
    setNa (vu1Shift, 6);
    setNa (ppmShift, 12);
    setNa (vu2Shift, -3);
    setNa (styleId, 1);

    HidBridge_VU bridge (processor, 0, 0, 0, nullptr, &nodes);
    setNa (quadEntry (0, 0), nodeEntry());
    EXPECT_EQ (bridge.getFollowedShiftId(), vu1Shift);

    const auto frames = [&] (int n) { for (int i = 0; i < n; ++i) bridge.tick (1.0 / 30.0); };
    const auto needle = [&] { qs::test::pumpPendingMessages(); return getDouble (needleId (0, 0)); };

    // The needle shows the meter plus the shift.
    frames (60);
    EXPECT_NEAR (needle(), -14.0, 1.0e-4);

    // Half way through the ramp to PPM's 12 dB the needle stands between the two, then settles.
    setNa (styleId, 0);
    EXPECT_EQ (bridge.getFollowedShiftId(), ppmShift);
    frames (7);
    EXPECT_GT (needle(), -14.0);
    EXPECT_LT (needle(), -14.0 + 7.0 / 15.0 * 6.0);
    frames (60);
    EXPECT_NEAR (needle(), -8.0, 1.0e-4);

    // dBFS follows no shift: the ramp goes back to 0.
    setNa (styleId, 3);
    EXPECT_EQ (bridge.getFollowedShiftId(), -1);
    setNa (ppmShift, 20); // no longer followed
    frames (60);
    EXPECT_NEAR (needle(), -20.0, 1.0e-4);
}

TEST_F (VuBridge, ASpanningNeedleShowsItsOwnChannelOfItsMastersRecord)
{
    auto& node = nodes.vuSources[1][2];
    node.record.peakNeedle = { -10.0f, -4.0f };

    // The right side's own single VU of meter 2, and the left screen's half of the span.
    HidBridge_VU master (processor, 1, 1, 2, nullptr, &nodes);
    HidBridge_VU spanning (processor, 1, 0, 2, &master, &nodes);
    setNa (quadEntry (1, 2), nodeEntry (juce::NodeEntry::stereo));
    master.selectVariant (2);
    spanning.selectVariant (2);

    for (int i = 0; i < 60; ++i)
    {
        master.tick (1.0 / 30.0);
        spanning.tick (1.0 / 30.0);
    }

    qs::test::pumpPendingMessages();
    EXPECT_NEAR (getDouble (needleId (1, 0)), -4.0, 1.0e-4);
    EXPECT_NEAR (getDouble (needleId (0, 0)), -10.0, 1.0e-4);
    EXPECT_EQ (node.reads.load(), 60); // only the master reads
}

TEST_F (VuBridge, EveryNeedleFallsWithItsOwnBallistics)
{
    // Two needles of one meter (a quad needle and the single needle of the same source) and a needle
    // of another meter that starts alike: without a node each falls by its own state, however often
    // the others are advanced.
    nodes.vuSources[0][0].record.peakNeedle = { -5.0f, -5.0f };
    nodes.vuSources[1][1].record.peakNeedle = { -5.0f, -5.0f };

    HidBridge_VU needle (processor, 0, 0, 0, nullptr, &nodes);
    HidBridge_VU sameMeter (processor, 0, 1, 0, nullptr, &nodes);
    HidBridge_VU reference (processor, 1, 1, 1, nullptr, &nodes);
    sameMeter.selectVariant (0);

    setNa (quadEntry (0, 0), nodeEntry());
    setNa (quadEntry (1, 1), nodeEntry());

    for (auto* b : { &needle, &sameMeter, &reference })
        b->tick (1.0 / 30.0);

    setNa (quadEntry (0, 0), noEntry());
    setNa (quadEntry (1, 1), noEntry());

    for (int i = 0; i < 30; ++i)
    {
        needle.tick (1.0 / 30.0);
        reference.tick (1.0 / 30.0);

        for (int k = 0; k < 7; ++k)
            sameMeter.tick (1.0 / 30.0);

        qs::test::pumpPendingMessages();
        ASSERT_EQ (getDouble (needleId (0, 0)), getDouble (needleId (1, 1))) << i;
    }
}

TEST_F (VuBridge, TheOwnPipelinesShiftIsTheProcessorsAlone)
{
    // The processor gives its engine the style's shift as soon as it changes; a bridge that shows
    // the own input, ticking all along, leaves it as it is.
    setNa (styleId, 1);
    setNa (vu1Shift, 4);
    auto& engine = processor.getVuPipeline().engine();
    EXPECT_EQ (engine.getReferenceShift(), 4.0f);

    HidBridge_VU bridge (processor, 0, 0, 3, nullptr, &nodes);
    setNa (quadEntry (0, 3), ownEntry());

    for (int i = 0; i < 7; ++i)
        bridge.tick (1.0 / 30.0);

    setNa (vu1Shift, 9);
    EXPECT_EQ (engine.getReferenceShift(), 9.0f);

    for (int i = 0; i < 30; ++i)
        bridge.tick (1.0 / 30.0);

    EXPECT_EQ (engine.getReferenceShift(), 9.0f);
    EXPECT_EQ (nodes.vuSources[0][3].reads.load(), 0);
}
