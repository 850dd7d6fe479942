#include "Dialwise/meters/VuNeedleLaws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

constexpr auto infinity = std::numeric_limits<float>::infinity();

} // namespace

TEST (VuNeedleLaws, BothVuLawsGiveTheirTableToSixDecimals)
{
    struct Row
    {
        float decibels;
        double lawA, lawB;
    };

    const std::vector<Row> table {
        { -30.0f, 5.544770, 5.499400 },
        { -22.0f, 5.544770, 5.499400 },  // at the threshold: the -20 dB mark, not the law's value there
        { -21.99f, 5.525365, 5.484576 }, // just above it the needle stands left of the -20 dB mark
        { -20.0f, 5.544770, 5.499400 },
        { -10.0f, 5.737217, 5.656432 },
        { -5.0f, 6.036245, 5.930405 },
        { 0.0f, 6.576000, 6.532000 },
        { 3.0f, 7.071045, 7.105015 },
        { 3.19f, 7.108532, 7.148406 },   // just below the threshold: right of the +3 dB mark
        { 3.2f, 7.071045, 7.105015 },
        { 40.0f, 7.071045, 7.105015 },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.decibels);
        EXPECT_NEAR (vuNeedleAngleA (row.decibels), row.lawA, 0.5e-6);
        EXPECT_NEAR (vuNeedleAngleB (row.decibels), row.lawB, 0.5e-6);
    }
}

TEST (VuNeedleLaws, ThePiecesChangeExactlyAtTheirBounds)
{
    // Each bound takes the upper piece: A at -10 dB and B at -5 dB are the next rows' formulas.
    const auto p = [] (float x) { return std::pow (10.0f, x / 20.0f); };

    EXPECT_FLOAT_EQ (vuNeedleAngleA (-10.0f), p (-10.0f) * 1.215f + 5.353f);
    EXPECT_FLOAT_EQ (vuNeedleAngleA (std::nextafter (-10.0f, -20.0f)), p (std::nextafter (-10.0f, -20.0f)) * 0.9477f + 5.45f);
    EXPECT_FLOAT_EQ (vuNeedleAngleB (-5.0f), p (-5.0f) * 1.386f + 5.151f);
    EXPECT_FLOAT_EQ (vuNeedleAngleA (0.0f), 1.2f + 5.376f);
    EXPECT_FLOAT_EQ (vuNeedleAngleB (0.0f), 1.389f + 5.143f);

    // The pieces do not join: law A jumps back by about 0.0125 at -10 dB.
    EXPECT_NEAR (vuNeedleAngleA (std::nextafter (-10.0f, -20.0f)) - vuNeedleAngleA (-10.0f), 0.0125, 1.0e-3);
}

TEST (VuNeedleLaws, SilenceAndOverloadRestAtTheEndsAndNaNStaysNaN)
{
    struct Law
    {
        float (*law) (float) noexcept;
        float low, high;
    };

    const std::vector<Law> laws {
        { vuNeedleAngleA, 5.5447698f, 7.0710449f },
        { vuNeedleAngleB, 5.4994001f, 7.1050148f },
        { vuNeedleAnglePpm, -0.7853982f, 0.81382966f },
        { vuNeedleAngleDbfs, -0.8545132f, 0.8733628f },
    };

    for (const auto& l : laws)
    {
        EXPECT_EQ (l.law (-infinity), l.low);
        EXPECT_EQ (l.law (infinity), l.high);
        EXPECT_TRUE (std::isnan (l.law (std::numeric_limits<float>::quiet_NaN())));
    }

    // The linear laws between their ends.
    EXPECT_FLOAT_EQ (vuNeedleAnglePpm (0.0f), 0.47715014f);
    EXPECT_FLOAT_EQ (vuNeedleAngleDbfs (-20.0f), -20.0f * 0.03756252f + 0.64798754f);
}
