#include "Dialwise/hid/HidBridge_Corr.h"
#include "tests/Dialwise/hid/BridgeTestSupport.h"

#include <limits>

namespace
{

class CorrelationBridge : public qs::test::BridgeFixture
{
protected:
    PackedBandGroup recordAt (int id) const { return PackedBandGroup::fromInt64 (static_cast<juce::int64> (getNa (id))); }

    void setBands (int variant, int side, float value, float overall)
    {
        auto& record = nodes.correlationSources[static_cast<std::size_t> (variant)][static_cast<std::size_t> (side)].record;
        record.value = overall;
        record.bands.assign (variant == 0 ? 30 : variant == 1 ? 10 : 3, value);
    }
};

} // namespace

TEST_F (CorrelationBridge, PositionsOfTheScale)
{
    const std::vector<std::pair<float, int>> positions {
        { 1.0f, 0 }, { 1.5f, 0 }, { 0.0f, 150 }, { -1.0f, 299 }, { -3.0f, 299 }, { -0.5f, 224 }, // -74.5 to even: -74
        { 0.5f, 75 }, { 0.75f, 38 }, { 0.875f, 19 }, { std::numeric_limits<float>::quiet_NaN(), 150 },
    };

    for (const auto& [value, position] : positions)
        EXPECT_EQ (HidBridge_Corr<0>::bandPosition (value), position) << value;
}

TEST_F (CorrelationBridge, BandsAndPhaseMoveHalfwayPerFrame)
{
    HidBridge_Corr<0> bridge (processor, 0, &nodes);
    setNa (422, nodeEntry());
    setBands (0, 0, 1.0f, 1.0f);

    // From 0 towards +1: 0.5, 0.75, 0.875 (positions 75, 38, 19); the phase from 0.5 towards 1.
    const std::vector<std::pair<int, double>> steps { { 75, 0.75 }, { 38, 0.875 }, { 19, 0.9375 } };

    for (const auto& [position, phase] : steps)
    {
        tickAndPump (bridge);
        EXPECT_EQ (recordAt (304).fieldValue (0), position);
        EXPECT_DOUBLE_EQ (getDouble (314), phase);
    }

    // Each record goes out as soon as its first band is placed: its other bands lag a frame.
    EXPECT_EQ (recordAt (304).fieldValue (1), 38);
    EXPECT_EQ (recordAt (310).fieldValue (1), 38);

    // Bands 30 and 31 do not exist: their groups keep the starting 50 and 200.
    EXPECT_EQ (recordAt (311).fieldValue (2), 50);
    EXPECT_EQ (recordAt (311).fieldValue (3), 200);

    for (int i = 0; i < 30; ++i)
        tickAndPump (bridge);

    EXPECT_EQ (recordAt (307).fieldValue (3), 0);
    EXPECT_DOUBLE_EQ (getDouble (314), 1.0);

    // Opposite phase: the phase heads for 0, the bands for 299.
    setBands (0, 0, -1.0f, -1.0f);

    for (int i = 0; i < 40; ++i)
        tickAndPump (bridge);

    EXPECT_EQ (recordAt (304).fieldValue (0), 299);
    EXPECT_NEAR (getDouble (314), 0.0, 1.0e-6);
}

TEST_F (CorrelationBridge, TheThreeBandScreenChangesOnlyItsRecordAndThePhase)
{
    HidBridge_Corr<2> bridge (processor, 1, &nodes);
    setNa (427, nodeEntry());
    setBands (2, 1, -0.5f, 0.0f);

    for (int id = 317; id <= 327; ++id)
        setNa (id, juce::var (static_cast<juce::int64> (1)));

    for (int i = 0; i < 40; ++i)
        tickAndPump (bridge);

    const auto record = recordAt (317);
    EXPECT_EQ (record.fieldValue (0), 224);
    EXPECT_EQ (record.fieldValue (2), 224);
    EXPECT_EQ (record.fieldValue (3), 200);
    EXPECT_DOUBLE_EQ (getDouble (327), 0.5);

    for (int id = 318; id <= 324; ++id)
        EXPECT_EQ (static_cast<juce::int64> (getNa (id)), 1) << id;
}

TEST_F (CorrelationBridge, WithoutANodeTheValuesSinkAndTheOwnEntryReadsTheOwnPipeline)
{
    HidBridge_Corr<1> bridge (processor, 0, &nodes);
    auto& node = nodes.correlationSources[1][0];
    setNa (424, nodeEntry());
    setBands (1, 0, 1.0f, 1.0f);

    for (int i = 0; i < 40; ++i)
        tickAndPump (bridge);

    EXPECT_EQ (recordAt (304).fieldValue (0), 0);

    // Without a node the bridge's own ballistics sink the values towards 0 (no correlation).
    setNa (424, noEntry());
    const auto readsBefore = node.reads.load();

    for (int i = 0; i < 200; ++i)
        tickAndPump (bridge);

    EXPECT_EQ (node.reads.load(), readsBefore);
    EXPECT_EQ (recordAt (304).fieldValue (0), 150);
    EXPECT_NEAR (getDouble (314), 0.5, 1.0e-3);

    setNa (424, ownEntry());
    EXPECT_EQ (bridge.getSourceKind(), HidSourceKind::local);
    tickAndPump (bridge);
    EXPECT_EQ (node.reads.load(), readsBefore);
}

TEST_F (CorrelationBridge, TheBandANodeDoesNotCarryStaysAtTheCentreWhateverTheSourceHeld)
{
    // A node's result carries 29 bands: whatever the 30th holds (here +1, as the own input left it),
    // the unit shows no bar there, while the bands the node carries follow it.
    HidBridge_Corr<0> bridge (processor, 1, &nodes);
    setNa (423, nodeEntry());
    setBands (0, 1, 1.0f, 1.0f);

    for (int i = 0; i < 40; ++i)
        tickAndPump (bridge);

    EXPECT_EQ (recordAt (317 + 7).fieldValue (0), 0);   // band 29
    EXPECT_EQ (recordAt (317 + 7).fieldValue (1), 150); // band 30
}
