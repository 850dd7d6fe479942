#include "framework/metering/LufsContainers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using juce::qs::dsp_meter::lufs::IntegrLufsContainer;
using juce::qs::dsp_meter::lufs::LoudRangeContainer;

/** The block power that reads `lufs`. */
float powerOf (double lufs) { return static_cast<float> (std::pow (10.0, (lufs + 0.691) / 10.0)); }

TEST (LufsContainers, GatesDropSilenceAndBlocksTenLuBelowTheMean)
{
    IntegrLufsContainer integrated;
    EXPECT_EQ (integrated.result(), -120.0);

    // Below the absolute gate: counted nowhere that matters.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (integrated.add (powerOf (-75.0)), -120.0);

    for (int i = 0; i < 100; ++i)
        integrated.add (powerOf (-20.0));

    // 15 LU below: under the relative gate, so the result stays at the loud blocks' level.
    for (int i = 0; i < 100; ++i)
        integrated.add (powerOf (-35.0));

    EXPECT_NEAR (integrated.result(), -20.0, 0.05);
    EXPECT_EQ (integrated.getBlockCount(), 200);

    integrated.reset();
    EXPECT_EQ (integrated.result(), -120.0);
    EXPECT_EQ (integrated.getCount (-200), 0);
    EXPECT_EQ (integrated.getRelativeGateKey(), IntegrLufsContainer::absoluteGateKey);
}

TEST (LufsContainers, LoudnessAboveTheHistogramTopAddsKeys)
{
    IntegrLufsContainer integrated;
    ASSERT_EQ (integrated.getTopKey(), 60);

    for (int i = 0; i < 10; ++i)
        integrated.add (powerOf (12.5));

    EXPECT_GE (integrated.getTopKey(), 125);
    EXPECT_EQ (integrated.getCount (125), 10);
    EXPECT_NEAR (integrated.result(), 12.5, 0.05);
}

TEST (LufsContainers, NonFinitePowerCountsAsSilence)
{
    IntegrLufsContainer integrated;
    integrated.add (powerOf (-23.0));
    integrated.add (std::numeric_limits<float>::quiet_NaN());
    integrated.add (std::numeric_limits<float>::infinity());

    EXPECT_EQ (integrated.getBlockCount(), 1);
    EXPECT_NEAR (integrated.result(), -23.0, 0.05);
}

TEST (LufsContainers, RangeIsMinusOneUntilTheGateLiesBelowAKeyThenTheSpreadOfPercentiles)
{
    LoudRangeContainer range;
    EXPECT_EQ (range.add (powerOf (-80.0)), -1.0);

    // A steady value: no spread.
    for (int i = 0; i < 20; ++i)
        range.add (powerOf (-20.0));

    EXPECT_NEAR (range.result(), 0.0, 1.0e-9);

    // Half at -30: the 10th percentile drops there, the 95th stays at -20.
    for (int i = 0; i < 20; ++i)
        range.add (powerOf (-30.0));

    EXPECT_NEAR (range.result(), 10.0, 1.0e-6);

    // Values 20 LU below the gated mean are left out.
    for (int i = 0; i < 10; ++i)
        range.add (powerOf (-60.0));

    EXPECT_NEAR (range.result(), 10.0, 1.0e-6);
}

} // namespace
