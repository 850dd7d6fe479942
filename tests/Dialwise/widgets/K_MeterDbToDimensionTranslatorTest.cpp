#include "Dialwise/widgets/K_MeterDbToDimensionTranslator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

struct KMeterTranslatorCase
{
    int mode;
    float db;
    float px; // along the K-meter's 660 px bars
};

} // namespace

TEST (K_MeterDbToDimensionTranslator, MapsEachScaleFromMinus24ToFullScaleOntoTheLength)
{
    // K-12 spans 36 dB (18.33 px/dB), K-14 38 dB (17.37 px/dB), K-20 and unknown modes 44 dB (15 px/dB).
    const std::vector<KMeterTranslatorCase> cases {
        { 0, -24.0f, 0.0f },   { 0, 0.0f, 440.0f },     { 0, 4.0f, 513.33f },  { 0, 12.0f, 660.0f },
        { 1, -24.0f, 0.0f },   { 1, -20.0f, 69.47f },   { 1, 0.0f, 416.84f },  { 1, 4.0f, 486.32f }, { 1, 14.0f, 660.0f },
        { 2, -24.0f, 0.0f },   { 2, 0.0f, 360.0f },     { 2, 4.0f, 420.0f },   { 2, 20.0f, 660.0f },
        { 7, 0.0f, 360.0f },   { -1, 20.0f, 660.0f },
        // Beyond the scale: held at its ends.
        { 0, -140.0f, 0.0f },  { 1, -500.0f, 0.0f },    { 0, 12.1f, 660.0f },  { 1, 30.0f, 660.0f }, { 2, 1.0e30f, 660.0f },
        { 1, std::numeric_limits<float>::quiet_NaN(), 0.0f }, { 1, -std::numeric_limits<float>::infinity(), 0.0f },
    };

    K_MeterDbToDimensionTranslator t;
    t.setLength (660.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << ", " << c.db << " dB");
        t.setMode (c.mode);
        EXPECT_NEAR (t.dbToPixels (c.db), c.px, 0.01f);

        if (std::isfinite (c.db) && c.db >= -24.0f && c.db <= K_MeterDbToDimensionTranslator::kOfMode (c.mode))
        {
            EXPECT_NEAR (t.pixelsToDb (c.px), c.db, 0.002f);
        }
    }
}

TEST (K_MeterDbToDimensionTranslator, TheInverseStaysOnTheScale)
{
    K_MeterDbToDimensionTranslator t;
    t.setLength (660.0f);
    t.setMode (0);
    EXPECT_FLOAT_EQ (t.pixelsToDb (-20.0f), -24.0f);
    EXPECT_FLOAT_EQ (t.pixelsToDb (700.0f), 12.0f);

    // At twice the editor's scale the same levels fall on twice the pixels.
    t.setLength (1320.0f);
    EXPECT_NEAR (t.dbToPixels (0.0f), 880.0f, 0.01f);
    EXPECT_NEAR (t.pixelsToDb (880.0f), 0.0f, 0.001f);

    // No length yet: the bottom of the scale, never a division by zero.
    t.setLength (0.0f);
    EXPECT_FLOAT_EQ (t.dbToPixels (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (t.pixelsToDb (10.0f), -24.0f);
}
