/*
 * Checks the correlation widgets from single bars and ruler ticks up to whole screens fed by the
 * engine. The widget tests call a chart or bar view directly with values and a frame length, then
 * compare geometry and pixels. The feed tests run known signals through the rig's own or node
 * pipeline, let idle frames pass so the smoothing settles, and compare the feed's record with what
 * the widgets show. A parameter per screen side picks the source, so changing it in the middle of
 * a test switches between own input, node and plain fading.
 */
#include "Dialwise/widgets/ScreenPalette.h"
#include "tests/Dialwise/widgets/CorrelationSlotSpread.h"
#include "tests/Dialwise/widgets/ShownCorrelationScreen.h"
#include "tests/Dialwise/widgets/FramePaintCheck.h"
#include "tests/Dialwise/widgets/WidgetTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace
{

using Rig = qs::test::WidgetRig;

// One frame at 60 Hz, in seconds. Over this time marker and bars cover half of the distance left
// to their target.
constexpr double QSDW_CorrelationTestFrame = 1.0 / 60.0;

/** Two channels of noise that are the same, opposite, unrelated or silent. */
struct QSDW_CorrelationTestSignal
{
    const char* name;
    float expected; // the correlation the engine should find
    // Takes the channel and then the sample index.
    std::function<float (int, int)> fn;
};

std::vector<QSDW_CorrelationTestSignal> QSDW_CorrelationTestSignals()
{
    constexpr auto length = static_cast<int> (Rig::sampleRate * 4);
    // Shared ownership keeps the noise alive in the returned functions after this one ends. The
    // two seeds differ, so the channels built from both buffers are unrelated.
    auto a = std::make_shared<std::vector<float>> (qs::test::signals::noise (length, 0.5, 77));
    auto b = std::make_shared<std::vector<float>> (qs::test::signals::noise (length, 0.5, 78));
    // The index wraps after four seconds of samples, so a run of any length stays inside the
    // buffer.
    const auto at = [] (const std::shared_ptr<std::vector<float>>& v, int i) { return (*v)[static_cast<size_t> (i % length)]; };

    return { { "identical", 1.0f, [a, at] (int, int i) { return at (a, i); } },
             { "inverted", -1.0f, [a, at] (int c, int i) { return c == 0 ? at (a, i) : -at (a, i); } },
             { "independent", 0.0f, [a, b, at] (int c, int i) { return c == 0 ? at (a, i) : at (b, i); } },
             { "silent", 0.0f, [] (int, int) { return 0.0f; } } };
}

template <int Variant>
void QSDW_CorrelationTestFollowsTheEngine()
{
    constexpr auto bands = QSDW_MbCorrComponent<Variant>::numBands;
    using Host = qs::test::ShownCorrelationScreen<Variant>;

    for (const auto& signal : QSDW_CorrelationTestSignals())
    {
        SCOPED_TRACE (signal.name);
        // A new rig for each signal, so no smoothed values carry over from the one before.
        Rig rig (std::string ("CorrFollows") + std::to_string (Variant));
        Host own (rig.context(), 0), fromNode (rig.context(), 1);
        // Each variant has a pair of source parameters, left before right: 422 and 423 for 30
        // bands, 424 and 425 for 10, 426 and 427 for 3.
        const auto entryLeft = 422 + 2 * Variant;
        rig.params().setNaParam (nullptr, entryLeft, rig.ownEntry());
        rig.template routeNode<Shm_Updater_CORR> (1, 10 + Variant, entryLeft + 1);
        ASSERT_EQ (own.feed.getSource(), QSDW_MeterSource::local);
        ASSERT_EQ (fromNode.feed.getSource(), QSDW_MeterSource::node);

        auto& ownPipeline = *rig.own.correlations()[Variant];
        auto& nodePipeline = *rig.node.correlations()[Variant];
        // Both pipelines get the same signal in one run, so the two screens can be held to the
        // same expectations.
        rig.run (&ownPipeline, &nodePipeline, 1.5, signal.fn);
        // Half of the distance is left after each 60 Hz frame, so after 30 of them the widgets
        // stand practically on the record.
        rig.idleFrames (30);

        for (auto* host : { &own, &fromNode })
        {
            SCOPED_TRACE (host == &own ? "own input" : "node");
            const auto& record = host->feed.getRecord();
            ASSERT_EQ (record.bands.size(), static_cast<size_t> (bands));

            // A node's record carries 29 bands: the 30-band view's last band stays where it was.
            const auto measured = host == &fromNode && bands == 30 ? 29 : bands;

            if (signal.expected != 0.0f)
            {
                EXPECT_NEAR (record.value, signal.expected, 0.05f);

                for (int i = 0; i < measured; ++i)
                    EXPECT_NEAR (record.bands[static_cast<size_t> (i)], signal.expected, 0.1f) << i;
            }
            else
            {
                EXPECT_NEAR (record.value, 0.0f, 0.15f);
                auto sum = 0.0f;

                for (int i = 0; i < measured; ++i)
                    sum += std::abs (record.bands[static_cast<size_t> (i)]);

                // Only the average is bounded, because a single band of unrelated noise can stray
                // well away from 0.
                EXPECT_LT (sum / static_cast<float> (measured), 0.3f);
            }

            // The chart and the bars stand on what the feed read.
            EXPECT_NEAR (host->chart.getMarkerPosition(), (record.value + 1.0f) / 2.0f, 0.01f);
            const auto area = host->bars.getBarArea();

            for (int i = 0; i < bands; ++i)
            {
                const auto value = record.bands[static_cast<size_t> (i)];
                const auto bar = host->bars.getBarBounds (i);
                // A positive bar ends at the value with its top edge, a negative one with its
                // bottom edge; the other edge stays on the centre line. In an area 332 high that
                // starts at y 8, a value of 0.5 lies at 8 + 0.5 * 166 = 91.
                EXPECT_NEAR (value >= 0.0f ? bar.getY() : bar.getBottom(), area.getY() + (1.0f - value) * area.getHeight() / 2.0f, 1.0f) << i;
                EXPECT_NEAR (value >= 0.0f ? bar.getBottom() : bar.getY(), area.getCentreY(), 1.0e-3f) << i;
            }
        }
    }
}

} // namespace

TEST (QSDW_SCorrelChart, TheRulerLaysOutTrackTicksMarkerAndCaptions)
{
    QSDW_SCorrelChart chart;
    chart.setBounds (115, 90, 560, 360);
    auto& ruler = chart.getRuler();
    EXPECT_EQ (ruler.getBounds(), juce::Rectangle<int> (12, 330, 535, 50));

    // The track is 499.5 long, so its middle is 267.5. The ticks are 3 wide and centred on start,
    // middle and end, which puts their left edges 1.5 before those points.
    EXPECT_FLOAT_EQ (ruler.getTrackStart(), 17.75f);
    EXPECT_FLOAT_EQ (ruler.getTrackEnd(), 517.25f);
    EXPECT_EQ (ruler.getTrack(), juce::Rectangle<float> (17.75f, 14.0f, 499.5f, 10.0f));
    EXPECT_EQ (ruler.getTick (0), juce::Rectangle<float> (16.25f, 4.0f, 3.0f, 20.0f));
    EXPECT_EQ (ruler.getTick (1), juce::Rectangle<float> (266.0f, 4.0f, 3.0f, 20.0f));
    EXPECT_EQ (ruler.getTick (2), juce::Rectangle<float> (515.75f, 4.0f, 3.0f, 20.0f));

    // Captions sit on whole pixels: their centres 17, 267 and 517 are the tick centres 17.75,
    // 267.5 and 517.25 rounded down.
    EXPECT_EQ (ruler.getLabel (0).getBounds(), juce::Rectangle<int> (2, 26, 30, 22));
    EXPECT_EQ (ruler.getLabel (1).getBounds(), juce::Rectangle<int> (239, 26, 56, 22));
    EXPECT_EQ (ruler.getLabel (2).getBounds(), juce::Rectangle<int> (502, 26, 30, 22));
    EXPECT_EQ (ruler.getLabel (1).getText(), "phase");

    // At construction the marker stands on the centre tick: correlation 0.
    EXPECT_EQ (chart.getMarkerPosition(), 0.5f);
    EXPECT_FLOAT_EQ (ruler.getMarkerApex().x, 267.5f);
    // The apex rests at half the height of the track, 14 + 10 / 2.
    EXPECT_FLOAT_EQ (ruler.getMarkerApex().y, 19.0f);
}

TEST (QSDW_SCorrelChart, TheMarkerMovesHalfwayPerFrameAndStopsAtTheEnds)
{
    QSDW_SCorrelChart chart;
    chart.setBounds (115, 90, 560, 360);

    // Forty halvings bring the marker from 0.5 to practically 0, which gives the steps below a
    // known start.
    for (int i = 0; i < 40; ++i)
        chart.setCorrelation (-1.0f, QSDW_CorrelationTestFrame);

    EXPECT_NEAR (chart.getMarkerPosition(), 0.0f, 1.0e-6f);
    EXPECT_NEAR (chart.getRuler().getMarkerApex().x, 17.75f, 1.0e-3f);

    for (const auto expected : { 0.5f, 0.75f, 0.875f })
    {
        chart.setCorrelation (1.0f, QSDW_CorrelationTestFrame);
        EXPECT_NEAR (chart.getMarkerPosition(), expected, 1.0e-5f);
    }

    // Two 120 Hz frames move as far as one 60 Hz frame.
    chart.setCorrelation (1.0f, QSDW_CorrelationTestFrame / 2.0);
    // Each half frame covers about 29 percent of the way, 1 - sqrt (0.5), so two of them halve the
    // 0.125 that was left: 1 - 0.0625 = 0.9375.
    chart.setCorrelation (1.0f, QSDW_CorrelationTestFrame / 2.0);
    EXPECT_NEAR (chart.getMarkerPosition(), 0.9375f, 1.0e-5f);

    // Values beyond the scale stop at its end; a NaN reads as no correlation.
    chart.setCorrelation (7.0f, QSDW_CorrelationTestFrame);
    // One frame is enough to reach the end exactly. A target cut to 1 beforehand would only give
    // 0.96875; moving halfway from 0.9375 towards (7 + 1) / 2 = 4 overshoots and is then stopped
    // at 1.
    EXPECT_EQ (chart.getMarkerPosition(), 1.0f);
    EXPECT_NEAR (chart.getRuler().getMarkerApex().x, 517.25f, 1.0e-3f);
    chart.setCorrelation (std::nanf (""), QSDW_CorrelationTestFrame);
    // A target of 0.5 seen from 1 gives 0.75 after one frame, so the NaN neither sticks in the
    // marker nor throws it to an end.
    EXPECT_NEAR (chart.getMarkerPosition(), 0.75f, 1.0e-5f);

    // A move repaints what the marker covered and covers, and nothing else needs it.
    auto& ruler = chart.getRuler();

    for (const auto scale : { 1.0f, 2.0f })
    {
        // Has to be taken before the marker moves, since it stands for what is on screen when the
        // partial repaint begins.
        const auto before = qs::test::renderComponent (ruler, scale);
        const auto from = ruler.getMarkerPosition();
        // In the first pass the marker goes from 0.75 halfway to 0.2, that is to 0.475, or about
        // 137 units along the track. Old and new place together must still stay below the 200
        // checked here.
        chart.setCorrelation (-0.6f, QSDW_CorrelationTestFrame);
        const auto area = ruler.getMarkerBounds (from).getUnion (ruler.getMarkerBounds (ruler.getMarkerPosition())).getSmallestIntegerContainer();
        EXPECT_LT (area.getWidth(), 200);
        EXPECT_LE (qs::test::largestPixelDifference (qs::test::paintFrameOver (ruler, before, area, scale), qs::test::renderComponent (ruler, scale)), 2);
    }
}

TEST (QSDW_MbCorrComponent, BandsOfEachVariantFillTheirSlotsFromTheCentreLine)
{
    Rig rig ("CorrBars");

    const auto check = [&] (auto& view, float slot)
    {
        using View = std::remove_reference_t<decltype (view)>;
        // The view arrives as a reference, so its type has to be stripped before the static band
        // count can be read.
        constexpr auto n = View::numBands;
        view.setBounds (15, 15, 770, 370);
        EXPECT_EQ (view.getBarArea(), juce::Rectangle<float> (40.0f, 8.0f, 690.0f, 332.0f));
        EXPECT_NEAR (view.getBarArea().getWidth() / static_cast<float> (n), slot, 1.0e-4f);

        struct Case
        {
            float value;
            juce::Rectangle<float> bar; // y and height
        };

        // +1 at the top, 0 on the centre line (y 174), -1 at the bottom; beyond ±1 a full half.
        for (const auto& c : std::vector<Case> { { 2.0f, { 0.0f, 8.0f, 0.0f, 166.0f } },    { 1.0f, { 0.0f, 8.0f, 0.0f, 166.0f } },
                                                 { 0.5f, { 0.0f, 91.0f, 0.0f, 83.0f } },    { 0.0f, { 0.0f, 174.0f, 0.0f, 0.0f } },
                                                 { -0.25f, { 0.0f, 174.0f, 0.0f, 41.5f } }, { -1.0f, { 0.0f, 174.0f, 0.0f, 166.0f } },
                                                 { -3.0f, { 0.0f, 174.0f, 0.0f, 166.0f } } })
        {
            // Enough frames for the bars to settle from the case before, even from one end of the
            // scale to the other.
            for (int i = 0; i < 40; ++i)
                view.updateBands (std::vector<float> (static_cast<size_t> (n), c.value), QSDW_CorrelationTestFrame);

            for (int band = 0; band < n; ++band)
            {
                const auto bar = view.getBarBounds (band);
                EXPECT_NEAR (bar.getY(), c.bar.getY(), 1.0e-3f) << c.value;
                EXPECT_NEAR (bar.getHeight(), c.bar.getHeight(), 1.0e-3f) << c.value;
                // A bar takes nine tenths of its slot and stands in the middle of it. With 10
                // bands the slot is 69 wide, the bar 62.1, and the first centre lies at 40 + 34.5
                // = 74.5.
                EXPECT_NEAR (bar.getWidth(), 0.9f * slot, 1.0e-3f);
                EXPECT_NEAR (bar.getCentreX(), 40.0f + slot * (static_cast<float> (band) + 0.5f), 1.0e-3f);
            }
        }

        // A step from 0 to 1 reaches half, three quarters, ... of the height, one frame at a time; a
        // band the vector lacks counts as 0.
        for (int i = 0; i < 40; ++i)
            view.updateBands (std::vector<float> (static_cast<size_t> (n), 0.0f), QSDW_CorrelationTestFrame);

        for (const auto share : { 0.5f, 0.75f, 0.875f })
        {
            // Only band 0 is given. The last band must stay at zero height and not keep or repeat
            // a neighbour's value.
            view.updateBands ({ 1.0f }, QSDW_CorrelationTestFrame);
            EXPECT_NEAR (view.getBarBounds (0).getHeight(), 166.0f * share, 1.0e-3f);
            EXPECT_EQ (view.getBarBounds (n - 1).getHeight(), 0.0f);
        }
    };

    QSDW_MbCorrComponent<0> thirty (rig.params(), 0);
    QSDW_MbCorrComponent<1> ten (rig.params(), 0);
    QSDW_MbCorrComponent<2> three (rig.params(), 1);
    // The slots are the 690 units of the bar area divided by 30, 10 and 3 bands.
    check (thirty, 23.0f);
    check (ten, 69.0f);
    check (three, 230.0f);
}

TEST (QSDW_MbCorrComponent, PaintsFlatOrStandardBarsAtScaleOneAndTwo)
{
    Rig rig ("CorrPaint");
    QSDW_MbCorrComponent<1> left (rig.params(), 0);
    QSDW_MbCorrComponent<1> right (rig.params(), 1);
    left.setBounds (0, 0, 770, 370);
    // Remembered so that the loop can show that the left screen's setting leaves the right one
    // alone, whatever its default is.
    const auto rightStandard = right.usesStandardColours();

    // Band 0 up to +1, band 1 down to -1, the others 0.
    std::vector<float> values (10, 0.0f);
    values[0] = 1.0f;
    values[1] = -1.0f;

    for (int i = 0; i < 40; ++i)
        left.updateBands (values, QSDW_CorrelationTestFrame);

    const auto bandBackground = ScreenPalette::background.overlaidWith (ScreenPalette::teal.withAlpha (static_cast<juce::uint8> (0x40)));

    for (const auto scale : { 1.0f, 2.0f })
    {
        for (const auto standard : { false, true })
        {
            SCOPED_TRACE (juce::String (scale) + (standard ? " standard" : " flat"));
            // The bars have settled already and no frame follows, so the new colours must come
            // from the setting alone.
            rig.params().setNaParam (nullptr, 316, standard);
            EXPECT_EQ (left.usesStandardColours(), standard);
            EXPECT_EQ (right.usesStandardColours(), rightStandard); // NA 329 is the right screen's

            const auto image = qs::test::renderComponent (left, scale);
            const auto at = [&] (float x, float y) { return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };

            // The upper bar near its top is red in standard colours, the lower one near its bottom
            // green; flat bars are amber throughout.
            EXPECT_TRUE (qs::test::coloursClose (at (74.5f, 12.0f), standard ? ScreenPalette::red : ScreenPalette::amber, standard ? 30 : 2));
            EXPECT_TRUE (qs::test::coloursClose (at (143.5f, 336.0f), standard ? juce::Colour (0xff0a7029) : ScreenPalette::amber, standard ? 30 : 2));

            // Above band 1's bar, and in a band at 0, the dim band background.
            EXPECT_TRUE (qs::test::coloursClose (at (143.5f, 100.0f), bandBackground, 3));
            EXPECT_TRUE (qs::test::coloursClose (at (350.0f, 120.0f), bandBackground, 3));
            // This point lies left of the bar area, which starts at x 40, so it shows the plain
            // background.
            EXPECT_TRUE (qs::test::coloursClose (at (20.0f, 60.0f), ScreenPalette::background, 0));
        }
    }
}

TEST (QSDW_CorrelationFeed, ThirtyBandWidgetsFollowTheEngineForSameOppositeUnrelatedAndSilentChannels)
{
    QSDW_CorrelationTestFollowsTheEngine<0>();
}

TEST (QSDW_CorrelationFeed, TenBandWidgetsFollowTheEngineForSameOppositeUnrelatedAndSilentChannels)
{
    QSDW_CorrelationTestFollowsTheEngine<1>();
}

TEST (QSDW_CorrelationFeed, ThreeBandWidgetsFollowTheEngineForSameOppositeUnrelatedAndSilentChannels)
{
    QSDW_CorrelationTestFollowsTheEngine<2>();
}

TEST (QSDW_CorrelationFeed, WithoutANodeTheLastValuesFadeToZeroWithTheFeedsOwnDecay)
{
    Rig rig ("CorrFade");
    qs::test::ShownCorrelationScreen<1> host (rig.context(), 0);
    // Parameter 424 is the left screen's source for the 10-band view, the one this host shows.
    auto& updater = rig.routeNode<Shm_Updater_CORR> (0, 11, 424);
    rig.run (static_cast<Rig::CorrelationPipeline*> (nullptr), &rig.node.correlation10, 1.0, QSDW_CorrelationTestSignals()[0].fn);
    rig.idleFrames (30);
    ASSERT_GT (host.feed.getRecord().value, 0.9f);

    // The source goes.
    rig.params().setNaParam (nullptr, 424, Rig::noEntry());
    // The feed changes its source as soon as the parameter is written, before another frame runs.
    ASSERT_EQ (host.feed.getSource(), QSDW_MeterSource::fallOnly);
    const auto counterBefore = updater.getKindResponse().getDecayCounter();

    // A copy, because the record is read through a reference and changes with each frame.
    auto previous = host.feed.getRecord();

    for (int n = 1; n <= 3; ++n)
    {
        rig.frames.frame (16);
        const auto& record = host.feed.getRecord();
        // The factor shrinks as well as the value: 0.999, 0.998, 0.997. After three frames about
        // 0.994 of the start is left.
        const auto factor = 1.0f - static_cast<float> (n) / 1000.0f;
        EXPECT_FLOAT_EQ (record.value, previous.value * factor);

        for (size_t b = 0; b < record.bands.size(); ++b)
            EXPECT_FLOAT_EQ (record.bands[b], previous.bands[b] * factor);

        previous = record;
    }

    // By the same rule the factor itself is 0 at the 1000th frame, so exact zero has to come
    // within 1100 frames.
    ASSERT_TRUE (rig.frames.framesUntil ([&] { return host.feed.getRecord().value == 0.0f; }, 16, 1100));

    // The updater's response belongs to its reader thread: the widgets' frames never moved it.
    EXPECT_EQ (updater.getKindResponse().getDecayCounter(), counterBefore);
    const auto& bands = host.feed.getRecord().bands;
    EXPECT_TRUE (std::all_of (bands.begin(), bands.end(), [] (float v) { return v == 0.0f; }));

    // The widgets follow to the centre.
    rig.idleFrames (40);
    EXPECT_NEAR (host.chart.getMarkerPosition(), 0.5f, 1.0e-4f);

    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR (host.bars.getBarBounds (i).getHeight(), 0.0f, 0.01f);

    // A node assigned again, then taken away again: the decay starts over from the new values.
    rig.params().setNaParam (nullptr, 424, rig.nodeEntry());
    // Inverted channels this time, so the second fade starts from negative values and has to rise
    // towards zero.
    rig.run (static_cast<Rig::CorrelationPipeline*> (nullptr), &rig.node.correlation10, 1.0, QSDW_CorrelationTestSignals()[1].fn);
    rig.idleFrames (30);
    ASSERT_LT (host.feed.getRecord().value, -0.9f);
    rig.params().setNaParam (nullptr, 424, Rig::noEntry());
    previous = host.feed.getRecord();
    rig.frames.frame (16);
    // 0.999 is the factor of a first frame. A count carried over from the earlier fade would give
    // a much smaller one.
    EXPECT_FLOAT_EQ (host.feed.getRecord().value, previous.value * 0.999f);
}

TEST (QSDW_MbCorrComponent, AFrameRepaintsOnlyTheSpansBarsMovedOverAndShowsWhatAWholePaintShows)
{
    Rig rig ("CorrFramePaint");
    QSDW_MbCorrComponent<0> bars (rig.params(), 0);
    bars.setBounds (0, 0, 770, 370);
    std::vector<float> values (30);

    const auto step = [&] (float phase)
    {
        // Neighbouring bands are 0.4 radians apart, so bars of both signs and many heights are on
        // screen at once.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = std::sin (phase + 0.4f * static_cast<float> (i));

        bars.updateBands (values, QSDW_CorrelationTestFrame);
    };

    for (int i = 0; i < 10; ++i)
        step (0.1f * static_cast<float> (i));

    for (const auto scale : { 1.0f, 2.0f })
    {
        for (const auto standard : { true, false })
        {
            SCOPED_TRACE (juce::String (scale) + (standard ? " standard" : " flat"));
            // Set before the first image is taken, so that the comparison covers only the bars'
            // movement and not the change of colours.
            rig.params().setNaParam (nullptr, 316, standard);
            const auto before = qs::test::renderComponent (bars, scale);
            // The four passes use the phases 1.3, 1.6, 2.3 and 2.6, so no pass repeats the values
            // of the one before and the bars have somewhere to go.
            step (scale + (standard ? 0.3f : 0.6f));

            const auto& area = bars.getLastFrameArea();
            // One rectangle for each band: the moved spans are kept apart and not merged into one
            // area over the whole view.
            ASSERT_EQ (area.getNumRectangles(), 30);
            EXPECT_LE (qs::test::largestPixelDifference (qs::test::paintFrameOver (bars, before, area, scale),
                                                          qs::test::renderComponent (bars, scale)), 8);
        }
    }
}

TEST (QSDW_CorrelationFeed, TheThirtyBandViewShowsTheBandNodesDoNotCarryAsNoReadingOnEitherSide)
{
    // Identical channels: every band a node carries reads +1. The left screen showed the own input
    // (all 30 bands at +1) before the node came; the right one shows the node from the start.
    Rig rig ("CorrLastBand");
    qs::test::ShownCorrelationScreen<0> left (rig.context(), 0), right (rig.context(), 1);
    const auto identical = QSDW_CorrelationTestSignals()[0].fn;
    rig.params().setNaParam (nullptr, 422, rig.ownEntry());
    rig.run (&rig.own.correlation30, static_cast<Rig::CorrelationPipeline*> (nullptr), 1.0, identical);
    rig.idleFrames (30);
    // Band 29 has to hold a real reading first; otherwise finding it at 0 later would not show
    // that the old one was dropped.
    ASSERT_NEAR (left.feed.getRecord().bands[29], 1.0f, 0.1f);

    // A band measured at 0 looks as an even band background below the centre line.
    QSDW_MbCorrComponent<0> measuredZero (rig.params(), 0);
    measuredZero.setBounds (left.bars.getBounds());
    measuredZero.updateBands (std::vector<float> (30, 0.0f), QSDW_CorrelationTestFrame);
    const auto zeroImage = qs::test::renderComponent (measuredZero);
    // Sets the baseline: an even slot stays under 0.02, a hatched one is expected above 0.15.
    ASSERT_LT (qs::test::correlationSlotSpread (zeroImage, measuredZero.getBarArea(), 29), 0.02f);

    // Parameter 422 pointed to the own input until now, so this takes the left screen from 30
    // measured bands to a node's 29.
    rig.routeNode<Shm_Updater_CORR> (0, 10, 422);
    rig.routeNode<Shm_Updater_CORR> (1, 10, 423);
    rig.run (static_cast<Rig::CorrelationPipeline*> (nullptr), &rig.node.correlation30, 1.5, identical);
    rig.idleFrames (30);

    for (auto* host : { &left, &right })
    {
        SCOPED_TRACE (host == &left ? "left" : "right");
        ASSERT_EQ (host->feed.getSource(), QSDW_MeterSource::node);
        const auto& bands = host->feed.getRecord().bands;
        EXPECT_NEAR (bands[28], 1.0f, 0.1f);
        // Exactly 0, not a faded remainder: the left screen's earlier +1 must be gone as well.
        EXPECT_EQ (bands[29], 0.0f);
        // A full bar is 166 high, so 5 units allow for a correlation about 0.03 short of 1.
        EXPECT_NEAR (host->bars.getBarBounds (28).getHeight(), host->bars.getBarArea().getHeight() / 2.0f, 5.0f);
        EXPECT_NEAR (host->bars.getBarBounds (29).getHeight(), 0.0f, 0.01f);

        // No bar, and a hatched slot: apart from a measured 0 and from the band beside it, whose
        // bar stands above the centre line over an even band background.
        const auto image = qs::test::renderComponent (host->bars);
        const auto area = host->bars.getBarArea();
        EXPECT_GT (qs::test::correlationSlotSpread (image, area, 29), 0.15f);
        EXPECT_LT (qs::test::correlationSlotSpread (image, area, 28), 0.02f);
    }

    // The node goes away: the bars fade, and the band without a reading stays without one. The own
    // input measures all 30 bands again.
    rig.params().setNaParam (nullptr, 423, Rig::noEntry());
    rig.idleFrames (30);
    // While the values fade the slot must still be hatched; an even one would claim a measured 0.
    EXPECT_GT (qs::test::correlationSlotSpread (qs::test::renderComponent (right.bars), right.bars.getBarArea(), 29), 0.15f);

    rig.params().setNaParam (nullptr, 422, rig.ownEntry());
    rig.run (&rig.own.correlation30, static_cast<Rig::CorrelationPipeline*> (nullptr), 1.0, identical);
    rig.idleFrames (30);
    // The last band is back at +1 with a full bar, and its slot loses the hatching again.
    EXPECT_NEAR (left.bars.getBarBounds (29).getHeight(), left.bars.getBarArea().getHeight() / 2.0f, 5.0f);
    EXPECT_LT (qs::test::correlationSlotSpread (qs::test::renderComponent (left.bars), left.bars.getBarArea(), 29), 0.02f);
}
