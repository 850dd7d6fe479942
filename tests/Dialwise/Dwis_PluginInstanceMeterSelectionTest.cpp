#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

namespace
{

using Kinds = juce::qs::dsp_meter::MeterKindBits;
using Mask = Kinds::Mask;
using qs::test::setNa;

constexpr Mask measuredKinds[] { Kinds::kMeter, Kinds::levels, Kinds::loudness, Kinds::spectrum, Kinds::correlation30,
                                 Kinds::correlation10, Kinds::correlation3, Kinds::vuNeedles, Kinds::dorrough };

/** The ids the processor listens to from its construction on. */
// The loudness settings and resets of each side are its own input's measurement's, shown or not.
const std::set<int> alwaysListened { 510, 511, 80, 120, 369, 376, 370, 377, 288, 294, 346, 388, 389, 390, 493, 416, 418, 417, 419, 387,
                                     383, 384, 372, 373, 374, 446, 448, 450, 385, 386, 379, 380, 381, 447, 449, 451 };

/** The node entry of meter 0 of a kind on a side. */
int firstEntryOf (Mask kind, int side)
{
    switch (kind)
    {
        case Kinds::kMeter:        return 398 + side;
        case Kinds::levels:        return 400 + 8 * side;
        case Kinds::loudness:      return 416 + 2 * side;
        case Kinds::spectrum:      return 420 + side;
        case Kinds::correlation30: return 422 + side;
        case Kinds::correlation10: return 424 + side;
        case Kinds::correlation3:  return 426 + side;
        case Kinds::vuNeedles:     return 428 + 4 * side;
        case Kinds::dorrough:      return 436 + side;
        default:                   return -1;
    }
}

/** What the processor listens to while a kind is wanted through the screen of `side` (meter 0). */
std::set<int> settingsListenedFor (Mask kind, int side)
{
    switch (kind)
    {
        case Kinds::kMeter:   return side == 0 ? std::set<int> { 24, 29 } : std::set<int> { 30, 35 };
        case Kinds::levels:   return { 452 + 8 * side };
        case Kinds::dorrough: return { 359 + side, 505, 506, 507 };
        default:              return {};
    }
}

/** Auto play off on both sides: an own loudness measurement with auto play on runs whatever the
    screens show, and these tests are about what the screens want. */
void withoutOwnAutoPlay (Dwis_PluginInstance& processor)
{
    setNa (processor, 370, false);
    setNa (processor, 377, false);
}

std::set<int> listenedIds (const Dwis_PluginInstance& processor)
{
    std::set<int> ids;

    for (int id = 0; id < Dwis_ParamsManager::numNaParams; ++id)
        if (processor.isListeningTo (id))
            ids.insert (id);

    return ids;
}

std::set<int> unite (std::set<int> a, const std::set<int>& b)
{
    a.insert (b.begin(), b.end());
    return a;
}

/** Shows `type` on screen `side` and routes meter `index` of its kind there to this instance (own) or
    to a node, as the nodes manager would: entry first, then the processor is told. */
void show (Dwis_PluginInstance& processor, int side, int type, bool own, int index = 0)
{
    qs::test::showScreenType (processor, side, type);
    const auto kind = juce::qs::dsp_meter::meterKindOfScreenType (type);
    const auto entry = firstEntryOf (kind, side);

    if (entry < 0)
        return;

    setNa (processor, entry + index, own ? qs::test::ownEntry (processor) : qs::test::foreignEntry (processor));
    processor.setScreenMeterSource (kind, side, index, false);
}

class LocalMeterSelection : public ::testing::TestWithParam<std::tuple<int, int, bool>>
{
};

} // namespace

TEST_P (LocalMeterSelection, APipelineRunsOnlyWhileItsScreenShowsAnOwnEntry)
{
    const auto [side, type, own] = GetParam();
    const auto kind = juce::qs::dsp_meter::meterKindOfScreenType (type);
    const auto measured = kind != Kinds::clock;
    const Mask expected = own && measured ? kind : 0;

    qs::test::QuietProcessor processor;
    withoutOwnAutoPlay (processor);
    show (processor, side, type, own);

    EXPECT_EQ (processor.getScreenMeterMask (0), expected);
    EXPECT_EQ (processor.getScreenMeterMask (1), expected);
    EXPECT_EQ (processor.getRegisteredKinds(), expected);
    EXPECT_EQ (processor.getMeterWorker().getNumPipelines(), expected != 0 ? 1 : 0);
    EXPECT_EQ (listenedIds (processor), expected != 0 ? unite (alwaysListened, settingsListenedFor (kind, side)) : alwaysListened);

    // The entry leaves: the processor is back where it started.
    if (measured)
    {
        EXPECT_EQ (processor.getScreenMeterSource (kind, side).sourceIndex, own ? 0 : -1);
        setNa (processor, firstEntryOf (kind, side), qs::test::noEntry());
        processor.setScreenMeterSource (kind, side, -1, false);
    }

    EXPECT_EQ (processor.getScreenMeterMask (side), 0);
    EXPECT_EQ (processor.getRegisteredKinds(), 0);
    EXPECT_EQ (processor.getMeterWorker().getNumPipelines(), 0);
    EXPECT_EQ (listenedIds (processor), alwaysListened);
}

INSTANTIATE_TEST_SUITE_P (ScreenTypes, LocalMeterSelection,
                          ::testing::Combine (::testing::Values (0, 1), ::testing::Range (0, 18), ::testing::Bool()),
                          [] (const auto& info)
                          {
                              return std::string (std::get<0> (info.param) == 0 ? "Left" : "Right")
                                   + juce::qs::dsp_meter::screenTypeName (std::get<1> (info.param))
                                   + (std::get<2> (info.param) ? "Own" : "Node");
                          });

TEST (LocalMeterSelection, AnOwnEntryOnAScreenOfAnotherTypeRunsNothingUntilTheTypeChanges)
{
    qs::test::QuietProcessor processor;
    withoutOwnAutoPlay (processor);
    show (processor, 0, 4, true); // levels
    ASSERT_EQ (processor.getRegisteredKinds(), Kinds::levels);

    // The K-meter entry points here while the screen still shows levels.
    setNa (processor, 398, qs::test::ownEntry (processor));
    processor.setScreenMeterSource (Kinds::kMeter, 0, 0, false);
    EXPECT_EQ (processor.getRegisteredKinds(), Kinds::levels);

    qs::test::showScreenType (processor, 0, 3);
    EXPECT_EQ (processor.getRegisteredKinds(), Kinds::kMeter);
    EXPECT_TRUE (processor.isListeningTo (24));
    EXPECT_FALSE (processor.isListeningTo (452));
}

TEST (LocalMeterSelection, KMeterLeftAndLevelsRightGiveBothMasksBothKinds)
{
    qs::test::QuietProcessor processor;
    withoutOwnAutoPlay (processor);
    show (processor, 0, 3, true);
    show (processor, 1, 4, true);

    EXPECT_EQ (processor.getScreenMeterMask (0), 0x0006);
    EXPECT_EQ (processor.getScreenMeterMask (1), 0x0006);
    EXPECT_EQ (processor.getMeterWorker().getNumPipelines(), 2);
}

TEST (LocalMeterSelection, AKindWantedAgainAfterBothScreensLetItGoIsRegisteredAgain)
{
    qs::test::QuietProcessor processor;
    withoutOwnAutoPlay (processor);
    show (processor, 0, 3, true);
    show (processor, 1, 3, true);

    for (const auto side : { 0, 1 })
    {
        setNa (processor, 398 + side, qs::test::noEntry());
        processor.setScreenMeterSource (Kinds::kMeter, side, -1, false);
    }

    EXPECT_EQ (processor.getRegisteredKinds(), 0);
    EXPECT_EQ (processor.getScreenMeterMask (0), 0);
    EXPECT_EQ (processor.getScreenMeterMask (1), 0);

    show (processor, 0, 3, true);
    EXPECT_EQ (processor.getRegisteredKinds(), Kinds::kMeter);
    EXPECT_EQ (processor.getMeterWorker().getNumPipelines(), 1);
    EXPECT_TRUE (processor.isListeningTo (24));
}

TEST (LocalMeterSelection, EveryOwnLevelChannelOfAScreenKeepsItsResetTrigger)
{
    qs::test::QuietProcessor processor;
    withoutOwnAutoPlay (processor);
    show (processor, 0, 4, true, 1);
    show (processor, 0, 4, true, 3);

    EXPECT_TRUE (processor.isListeningTo (453));
    EXPECT_TRUE (processor.isListeningTo (455));
    EXPECT_EQ (processor.getScreenMeterSource (Kinds::levels, 0).ownIndices, 0b1010);

    // One of the two leaves: the other keeps metering and its trigger.
    setNa (processor, 401, qs::test::noEntry());
    processor.setScreenMeterSource (Kinds::levels, 0, -1, false);

    EXPECT_EQ (processor.getRegisteredKinds(), Kinds::levels);
    EXPECT_FALSE (processor.isListeningTo (453));
    EXPECT_TRUE (processor.isListeningTo (455));
    EXPECT_EQ (processor.getScreenMeterSource (Kinds::levels, 0).sourceIndex, 3);

    // The instance moves to channel 6: the entry it left was handed to a node without a disconnect.
    setNa (processor, 403, qs::test::foreignEntry (processor));
    show (processor, 0, 4, true, 5);

    EXPECT_FALSE (processor.isListeningTo (455));
    EXPECT_TRUE (processor.isListeningTo (457));
    EXPECT_EQ (processor.getScreenMeterSource (Kinds::levels, 0).ownIndices, 0b100000);

    // The right screen's channels have their own triggers.
    show (processor, 1, 4, true, 2);
    EXPECT_TRUE (processor.isListeningTo (462));
    EXPECT_TRUE (processor.isListeningTo (457));

    for (const auto& [entry, side] : { std::pair { 405, 0 }, std::pair { 410, 1 } })
    {
        setNa (processor, entry, qs::test::noEntry());
        processor.setScreenMeterSource (Kinds::levels, side, -1, false);
    }

    EXPECT_EQ (processor.getRegisteredKinds(), 0);

    for (int id = 452; id <= 467; ++id)
        EXPECT_FALSE (processor.isListeningTo (id)) << id;
}

TEST (LocalMeterSelection, LoudnessKeepsRunningWhileEitherEntryOfTheScreenIsOwn)
{
    qs::test::QuietProcessor processor;
    withoutOwnAutoPlay (processor);
    show (processor, 0, 5, true);                       // entry A
    setNa (processor, 417, qs::test::ownEntry (processor)); // entry B
    processor.setScreenMeterSource (Kinds::loudness, 0, 0, false);

    setNa (processor, 416, qs::test::noEntry());
    processor.setScreenMeterSource (Kinds::loudness, 0, -1, false);
    EXPECT_EQ (processor.getRegisteredKinds(), Kinds::loudness);

    setNa (processor, 417, qs::test::noEntry());
    processor.setScreenMeterSource (Kinds::loudness, 0, -1, false);
    EXPECT_EQ (processor.getRegisteredKinds(), 0);
}

TEST (LocalMeterSelection, BothScreensWantingOneKindFeedItsCaptureOncePerBlock)
{
    struct Case
    {
        int left, right;
        Mask fed;
    };

    for (const auto& c : { Case { 13, 14, Kinds::vuNeedles }, Case { 3, 4, Kinds::kMeter | Kinds::levels },
                           Case { 10, 10, Kinds::correlation30 }, Case { 5, 7, Kinds::loudness } })
    {
        qs::test::QuietProcessor processor;
        withoutOwnAutoPlay (processor);
    withoutOwnAutoPlay (processor);
        show (processor, 0, c.left, true);
        show (processor, 1, c.right, true);

        constexpr int blockSize = 256, numBlocks = 4;
        processor.prepareToPlay (48000.0, blockSize);
        processor.releaseResources(); // the worker leaves the captures alone from here on

        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;

        // A capture that takes audio has less room afterwards (loudness: each side's own).
        std::map<std::pair<Mask, int>, int> room;

        for (const auto kind : measuredKinds)
            for (int side = 0; side < 2; ++side)
                room[{ kind, side }] = processor.getLocalCapture (kind, side)->getFreeSpace();

        for (int i = 0; i < numBlocks; ++i)
            processor.processBlock (buffer, midi);

        for (const auto kind : measuredKinds)
            for (int side = 0; side < 2; ++side)
            {
                const auto fed = (c.fed & kind) != 0;
                const auto tookAudio = processor.getLocalCapture (kind, side)->getFreeSpace() < room[std::pair { kind, side }];
                EXPECT_EQ (tookAudio, fed)
                    << c.left << "/" << c.right << " kind " << kind << " side " << side;
            }

        qs::test::pumpPendingMessages();
    }
}

TEST (LocalMeterSelection, TheSpectrumFallFollowsTheLowestMarkOfAnOwnScreensScale)
{
    struct Case
    {
        int bytes;
        std::uint8_t lowestMark;
        bool own;
        float fallRate;
    };

    for (const auto& c : { Case { 9, 0xA0, true, 32.0f }, Case { 9, 0xD0, true, 16.0f }, Case { 12, 0xE8, true, 8.0f },
                           Case { 8, 0xA0, true, 5.0f }, Case { 9, 0xA0, false, 5.0f } })
    {
        qs::test::QuietProcessor processor;
        withoutOwnAutoPlay (processor);
    withoutOwnAutoPlay (processor);
        auto& response = processor.getFftPipeline().engine().getSpectrumResponse();
        response.setFallRate (5.0f);
        setNa (processor, 420, c.own ? qs::test::ownEntry (processor) : qs::test::foreignEntry (processor));

        juce::MemoryBlock scale (static_cast<size_t> (c.bytes), true);
        if (c.bytes > 8)
            static_cast<std::uint8_t*> (scale.getData())[8] = c.lowestMark;

        setNa (processor, 288, juce::var (scale));
        EXPECT_EQ (response.getFallRate(), c.fallRate) << c.bytes << " bytes, mark " << int (c.lowestMark);

        // A value that is no byte block changes nothing either.
        setNa (processor, 288, juce::var (3));
        EXPECT_EQ (response.getFallRate(), c.fallRate);
    }
}

TEST (LocalMeterSelection, OwnEntryIsReadFromTheNodeEntryParameters)
{
    qs::test::QuietProcessor processor;
    withoutOwnAutoPlay (processor);
    EXPECT_NE (processor.getOwnInstanceId(), 0u);

    setNa (processor, 398, qs::test::ownEntry (processor));
    setNa (processor, 437, qs::test::ownEntry (processor));
    setNa (processor, 399, qs::test::foreignEntry (processor));
    setNa (processor, 400, juce::var (static_cast<int> (processor.getOwnInstanceId())));

    EXPECT_TRUE (processor.isOwnNodeEntry (398));
    EXPECT_TRUE (processor.isOwnNodeEntry (437));
    EXPECT_FALSE (processor.isOwnNodeEntry (399));
    EXPECT_FALSE (processor.isOwnNodeEntry (400)); // no 48-byte block
    EXPECT_FALSE (processor.isOwnNodeEntry (401)); // the default entry
    EXPECT_FALSE (processor.isOwnNodeEntry (397));
    EXPECT_FALSE (processor.isOwnNodeEntry (438));

    // Two processors do not share an id.
    qs::test::QuietProcessor other;
    EXPECT_NE (other.getOwnInstanceId(), processor.getOwnInstanceId());
}

TEST (LocalMeterSelection, TheVuStylesShiftHasOneOwnerForTheOwnEngineAndEveryNodeReader)
{
    // The processor sets its VU engine's shift and the nodes manager that of each VU node reader,
    // both from the style's parameter; nothing else writes them.
    qs::test::NodesManagerRig rig ("VuShiftOwner");
    auto& params = rig.params();
    params.setNaParam (nullptr, 388, 4);
    params.setNaParam (nullptr, 389, -3);
    params.setNaParam (nullptr, 390, 12);

    const auto expectShift = [&] (float expected)
    {
        EXPECT_EQ (rig.main->getVuPipeline().engine().getReferenceShift(), expected);

        for (int id = 428; id <= 435; ++id)
        {
            auto* pipeline = dynamic_cast<ShmPipeline_VU_dbfs*> (rig.manager().getPipeline (id));
            ASSERT_NE (pipeline, nullptr);
            EXPECT_EQ (pipeline->getKindUpdater().getReferenceShift(), expected) << id;
        }
    };

    const std::pair<int, float> styles[] { { 0, 12.0f }, { 1, 4.0f }, { 2, -3.0f }, { 3, 0.0f }, { 9, 0.0f } };

    for (const auto& [style, shift] : styles)
    {
        SCOPED_TRACE (style);
        params.setNaParam (nullptr, 346, style);
        expectShift (shift);
    }

    // The followed shift reaches both at once; another style's does not.
    params.setNaParam (nullptr, 346, 1);
    params.setNaParam (nullptr, 388, 7);
    expectShift (7.0f);
    params.setNaParam (nullptr, 389, 20);
    expectShift (7.0f);
}

TEST (LocalMeterSelection, TheTextValuesKeepMaximumHasOneOwnerForTheOwnEngineAndEveryNodeReader)
{
    // NA 493 on (its default): the PEAK and RMS readouts keep their highest value, in the own engine
    // and in every VU node reader alike, whether a VU screen is open or not.
    qs::test::NodesManagerRig rig ("VuKeepMaxOwner");
    auto& params = rig.params();

    const auto expectKeeping = [&] (bool expected)
    {
        EXPECT_EQ (rig.main->getVuPipeline().engine().getNeedleResponse().areMarkersOff(), expected);

        for (int id = 428; id <= 435; ++id)
        {
            auto* pipeline = dynamic_cast<ShmPipeline_VU_dbfs*> (rig.manager().getPipeline (id));
            ASSERT_NE (pipeline, nullptr);
            EXPECT_EQ (pipeline->getKindUpdater().isKeepingMaximum(), expected) << id;
        }
    };

    expectKeeping (true);
    params.setNaParam (nullptr, 493, false);
    expectKeeping (false);
    params.setNaParam (nullptr, 493, 1);
    expectKeeping (true);
}
