#include "Dialwise/widgets/QSDW_DbfsMeterComponent.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

/** A dBFS meter as the VU screen lays it out, lit, with its faces. */
struct DbfsMeterFixture
{
    DbfsMeterFixture()
    {
        meter.setSize (380, 228);
        meter.renderFaces();
        meter.setLit (true);
    }

    /** Every needle settled on its value; the readouts set. */
    void show (float main, float holdPeak, float rms, float peakReadout, float rmsReadout)
    {
        for (int i = 0; i < 80; ++i)
        {
            meter.setValue1 (main);
            meter.setValue2 (holdPeak);
            meter.setValue3 (rms);
        }

        meter.setPeakValue1 (peakReadout);
        meter.setPeakValue2 (rmsReadout);
    }

    /** Pixels of the red of the RMS needle and readout (0xffc72c22) within `area`. */
    int redPixels (juce::Rectangle<int> area)
    {
        const auto image = qs::test::renderComponent (meter);
        return area.getWidth() * area.getHeight() - qs::test::countPixelsDifferentFrom (image, juce::Colour (0xffc72c22), 40, area);
    }

    QSDW_DbfsMeterComponent meter;
};

} // namespace

TEST (QSDW_DbfsMeterComponent, ReadoutsReadInfinityBeyondTheirLimitAndOneDecimalWithinIt)
{
    struct Row
    {
        float value, limit;
        const char* text;
    };

    const Row rows[] {
        { -181.0f, 170.0f, "-inf" }, { -181.0f, 39.9f, "-inf" }, // a new meter's readouts
        { 0.0f, 170.0f, "-0.0" },                                // only values above 0 carry "+"
        { -12.34f, 170.0f, "-12.3" },  { 2.46f, 170.0f, "+2.5" },
        { -40.0f, 39.9f, "-inf" },     { -40.0f, 170.0f, "-40.0" }, // the RMS readout stops short of the scale's end
        { -39.9f, 39.9f, "-39.9" },    { 170.0f, 170.0f, "+170.0" }, { 170.5f, 170.0f, "+inf" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (QSDW_DbfsMeterComponent::readoutText (row.value, row.limit), juce::String (row.text)) << row.value << " / " << row.limit;
}

TEST (QSDW_DbfsMeterComponent, ThreeNeedlesFollowTheLinearLawAndAResetClearsOnlyTheReadouts)
{
    DbfsMeterFixture f;
    f.show (-10.0f, -6.0f, -20.0f, -3.5f, -18.25f);

    // -0.8545132 at -40 dB, 1.727876 rad over 46 dB.
    EXPECT_NEAR (f.meter.getNeedleAngle(), 0.272362, 1.0e-4);
    EXPECT_NEAR (f.meter.getHoldPeakNeedleAngle(), 0.422613, 1.0e-4);
    EXPECT_NEAR (f.meter.getRmsNeedleAngle(), -0.103263, 1.0e-4);

    // The readouts take their values as they come, unsmoothed.
    EXPECT_FLOAT_EQ (f.meter.getPeakReadoutValue(), -3.5f);
    EXPECT_FLOAT_EQ (f.meter.getRmsReadoutValue(), -18.25f);

    f.meter.resetValues();
    EXPECT_FLOAT_EQ (f.meter.getPeakReadoutValue(), -181.0f);
    EXPECT_FLOAT_EQ (f.meter.getRmsReadoutValue(), -181.0f);
    EXPECT_NEAR (f.meter.getNeedleAngle(), 0.272362, 1.0e-4);
    EXPECT_NEAR (f.meter.getRmsNeedleAngle(), -0.103263, 1.0e-4);
}

TEST (QSDW_DbfsMeterComponent, ReadoutsSitInTheirFixedPlacesOfThe380By228Meter)
{
    DbfsMeterFixture f;
    EXPECT_EQ (f.meter.getRmsLabelArea(), juce::Rectangle<int> (40, 163, 60, 22));
    EXPECT_EQ (f.meter.getPeakLabelArea(), juce::Rectangle<int> (286, 163, 60, 22));
    EXPECT_EQ (f.meter.getRmsValueArea(), juce::Rectangle<int> (28, 181, 84, 32));
    EXPECT_EQ (f.meter.getPeakValueArea(), juce::Rectangle<int> (274, 181, 84, 32));
}

TEST (QSDW_DbfsMeterComponent, TheDisplayFlagsHideTheRedNeedleAndTheReadouts)
{
    DbfsMeterFixture f;
    EXPECT_TRUE (f.meter.isShowingRmsNeedle());
    EXPECT_TRUE (f.meter.isShowingHoldPeakNeedle());
    EXPECT_TRUE (f.meter.isShowingTextValues());

    // The RMS needle stands straight up at about -17.3 dB, right of the readouts.
    f.show (-30.0f, -35.0f, -17.25f, -3.0f, -17.0f);
    const auto needleStrip = juce::Rectangle<int> (186, 60, 8, 60);
    const auto rmsReadout = f.meter.getRmsValueArea();

    EXPECT_GT (f.redPixels (needleStrip), 30);
    EXPECT_GT (f.redPixels (rmsReadout), 30);

    f.meter.setShowRmsNeedle (false);
    f.meter.setShowTextValues (false);
    EXPECT_EQ (f.redPixels (needleStrip), 0);
    EXPECT_EQ (f.redPixels (rmsReadout), 0);

    // Shown again, they come back as they were.
    f.meter.setShowRmsNeedle (true);
    f.meter.setShowTextValues (true);
    EXPECT_GT (f.redPixels (needleStrip), 30);
    EXPECT_GT (f.redPixels (rmsReadout), 30);
}
