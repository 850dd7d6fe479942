#include "Dialwise/widgets/KMeter_MonitorHorizontal.h"

#include "Dialwise/widgets/KMeterPalette.h"
#include "Dialwise/widgets/K_MeterDbToDimensionTranslator.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

enum class KMeterBarShown
{
    faint,      // only the zone's faint background
    lowLit,     // the lower zone, bright
    amberLit,   // the editor's lower zone, bright
    yellowLit,
    redLit,
    marker
};

juce::Colour kMeterBarColourOf (KMeterBarShown s)
{
    switch (s)
    {
        case KMeterBarShown::lowLit:    return KMeterPalette::standardLowMiddle;
        case KMeterBarShown::amberLit:  return KMeterPalette::lowMiddle;
        case KMeterBarShown::yellowLit: return KMeterPalette::yellowMiddle;
        case KMeterBarShown::redLit:    return KMeterPalette::redMiddle;
        case KMeterBarShown::marker:    return KMeterPalette::peakMarker;
        case KMeterBarShown::faint:     break;
    }

    return {};
}

/** A 660 x 30 bar of the K-meter on its own translator. */
struct KMeterBarRig
{
    explicit KMeterBarRig (int mode)
    {
        translator.setMode (mode);
        translator.setLength (660.0f);
        bar = makeKMeterBar (translator, nullptr);
        bar->setBounds (0, 0, 660, 30);
    }

    /** What the bar shows at x (bar pixels) in the middle of its height, painted at `scale`. */
    ::testing::AssertionResult shows (KMeterBarShown expected, float x, float scale) const
    {
        const auto image = qs::test::renderComponent (*bar, scale);
        const auto pixel = image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (15.0f * scale));

        if (expected == KMeterBarShown::faint)
        {
            // The zones' opacity is 0.08: alpha 20 of 255.
            if (pixel.getAlpha() >= 15 && pixel.getAlpha() <= 26)
                return ::testing::AssertionSuccess();
        }
        else if (qs::test::coloursClose (pixel, kMeterBarColourOf (expected), 3))
        {
            return ::testing::AssertionSuccess();
        }

        return ::testing::AssertionFailure() << "at x " << x << " the pixel is " << pixel.toDisplayString (true);
    }

    K_MeterDbToDimensionTranslator translator;
    std::unique_ptr<KMeter_MonitorHorizontal> bar;
};

struct KMeterBarZoneCase
{
    int mode;
    bool standard;
    float value;
    float x;
    KMeterBarShown shown;
};

} // namespace

TEST (KMeter_MonitorHorizontal, ZonesLightUpToTheLevelAtBothScales)
{
    // K-14: 0 dB at 416.8 px, +4 dB at 486.3 px (zone edges at 417 and 486); K-12: 440 and 513;
    // K-20: 360 and 420.
    const std::vector<KMeterBarZoneCase> cases {
        // Standard colours: green, yellow above the reference, red above +4 dB.
        { 1, true, 8.0f, 200.0f, KMeterBarShown::lowLit },   { 1, true, 8.0f, 450.0f, KMeterBarShown::yellowLit },
        { 1, true, 8.0f, 520.0f, KMeterBarShown::redLit },   { 1, true, 8.0f, 600.0f, KMeterBarShown::faint },
        { 0, true, 8.0f, 430.0f, KMeterBarShown::lowLit },   { 0, true, 8.0f, 470.0f, KMeterBarShown::yellowLit },
        { 0, true, 8.0f, 550.0f, KMeterBarShown::redLit },   { 0, true, 8.0f, 620.0f, KMeterBarShown::faint },
        { 2, true, 8.0f, 350.0f, KMeterBarShown::lowLit },   { 2, true, 8.0f, 400.0f, KMeterBarShown::yellowLit },
        { 2, true, 8.0f, 450.0f, KMeterBarShown::redLit },   { 2, true, 8.0f, 500.0f, KMeterBarShown::faint },
        // The tests are strictly above: exactly 0 dB draws no yellow, exactly +4 dB no red.
        { 1, true, 0.0f, 410.0f, KMeterBarShown::lowLit },   { 1, true, 0.0f, 430.0f, KMeterBarShown::faint },
        { 1, true, 4.0f, 480.0f, KMeterBarShown::yellowLit }, { 1, true, 4.0f, 492.0f, KMeterBarShown::faint },
        // The editor's colours: amber up to +4 dB, red above.
        { 1, false, 8.0f, 200.0f, KMeterBarShown::amberLit }, { 1, false, 8.0f, 450.0f, KMeterBarShown::amberLit },
        { 1, false, 8.0f, 520.0f, KMeterBarShown::redLit },   { 1, false, 8.0f, 600.0f, KMeterBarShown::faint },
        // Below the scale nothing lights; the zones show faintly everywhere.
        { 1, true, -500.0f, 8.0f, KMeterBarShown::faint },    { 1, true, -500.0f, 450.0f, KMeterBarShown::faint },
        { 1, false, -24.0f, 300.0f, KMeterBarShown::faint },  { 1, true, -140.0f, 650.0f, KMeterBarShown::faint },
    };

    for (const auto scale : { 1.0f, 2.0f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "scale " << scale << ", mode " << c.mode << (c.standard ? ", standard" : "")
                                             << ", level " << c.value);
            KMeterBarRig rig (c.mode);
            rig.bar->setStandardColours (c.standard);
            rig.bar->setShowPeak (false);
            rig.bar->setLevels (c.value, -500.0f);
            EXPECT_TRUE (rig.shows (c.shown, c.x, scale));
        }
    }
}

TEST (KMeter_MonitorHorizontal, ThePeakMarkerStaysOnTheScale)
{
    struct KMeterBarMarkerCase
    {
        float peak;
        float markerX;
    };

    // K-14: -500 dB puts the marker at the low end, anything at or above +14 dB at the far end.
    const std::vector<KMeterBarMarkerCase> cases { { -500.0f, 0.0f }, { -24.0f, 0.0f }, { 0.0f, 416.84f - 2.0f }, { 14.0f, 656.0f }, { 30.0f, 656.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        KMeterBarRig rig (1);
        rig.bar->setLevels (-500.0f, c.peak);
        EXPECT_NEAR (rig.bar->getPeakMarkerX(), c.markerX, 0.01f);

        for (const auto scale : { 1.0f, 2.0f })
        {
            EXPECT_TRUE (rig.shows (KMeterBarShown::marker, c.markerX + 1.5f, scale));
            EXPECT_TRUE (rig.shows (KMeterBarShown::marker, c.markerX + 2.5f, scale));
            EXPECT_FALSE (rig.shows (KMeterBarShown::marker, c.markerX > 10.0f ? c.markerX - 2.0f : c.markerX + 6.0f, scale));
        }

        rig.bar->setShowPeak (false);
        EXPECT_FALSE (rig.shows (KMeterBarShown::marker, c.markerX + 2.0f, 1.0f));
    }
}

TEST (KMeter_MonitorHorizontal, ALevelChangeRepaintsTheStripsItMoves)
{
    /** Records what the bar asks to have repainted. */
    struct KMeterBarDirtyRecorder final : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { whole = true; return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
        void releaseResources() override {}

        juce::RectangleList<int> areas;
        bool whole = false;
    };

    KMeterBarRig rig (1);
    rig.bar->setVisible (true);
    rig.bar->setLevels (-10.0f, -6.0f);

    auto* recorder = new KMeterBarDirtyRecorder();
    rig.bar->setCachedComponentImage (recorder);
    recorder->whole = false;

    const auto px = [&rig] (float db) { return rig.translator.dbToPixels (db); };

    // The level moves from -10 to -4 dB, the marker from -6 to -2 dB.
    rig.bar->setLevels (-4.0f, -2.0f);
    EXPECT_FALSE (recorder->whole);

    const auto covered = [&recorder] (float fromX, float toX)
    {
        return recorder->areas.containsRectangle (juce::Rectangle<float> (fromX, 0.0f, toX - fromX, 30.0f).getSmallestIntegerContainer());
    };

    EXPECT_TRUE (covered (px (-10.0f) - 1.0f, px (-4.0f) + 1.0f));
    EXPECT_TRUE (covered (px (-6.0f) - 3.0f, px (-6.0f) + 3.0f));
    EXPECT_TRUE (covered (px (-2.0f) - 3.0f, px (-2.0f) + 3.0f));

    // Nothing else: the rest of the bar keeps its pixels.
    EXPECT_LT (recorder->areas.getBounds().getWidth(), juce::roundToInt (px (-2.0f) + 4.0f - px (-10.0f)) + 4);

    // Unchanged values repaint nothing.
    recorder->areas.clear();
    rig.bar->setLevels (-4.0f, -2.0f);
    EXPECT_TRUE (recorder->areas.isEmpty());

    rig.bar->setCachedComponentImage (nullptr);
}
