#include "Dialwise/widgets/QSDW_RtaComponent.h"
#include "Dialwise/widgets/ScreenPalette.h"
#include "framework/metering/SpectrumBandAnalyser.h"
#include "tests/Dialwise/widgets/FramePaintCheck.h"
#include "tests/Dialwise/widgets/WidgetTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace
{

using Rig = qs::test::WidgetRig;
using Analyser = juce::qs::dsp_meter::SpectrumBandAnalyser;

constexpr int QSDW_RtaTestSpectrumType = 9;

juce::var QSDW_RtaTestBlock (std::vector<int> levels)
{
    juce::MemoryBlock block;

    for (const auto v : levels)
    {
        const auto byte = static_cast<std::int8_t> (v);
        block.append (&byte, 1);
    }

    return juce::var (block);
}

const std::vector<int> QSDW_RtaTestScale96 { 0, -12, -24, -36, -48, -60, -72, -84, -96 };
const std::vector<int> QSDW_RtaTestScale48 { 0, -6, -12, -18, -24, -30, -36, -42, -48 };
const std::vector<int> QSDW_RtaTestScale24 { 0, -3, -6, -9, -12, -15, -18, -21, -24 };

/** A view of the left screen at the RTA screen's size, showing. */
struct QSDW_RtaTestView
{
    explicit QSDW_RtaTestView (Rig& rig, int side = 0) : view (rig.context(), side)
    {
        view.setBounds (0, 0, 770, 450);
        view.setVisible (true);
    }

    /** The bar top the view should show for a level, by the scale's geometry: 0 dB at y 8, the floor
        at y 420, a gap of 4 above the bar. */
    float expectedBarTop (float db) const
    {
        const auto y = 8.0f + 412.0f * db / view.getFloorDb();
        return y < 8.0f ? 8.0f : y >= 420.0f ? 424.0f : y + 4.0f;
    }

    int tallestBand() const
    {
        int best = 0;

        for (int i = 1; i < QSDW_RtaComponent::numBands; ++i)
            if (view.getBarTop (i) < view.getBarTop (best))
                best = i;

        return best;
    }

    QSDW_RtaComponent view;
};

} // namespace

TEST (QSDW_RtaComponent, AScaleBlockGivesOneOfTheThreeFloors)
{
    struct Case
    {
        const char* name;
        juce::var value;
        std::optional<float> floor;
    };

    auto withLast = [] (int last) { auto levels = QSDW_RtaTestScale96; levels.back() = last; return QSDW_RtaTestBlock (levels); };

    const std::vector<Case> cases {
        { "96", QSDW_RtaTestBlock (QSDW_RtaTestScale96), -96.0f },
        { "48", QSDW_RtaTestBlock (QSDW_RtaTestScale48), -48.0f },
        { "24", QSDW_RtaTestBlock (QSDW_RtaTestScale24), -24.0f },
        { "last byte 0 (would divide by zero)", withLast (0), -24.0f },
        { "positive last byte (would turn the bars over)", withLast (12), -24.0f },
        { "another negative level", withLast (-60), -24.0f },
        { "lowest byte", withLast (-128), -24.0f },
        { "8 bytes", QSDW_RtaTestBlock ({ 0, -12, -24, -36, -48, -60, -72, -96 }), std::nullopt },
        { "10 bytes", QSDW_RtaTestBlock ({ 0, -12, -24, -36, -48, -60, -72, -84, -96, -96 }), std::nullopt },
        { "an int", juce::var (-96), std::nullopt },
        { "a text", juce::var ("-96"), std::nullopt },
        { "nothing", juce::var(), std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (QSDW_RtaComponent::scaleFloorOf (c.value), c.floor) << c.name;

    EXPECT_EQ (QSDW_RtaComponent::returnRateFor (-96.0f), 32.0f);
    EXPECT_EQ (QSDW_RtaComponent::returnRateFor (-48.0f), 16.0f);
    EXPECT_EQ (QSDW_RtaComponent::returnRateFor (-24.0f), 8.0f);
}

TEST (QSDW_RtaComponent, TheScaleParameterSetsTheFloorLabelsAndBarsOfItsSide)
{
    Rig rig ("RtaScale");
    QSDW_RtaTestView left (rig, 0), right (rig, 1);
    EXPECT_EQ (left.view.getFloorDb(), -96.0f); // the default block

    rig.params().setNaParam (nullptr, 420, rig.ownEntry());
    rig.run (&rig.own.spectrum, static_cast<Rig::FftPipeline*> (nullptr), 0.5, Rig::sine (Analyser::bandCentreHz (15), 0.25)); // -12 dBFS
    const auto band = left.tallestBand();
    ASSERT_EQ (band, 15);

    struct Case
    {
        const char* name;
        std::vector<int> block;
        float floor;
    };

    for (const auto& c : std::vector<Case> { { "48", QSDW_RtaTestScale48, -48.0f }, { "24", QSDW_RtaTestScale24, -24.0f },
                                             { "last byte 0", { 0, 0, 0, 0, 0, 0, 0, 0, 0 }, -24.0f },
                                             { "positive last byte", { 0, 3, 6, 9, 12, 15, 18, 21, 24 }, -24.0f },
                                             { "96", QSDW_RtaTestScale96, -96.0f } })
    {
        SCOPED_TRACE (c.name);
        rig.params().setNaParam (nullptr, 288, QSDW_RtaTestBlock (c.block));
        EXPECT_EQ (left.view.getFloorDb(), c.floor);
        EXPECT_EQ (right.view.getFloorDb(), -96.0f);
        EXPECT_EQ (QSDW_RtaRuller::levelLabels (left.view.getRuler().minDb), QSDW_RtaRuller::levelLabels (c.floor));

        rig.idleFrames (20);
        const auto level = left.view.getSmoothedLevel (band);
        EXPECT_NEAR (level, -12.0f, 1.5f);
        EXPECT_NEAR (left.view.getBarTop (band), left.expectedBarTop (level), 0.01f);
        EXPECT_GT (left.view.getBarTop (band), 8.0f);  // never a full bar for a level under 0 dB
        EXPECT_LT (left.view.getBarTop (band), 420.0f);
    }

    // Anything but a 9-byte block leaves the scale as it is; the right side has its own.
    rig.params().setNaParam (nullptr, 288, juce::var (-24));
    EXPECT_EQ (left.view.getFloorDb(), -96.0f);
    rig.params().setNaParam (nullptr, 294, QSDW_RtaTestBlock (QSDW_RtaTestScale48));
    EXPECT_EQ (right.view.getFloorDb(), -48.0f);
    EXPECT_EQ (left.view.getFloorDb(), -96.0f);
}

TEST (QSDW_RtaComponent, PinkNoiseFromTheOwnInputAndFromANodeStandsWithinAPixelOfTheEngine)
{
    Rig rig ("RtaPink");
    QSDW_RtaTestView own (rig, 0), fromNode (rig, 1);
    rig.params().setNaParam (nullptr, 420, rig.ownEntry());
    auto& updater = rig.routeNode<Shm_Updater_FFT> (1, QSDW_RtaTestSpectrumType, 421);
    ASSERT_EQ (fromNode.view.getSource(), QSDW_MeterSource::node);
    ASSERT_EQ (own.view.getSource(), QSDW_MeterSource::local);

    // The same noise through the instance's own pipeline and through the node's, which publishes
    // into its slot, read by the reader thread's passes.
    rig.run (&rig.own.spectrum, &rig.node.spectrum, 2.0, rig.pinkNoise());

    // Once the readers have caught up with the last results, each view shows its source's values.
    rig.idleFrames (30);

    juce::qs::dsp_meter::MData_FFT local, node;
    rig.own.spectrum.engine().readNewest ([&] (const auto& record, double) { local = record; });
    updater.readNewest ([&] (const auto& record, double) { node = record; });

    for (int i = 0; i < QSDW_RtaComponent::numBands; ++i)
    {
        const auto band = static_cast<size_t> (i);
        SCOPED_TRACE (i);
        EXPECT_GT (local.bands[band], -96.0f); // pink noise reaches every band
        EXPECT_LT (local.bands[band], 0.0f);
        EXPECT_NEAR (own.view.getBarTop (i), own.expectedBarTop (local.bands[band]), 1.0f);
        EXPECT_NEAR (fromNode.view.getBarTop (i), fromNode.expectedBarTop (node.bands[band]), 1.0f);

        // Both paths run the same engine and ballistics on the same noise.
        EXPECT_NEAR (node.bands[band], local.bands[band], 0.01f);

        // Peak markers rest on the highest level shown, 4 pixels over the bar.
        EXPECT_LE (own.view.getPeakTop (i), own.view.getBarTop (i) - 4.0f + 0.01f);
    }
}

TEST (QSDW_RtaComponent, ABandCentreOfTheEngineLightsItsOwnBar)
{
    Rig rig ("RtaCentres");
    QSDW_RtaTestView view (rig);
    rig.params().setNaParam (nullptr, 420, rig.ownEntry());

    for (const auto band : { 3, 12, 20, 27 })
    {
        rig.run (&rig.own.spectrum, static_cast<Rig::FftPipeline*> (nullptr), 0.4, Rig::sine (Analyser::bandCentreHz (band), 0.5));
        rig.idleFrames (20);
        EXPECT_EQ (view.tallestBand(), band);
        rig.run (&rig.own.spectrum, static_cast<Rig::FftPipeline*> (nullptr), 6.0, [] (int, int) { return 0.0f; });
    }
}

TEST (QSDW_RtaComponent, WithoutANodeTheBarsFallAtTheScalesReturnRateAndStopBelowEveryFloor)
{
    for (const auto& [block, rate] : std::vector<std::pair<std::vector<int>, float>> { { QSDW_RtaTestScale96, 32.0f },
                                                                                       { QSDW_RtaTestScale48, 16.0f },
                                                                                       { QSDW_RtaTestScale24, 8.0f } })
    {
        SCOPED_TRACE (rate);
        Rig rig ("RtaFall");
        QSDW_RtaTestView view (rig);
        rig.params().setNaParam (nullptr, 288, QSDW_RtaTestBlock (block));
        rig.params().setNaParam (nullptr, 420, rig.ownEntry());
        rig.run (&rig.own.spectrum, static_cast<Rig::FftPipeline*> (nullptr), 0.5, rig.pinkNoise());

        rig.params().setNaParam (nullptr, 420, Rig::noEntry());
        ASSERT_EQ (view.view.getSource(), QSDW_MeterSource::fallOnly);

        auto before = view.view.getBandData().bands;
        rig.frames.frame (16);
        auto after = view.view.getBandData().bands;

        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR (after[i], before[i] - rate * 0.016f, 1.0e-3f) << i;

        // Down to -180 dB and no further: the bars are gone on every scale.
        ASSERT_TRUE (rig.frames.framesUntil ([&] {
            const auto& bands = view.view.getBandData().bands;
            return std::all_of (bands.begin(), bands.end(), [] (float v) { return v <= -180.0f; });
        }, 16, 2000));

        before = view.view.getBandData().bands;
        rig.idleFrames (10);
        EXPECT_EQ (view.view.getBandData().bands, before);

        for (int i = 0; i < QSDW_RtaComponent::numBands; ++i)
            EXPECT_EQ (view.view.getBarTop (i), 424.0f) << i; // no bar left
    }
}

TEST (QSDW_RtaComponent, PeaksOverTheTopHoldTwoSecondsThenFallAndAClickReleasesThem)
{
    Rig rig ("RtaPeaks");
    QSDW_RtaTestView view (rig);
    rig.params().setNaParam (nullptr, 420, rig.ownEntry());

    // A tone above 0 dB fills its bar and lifts its marker 4 pixels over the bar area.
    const auto band = 18;
    rig.run (&rig.own.spectrum, static_cast<Rig::FftPipeline*> (nullptr), 0.5, Rig::sine (Analyser::bandCentreHz (band), 1.8));
    rig.idleFrames (20);
    ASSERT_GT (view.view.getSmoothedLevel (band), 0.0f);
    EXPECT_EQ (view.view.getBarTop (band), 8.0f);
    EXPECT_EQ (view.view.getPeakTop (band), 4.0f);

    // The source goes: the bar falls, and from the first frame under 0 dB the marker stays for
    // 2 s (frames of 16 ms), then falls by 1/32 of its distance to the bottom per 60 Hz frame.
    rig.params().setNaParam (nullptr, 420, Rig::noEntry());
    ASSERT_TRUE (rig.frames.framesUntil ([&] { return view.view.getSmoothedLevel (band) < 0.0f; }));
    int heldFrames = 1;

    while (view.view.getPeakTop (band) == 4.0f && heldFrames < 400)
    {
        rig.frames.frame (16);
        ++heldFrames;
    }

    EXPECT_EQ (heldFrames, 2000 / 16 + 1);
    EXPECT_GT (view.view.getBarTop (band), 100.0f);

    const auto before = view.view.getPeakTop (band);
    rig.frames.frame (16);
    EXPECT_NEAR (view.view.getPeakTop (band), before + (420.0f - before) * QSDW_FrameTicker::shareAfter (1.0f / 32.0f, 0.016), 0.01f);

    // A new high level, then a click once the bar is under 0 dB: every held marker falls at the
    // next frame.
    rig.params().setNaParam (nullptr, 420, rig.ownEntry());
    rig.run (&rig.own.spectrum, static_cast<Rig::FftPipeline*> (nullptr), 0.3, Rig::sine (Analyser::bandCentreHz (band), 1.8));
    rig.idleFrames (10);
    rig.params().setNaParam (nullptr, 420, Rig::noEntry());
    ASSERT_TRUE (rig.frames.framesUntil ([&] { return view.view.getSmoothedLevel (band) < 0.0f; }));
    EXPECT_EQ (view.view.getPeakTop (band), 4.0f);

    view.view.mouseDown (qs::test::makeMouseEvent (view.view, { 100.0f, 100.0f }));
    rig.frames.frame (16);
    EXPECT_GT (view.view.getPeakTop (band), 4.0f);
}

TEST (QSDW_RtaComponent, PaintsBarsBackgroundsPeaksAndGridAtScaleOneAndTwo)
{
    Rig rig ("RtaPaint");
    QSDW_RtaTestView view (rig);
    rig.params().setNaParam (nullptr, 292, true);
    rig.params().setNaParam (nullptr, 420, rig.ownEntry());
    const auto band = 12;

    // Long enough for the onset's spread and its markers to have fallen away from the other bands.
    rig.run (&rig.own.spectrum, static_cast<Rig::FftPipeline*> (nullptr), 6.0, Rig::sine (Analyser::bandCentreHz (band), 0.5));
    rig.idleFrames (20);

    const auto barTop = view.view.getBarTop (band);
    ASSERT_LT (barTop, 200.0f);
    const auto slot = 23.0f;
    const auto barX = 41.0f + slot * static_cast<float> (band) + 10.0f;
    const auto quietX = 41.0f + slot * 25.0f + 10.0f;
    const auto bandBackground = ScreenPalette::background.overlaidWith (ScreenPalette::teal.withAlpha (static_cast<juce::uint8> (0x40)));

    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);

        for (const auto standard : { false, true })
        {
            rig.params().setNaParam (nullptr, 291, standard);
            const auto image = qs::test::renderComponent (view.view, scale);
            ASSERT_EQ (image.getWidth(), juce::roundToInt (770 * scale));

            const auto at = [&] (float x, float y) { return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };

            // Near the bottom the standard bar is green, the flat one amber.
            const auto low = at (barX, 410.0f);
            EXPECT_TRUE (qs::test::coloursClose (low, standard ? juce::Colour (0xff0a7029) : ScreenPalette::amber, standard ? 40 : 2)) << low.toString();

            // The marker lies on the bar, 4 pixels high; above it the band's background.
            EXPECT_TRUE (qs::test::coloursClose (at (barX, barTop - 2.0f), ScreenPalette::light, 2));
            EXPECT_TRUE (qs::test::coloursClose (at (barX, barTop - 7.0f), bandBackground, 3));

            // A quiet band shows its dim background, its marker fallen to rest under the bar area.
            EXPECT_TRUE (qs::test::coloursClose (at (quietX, 300.0f), bandBackground, 3));
            EXPECT_TRUE (qs::test::coloursClose (at (quietX, 422.0f), ScreenPalette::light, 2));

            // Beside the bar area, the view's background.
            EXPECT_TRUE (qs::test::coloursClose (at (20.0f, 60.0f), ScreenPalette::background, 0));

            // A level line crosses the quiet band, lighter than its background.
            EXPECT_GT (at (quietX, 213.2f).getBrightness(), bandBackground.getBrightness() + 0.05f);
        }
    }

    // Without peaks, no marker.
    rig.params().setNaParam (nullptr, 292, false);
    const auto image = qs::test::renderComponent (view.view);
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (juce::roundToInt (quietX), 422), ScreenPalette::background, 0));
}

TEST (QSDW_RtaComponent, AFrameRepaintsOnlyWhatMovedAndShowsWhatAWholePaintShows)
{
    Rig rig ("RtaFramePaint");
    QSDW_RtaTestView view (rig);
    rig.params().setNaParam (nullptr, 420, rig.ownEntry());
    rig.run (&rig.own.spectrum, static_cast<Rig::FftPipeline*> (nullptr), 1.0, rig.pinkNoise());

    for (const auto scale : { 1.0f, 2.0f })
    {
        for (const auto standard : { true, false })
        {
            SCOPED_TRACE (juce::String (scale) + (standard ? " standard" : " flat"));
            rig.params().setNaParam (nullptr, 291, standard);
            const auto before = qs::test::renderComponent (view.view, scale);

            rig.run (&rig.own.spectrum, static_cast<Rig::FftPipeline*> (nullptr), 0.016, rig.pinkNoise());
            const auto& area = view.view.getLastFrameArea();
            ASSERT_FALSE (area.isEmpty());
            EXPECT_LT (area.getBounds().getY(), 420); // the spans lie on the bars

            // Far less than the bar strip, and the same picture as a whole paint.
            auto pixels = 0;

            for (const auto& r : area)
                pixels += r.getWidth() * r.getHeight();

            EXPECT_LT (pixels, 690 * 412 / 4);
            EXPECT_LE (qs::test::largestPixelDifference (qs::test::paintFrameOver (view.view, before, area, scale),
                                                          qs::test::renderComponent (view.view, scale)), 8);
        }
    }
}
