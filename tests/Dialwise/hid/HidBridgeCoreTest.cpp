#include "tests/Dialwise/hid/HidThreadStandIn.h"
#include "tests/Dialwise/hid/UnitLinkFixture.h"

#include "shared/link/NodeEntry.h"

namespace
{

using qs::test::TestBridge;
using qs::test::UnitLinkFixture;
using ScreenType = juce::qs::dsp_meter::ScreenType;
namespace Ids = qs::test::TestBlockIds;

using LinkCore = UnitLinkFixture;

} // namespace

TEST_F (LinkCore, TheRefreshPassSendsItsTenBlocksWholeThenAnEmptyAnswer)
{
    makeWrapperWithTestParts();
    adoptHostState();

    const std::vector<int> order { 0xC5, 0xC6, 0xC7, 0xC8, 0xD4, 0xD5, 0xCB, 0xCC, 0xC9, 0xCA };

    for (const auto id : order)
    {
        const auto reply = sendMatching();
        ASSERT_EQ (reply.size(), 64u);
        ASSERT_EQ (reply[0], id);

        // The payload follows the id; the rest of the report is zero.
        const auto size = id == 0xC9 || id == 0xCA ? 48 : id == 0xCB || id == 0xCC ? 61 : id >= 0xD4 ? 49 : 56;
        EXPECT_NE (reply[static_cast<std::size_t> (size)], 0);
        EXPECT_TRUE (std::all_of (reply.begin() + size + 1, reply.end(), [] (std::uint8_t b) { return b == 0; })) << id;
    }

    EXPECT_FALSE (wrapper->getCore().isRefreshPassComplete());
    EXPECT_TRUE (sendMatching().empty());
    EXPECT_TRUE (wrapper->getCore().isRefreshPassComplete());

    // A bulk change (a state load) restarts the pass from its first block.
    wrapper->setRefreshPassComplete (false);
    EXPECT_EQ (runRefreshPass(), order);
}

TEST_F (LinkCore, WithoutBlocksTheRefreshPassEndsAtOnceAndFramesSendNothing)
{
    setNa (DwisNa::screenTypeLeft, ScreenType::kMeter);
    makeWrapper (HidLinkParts {});
    adoptHostState();

    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (sendMatching().empty());

    EXPECT_TRUE (wrapper->getCore().isRefreshPassComplete());
}

TEST_F (LinkCore, FramesAlternateSidesAndServeTheScreenShownOnEach)
{
    struct Case
    {
        std::int32_t leftScreen;
        std::vector<int> pokedIds;     // parameters set before every report, so their blocks change
        std::vector<int> expectedIds;  // the blocks of eight reports (left frames are the odd ones)
    };

    const std::vector<Case> cases {
        { ScreenType::intro, {}, {} },
        { ScreenType::metronome, { Ids::clockData }, {} },
        { ScreenType::message, {}, {} },
        { ScreenType::service, {}, {} },
        { 99, {}, {} },
        { ScreenType::clock, { Ids::clockData }, { 0xC1, 0xC1, 0xC1, 0xC1 } },
        // The configuration first; then the bridge's published values change the data block.
        { ScreenType::kMeter, {}, { 0xC3, 0xC4, 0xC4, 0xC4 } },
        { ScreenType::levels, { Ids::levelsData }, { 0xC9, 0xC9, 0xC9, 0xC9 } },
        { ScreenType::loudnessS, { Ids::lufsData }, { 0xCB, 0xCB, 0xCB, 0xCB } },
        { ScreenType::loudnessB, { Ids::lufsData }, { 0xCB, 0xCB, 0xCB, 0xCB } },
        // The changed configuration goes first, outside the frames; the halves alternate from the second.
        { ScreenType::spectrum, { Ids::rtaData, Ids::rtaData + 1 }, { 0xCD, 0xCF, 0xCE, 0xCF, 0xCE } },
        { ScreenType::correlation10, { Ids::correlation }, { 0xD2, 0xD2, 0xD2, 0xD2 } },
        // The set-up of the VU screen sends the configuration, then the needles follow.
        { ScreenType::vuQuad, { Ids::vuData }, { 0xD4, 0xD6, 0xD6, 0xD6 } },
        { ScreenType::dorrough, {}, { 0xD7, 0xD8 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.leftScreen);
        bridges.clear();
        wrapper.reset();
        setNa (DwisNa::screenTypeLeft, c.leftScreen);
        setNa (DwisNa::screenTypeLeft + 1, ScreenType::intro);
        makeWrapperWithTestParts();
        adoptHostState();
        runRefreshPass();

        std::vector<int> sent;

        for (int report = 0; report < 8; ++report)
        {
            for (const auto id : c.pokedIds)
                setNa (id, report + 1);

            if (const auto id = blockOf (sendMatching()); id != 0)
                sent.push_back (id);

            // Lets the values the bridges published reach the parameters.
            qs::test::pumpPendingMessages();
        }

        EXPECT_EQ (sent, c.expectedIds);
    }
}

TEST_F (LinkCore, EachSideTicksItsOwnBridgesWithTheTimeSinceItsLastFrame)
{
    setNa (DwisNa::screenTypeLeft, ScreenType::kMeter);
    setNa (DwisNa::screenTypeLeft + 1, ScreenType::correlation3);
    makeWrapperWithTestParts();
    adoptHostState();
    runRefreshPass();

    // bridges: per side kmtr, rta, correlation 30, 10, 3, lufs, dorrough, 4 VU, 8 levels.
    auto* leftKmtr = bridges[0];
    auto* rightCorrelation3 = bridges[19 + 4];

    for (int report = 0; report < 6; ++report)
    {
        clock.advance (0.02);
        sendMatching();
    }

    // The first left frame sends the configuration instead of ticking.
    EXPECT_EQ (leftKmtr->ticks.load(), 2);
    EXPECT_EQ (rightCorrelation3->ticks.load(), 3);

    // Frames alternate: each tick sees the time of two reports (the first right tick also the
    // preceding left frame's).
    for (const auto elapsed : leftKmtr->elapsedSeconds)
        EXPECT_NEAR (elapsed, 0.02, 1.0e-9);

    EXPECT_NEAR (rightCorrelation3->elapsedSeconds.back(), 0.02, 1.0e-9);

    const auto others = std::count_if (bridges.begin(), bridges.end(), [&] (TestBridge* b)
    {
        return b != leftKmtr && b != rightCorrelation3 && b->ticks.load() > 0;
    });
    EXPECT_EQ (others, 0);
}

TEST_F (LinkCore, AChangedLevelsOrSpectrumConfigurationGoesBeforeTheFrame)
{
    setNa (DwisNa::screenTypeLeft, ScreenType::intro);
    setNa (DwisNa::screenTypeLeft + 1, ScreenType::levels);

    auto parts = qs::test::makeTestLinkParts (processor);
    auto* rightLevels = static_cast<qs::test::TestLevelsDataBlock*> (parts.levelsData[1].get());
    makeWrapper (std::move (parts));
    adoptHostState();
    runRefreshPass();

    setNa (Ids::levelsConfig + 3, 1);
    EXPECT_EQ (blockOf (sendMatching()), 0xC8);
    setNa (Ids::levelsConfig + 0, 1); // the left side does not show levels
    EXPECT_TRUE (sendMatching().empty());

    // The right frame took the floor from byte 54 of the side's second configuration block.
    EXPECT_TRUE (sendMatching().empty());
    EXPECT_EQ (rightLevels->scale, 0xC8);
    EXPECT_EQ (rightLevels->scaleChanges, 1);

    // A spectrum configuration counts while either side shows the spectrum.
    setNa (Ids::rtaConfig, 1);
    EXPECT_TRUE (sendMatching().empty());
    EXPECT_TRUE (sendMatching().empty());

    setNa (DwisNa::screenTypeLeft, ScreenType::spectrum);
    adoptHostState();
    EXPECT_EQ (blockOf (sendMatching()), 0xCD);
    EXPECT_NE (blockOf (sendMatching()), 0xCD);
}

TEST_F (LinkCore, ConnectingRegistersTheHidThreadAndSetsIsConnected)
{
    makeWrapperWithTestParts();
    auto& core = wrapper->getCore();

    // Before any connection on the HID thread, a disconnection from the message thread does nothing.
    wrapper->connectionChanged (false);
    EXPECT_EQ (core.getHidThreadId(), 0u);
    EXPECT_TRUE (bridges[0]->disconnectedIds.empty());

    core.setRefreshPassComplete (true);
    qs::test::HidThreadStandIn hidThread;
    hidThread.run ([this] { wrapper->connectionChanged (true); });
    const auto id = hidThread.getThreadId();

    EXPECT_EQ (core.getHidThreadId(), id);
    EXPECT_FALSE (core.isRefreshPassComplete());

    using Kinds = juce::qs::dsp_meter::MeterKindBits;
    const std::vector<const juce::qs::dsp_meter::ReaderThreadSlots*> slots {
        &processor.getKmtrPipeline().engine().getReaderThreadSlots(),
        &processor.getLevelPipeline().engine().getReaderThreadSlots(),
        &processor.getLufsPipeline (0).engine().getReaderThreadSlots(),
        &processor.getLufsPipeline (1).engine().getReaderThreadSlots(),
        &processor.getFftPipeline().engine().getReaderThreadSlots(),
        &processor.getCorrelationPipeline (Kinds::correlation30)->engine().getReaderThreadSlots(),
        &processor.getCorrelationPipeline (Kinds::correlation10)->engine().getReaderThreadSlots(),
        &processor.getCorrelationPipeline (Kinds::correlation3)->engine().getReaderThreadSlots(),
        &processor.getVuPipeline().engine().getReaderThreadSlots(),
        &processor.getDorrPipeline().engine().getReaderThreadSlots(),
    };

    for (const auto* s : slots)
        EXPECT_GE (s->indexOf (id), 0);

    ASSERT_EQ (bridges.size(), 38u);

    for (const auto* bridge : bridges)
        EXPECT_EQ (bridge->connectedIds, std::vector<std::uint32_t> { id });

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return static_cast<bool> (getNa (DwisNa::isConnected)); }));

    // The instance gives the unit back on the message thread.
    processor.stopTimer (Dwis_PluginInstance::hidTimer);
    core.setRefreshPassComplete (true);
    wrapper->connectionChanged (false);

    for (const auto* s : slots)
        EXPECT_LT (s->indexOf (id), 0);

    for (const auto* bridge : bridges)
        EXPECT_EQ (bridge->disconnectedIds, std::vector<std::uint32_t> { id });

    EXPECT_FALSE (core.isRefreshPassComplete());
    EXPECT_TRUE (processor.isTimerRunning (Dwis_PluginInstance::hidTimer));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return ! static_cast<bool> (getNa (DwisNa::isConnected)); }));
}

TEST_F (LinkCore, VuScreensShowTheirLabelsAndASingleVuItsOwnRecordFirst)
{
    setNa (DwisNa::screenTypeLeft, ScreenType::intro);
    setNa (DwisNa::screenTypeLeft + 1, ScreenType::vuQuad);

    // The right side's four names.
    for (int i = 0; i < 4; ++i)
        setNa (338 + 2 * i, juce::String::charToString (static_cast<juce::juce_wchar> ('A' + i)));

    std::vector<TestBridge*> singles;
    makeWrapper (qs::test::makeTestLinkParts (processor, &bridges, &singles));
    adoptHostState();
    runRefreshPass();

    const auto labelsOf = [] (const Bytes& reply)
    {
        std::string labels;

        for (int k = 0; k < 4; ++k)
            labels += std::string (reinterpret_cast<const char*> (reply.data() + 1 + 12 * k)).substr (0, 8) + "|";

        return labels;
    };

    // The first VU frame sets the quad screen up.
    sendMatching();
    auto reply = sendMatching();
    ASSERT_EQ (blockOf (reply), 0xD5);
    EXPECT_EQ (labelsOf (reply), "A|B|C|D|");

    // A quad source with a right-channel mode carries the prefix, cut to the unit's 8 characters.
    setNa (338, "ABCDEFGH");
    juce::NodeEntry rightChannel;
    rightChannel.instanceId = 7;
    rightChannel.channelMode = juce::NodeEntry::rightChannel;
    setNa (DwisNa::quadVuEntryLeft + 4, juce::NodeEntry::toNaValue (rightChannel));

    sendMatching();
    reply = sendMatching();
    ASSERT_EQ (blockOf (reply), 0xD5);
    EXPECT_EQ (labelsOf (reply), "R-ABCDEF|B|C|D|");

    // Single VU number 2 on the right: the records go out as 2, 3, 0, 1 (the style byte stays last).
    setNa (DwisNa::vuScreenVariantLeft + 1, 2);
    adoptHostState();
    sendMatching();
    reply = sendMatching();
    ASSERT_EQ (blockOf (reply), 0xD5);
    EXPECT_EQ (labelsOf (reply), "C|D|R-ABCDEF|B|");
    EXPECT_EQ (reply[49], 1);

    // The single VU's bridges listen to parameters: all of them were built with the core, on the
    // message thread, and the set-up only chose one.
    ASSERT_EQ (singles.size(), 16u);
    EXPECT_TRUE (std::all_of (singles.begin(), singles.end(), [] (TestBridge* b) { return b->builtOnMessageThread; }));
    EXPECT_EQ (std::count_if (singles.begin(), singles.end(), [] (TestBridge* b) { return b->variants == std::vector<int> { 2 }; }), 1);

    // Its configuration changing later keeps the single VU's record first.
    setNa (Ids::vuConfig + 1, 5);
    sendMatching();
    reply = sendMatching();
    ASSERT_EQ (blockOf (reply), 0xD5);
    EXPECT_EQ (labelsOf (reply), "C|D|R-ABCDEF|B|");

    // The data frames give the VU data block the side's layout.
    setNa (Ids::vuData, 9);
    sendMatching();
    EXPECT_EQ (blockOf (sendMatching()), 0xD6);

    // Another single VU set up on the HID thread builds nothing there.
    qs::test::HidThreadStandIn hidThread;
    hidThread.run ([this] { wrapper->getCore().setupVuScreenLabels (1, 3, false); });
    EXPECT_EQ (singles.size(), 16u);
    EXPECT_EQ (std::count_if (singles.begin(), singles.end(), [] (TestBridge* b) { return b->variants == std::vector<int> { 3 }; }), 1);
}
