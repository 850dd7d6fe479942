#include "Dialwise/hid/HidBridge_RTA.h"
#include "tests/Dialwise/hid/BridgeTestSupport.h"

#include <limits>

namespace
{

constexpr int hidBridgeRTAEntryLeft = 420;

struct Cell
{
    int level, hold;
    bool clip, warning;
};

class SpectrumBridge : public qs::test::BridgeFixture
{
protected:
    /** Band `band` (0..29) of the side's published halves. */
    Cell cellOf (int side, int band) const
    {
        const auto value = getNa (300 + 2 * side + band / 15);
        const auto* block = value.getBinaryData();
        EXPECT_TRUE (block != nullptr && block->getSize() == 45);

        if (block == nullptr || block->getSize() != 45)
            return {};

        const auto* cell = static_cast<const std::uint8_t*> (block->getData()) + 3 * (band % 15);
        const auto word = static_cast<std::uint32_t> (cell[0] | (cell[1] << 8) | (cell[2] << 16));
        return { static_cast<int> (word & 0x1FF), static_cast<int> ((word >> 9) & 0x1FF), (word & (1u << 18)) != 0,
                 (word & (1u << 19)) != 0 };
    }

    /** A frame 1/30 s after the previous one, on the clock and as elapsed time. */
    void frame (HidBridge_RTA& bridge, double seconds = 1.0 / 30.0)
    {
        clock.advance (seconds);
        tickAndPump (bridge, seconds);
    }

    void setBand (int band, float decibels)
    {
        auto& bands = nodes.spectrumSources[0].record.bands;
        bands.resize (30, -240.0f);
        bands[static_cast<std::size_t> (band)] = decibels;
    }

    qs::platform::ManualEngineClock clock;
};

} // namespace

TEST_F (SpectrumBridge, AFreshBridgeShowsTheFloor)
{
    HidBridge_RTA bridge (processor, 0, &nodes, clock);
    frame (bridge);

    for (int band = 0; band < 30; ++band)
    {
        const auto c = cellOf (0, band);
        EXPECT_EQ (c.level, 399);
        EXPECT_EQ (c.hold, 399);
        EXPECT_FALSE (c.warning);
    }
}

TEST_F (SpectrumBridge, LevelsSmoothAndHoldsFollowWithTheirWarning)
{
    HidBridge_RTA bridge (processor, 0, &nodes, clock);
    setNa (hidBridgeRTAEntryLeft, nodeEntry());

    // A band at -30 dB settles at code 200 (199.5 to even), its hold too, without a warning.
    setBand (3, -30.0f);
    setBand (20, -60.0f);

    for (int i = 0; i < 60; ++i)
        frame (bridge);

    EXPECT_EQ (cellOf (0, 3).level, 200);
    EXPECT_EQ (cellOf (0, 3).hold, 200);
    EXPECT_FALSE (cellOf (0, 3).warning);

    // A band from -60 dB to -6 dB: -33, -19.5, -12.75, -9.375 dB; the warning comes with the fourth.
    setBand (20, -6.0f);

    const std::vector<std::pair<float, bool>> steps { { -33.0f, false }, { -19.5f, false }, { -12.75f, false }, { -9.375f, true } };

    for (const auto& [decibels, warning] : steps)
    {
        frame (bridge);
        const auto c = cellOf (0, 20);
        EXPECT_EQ (c.level, HidBridge_RTA::spectrumCode (decibels)) << decibels;
        EXPECT_EQ (c.hold, c.level);
        EXPECT_EQ (c.warning, warning);
        EXPECT_FALSE (c.clip);
    }

    EXPECT_EQ (HidBridge_RTA::spectrumCode (-33.0f), 219);
}

TEST_F (SpectrumBridge, AHoldStaysTwoSecondsThenFallsByAThirtySecondPerFrame)
{
    HidBridge_RTA bridge (processor, 0, &nodes, clock);
    setNa (hidBridgeRTAEntryLeft, nodeEntry());

    setBand (0, -10.0f);

    for (int i = 0; i < 60; ++i)
        frame (bridge, 0.0);

    // The level drops away; the hold stays at -10 dB for 2000 ms of the clock, whatever the frames'
    // elapsed times say.
    setBand (0, -240.0f);
    const auto heldCode = HidBridge_RTA::spectrumCode (-10.0f);

    for (int i = 0; i < 20; ++i)
    {
        frame (bridge, 0.1);
        EXPECT_EQ (cellOf (0, 0).hold, heldCode) << i;
        EXPECT_TRUE (cellOf (0, 0).warning);
    }

    // The timer has reached 2000 ms: each frame now takes 1/32 of the way to -60 dB.
    frame (bridge, 0.1);
    EXPECT_EQ (cellOf (0, 0).hold, HidBridge_RTA::spectrumCode (-11.5625f));
    EXPECT_TRUE (cellOf (0, 0).warning);

    frame (bridge, 0.1);    // -13.076171875: below -12 dB, the warning goes
    EXPECT_EQ (cellOf (0, 0).hold, HidBridge_RTA::spectrumCode (-13.076171875f));
    EXPECT_FALSE (cellOf (0, 0).warning);
}

TEST_F (SpectrumBridge, CodesAtTheEndsOfTheScale)
{
    const std::vector<std::pair<float, int>> codes {
        { 3.0f, 0 }, { 0.0f, 0 }, { -30.0f, 200 }, { -12.0f, 80 }, { -60.0f, 399 }, { -200.0f, 399 },
        { std::numeric_limits<float>::quiet_NaN(), 399 }, { std::numeric_limits<float>::infinity(), 0 },
    };

    for (const auto& [decibels, code] : codes)
        EXPECT_EQ (HidBridge_RTA::spectrumCode (decibels), code) << decibels;

    // A smoothed level above 0 dB shows code 0 and holds at 0 dB.
    HidBridge_RTA bridge (processor, 0, &nodes, clock);
    setNa (hidBridgeRTAEntryLeft, nodeEntry());
    setBand (5, 12.0f);

    for (int i = 0; i < 20; ++i)
        frame (bridge);

    EXPECT_EQ (cellOf (0, 5).level, 0);
    EXPECT_EQ (cellOf (0, 5).hold, 0);
    EXPECT_TRUE (cellOf (0, 5).warning);

    // Without a node the bands fall at the node reader's rate.
    nodes.spectrumSources[0].fallRate = 60.0f;
    setNa (hidBridgeRTAEntryLeft, noEntry());
    frame (bridge, 0.5);  // the band falls from 12 to -18 dB, the display halfway there
    EXPECT_EQ (cellOf (0, 5).level, HidBridge_RTA::spectrumCode (-3.0f));
}
