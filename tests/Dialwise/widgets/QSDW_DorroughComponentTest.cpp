/*
 * Checks the forty-LED meter at two levels: the pure mapping from dB to LED counts, zones and
 * numbers, and the widget fed with generated audio. Each widget test sets numbered parameters on a
 * rig, runs a signal through the rig's own pipeline or its node pipeline, steps the frame clock,
 * and then reads the lit LEDs as bit masks or the rendered pixels. Parameter 359 chooses the scale
 * type and 436 the source entry, so both shape what a view shows. Audio alone does not move the
 * display: a run has to be followed by frames before the LEDs are read. Expected counts come from
 * the same scale functions that the first two tests pin to fixed numbers.
 */
#include "Dialwise/widgets/QSDW_DorroughComponent.h"
#include "tests/Dialwise/widgets/FramePaintCheck.h"
#include "tests/Dialwise/widgets/WidgetTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace
{

using Rig = qs::test::WidgetRig;
using Scale = QSDW_DorroughScale;
using Record = QSDW_DorroughComponent::Record;

// Goes to routeNode together with parameter 436 when a test feeds the meter from the node
// pipeline.
constexpr int QSDW_DorroughTestScreenType = 15;
// Bits 0 to 39 set, one for each LED. The 1 has to be 64 bits wide before the shift, because
// shifting a 32-bit integer by 40 is undefined.
constexpr std::uint64_t QSDW_DorroughTestAllLeds = (std::uint64_t { 1 } << 40) - 1;

/** A widget of the Dorrough screen's size, showing. */
struct QSDW_DorroughTestView
{
    // The view takes its context from the rig, so a test declares the rig first and the rig is
    // then destroyed last. The layout and pixel checks count on the default size of 766 by 296.
    QSDW_DorroughTestView (Rig& rig, int side, int width = 766, int height = 296) : meter (rig.context(), side)
    {
        meter.setBounds (17, 92, width, height);
        meter.setVisible (true);
    }

    // Counts set bits without looking at their positions, so a bar with a gap would pass as a
    // shorter one. Only a comparison with the full mask also proves which LEDs are lit.
    int count (int indicator, int row) const { return std::popcount (meter.getLitLeds (indicator, row)); }

    /** The LED an indicator dot lights, or -1. */
    int dot (int indicator, int row) const
    {
        // The lowest set bit is the LED index, so a mask of 1 << 39 gives 39. An empty mask is
        // caught first, as countr_zero would return 64 for it.
        const auto leds = meter.getLitLeds (indicator, row);
        return leds == 0 ? -1 : std::countr_zero (leds);
    }

    QSDW_DorroughComponent meter;
};

/** A square wave of this amplitude on each channel: its RMS and peak are both 20 log10 (amplitude). */
std::function<float (int, int)> QSDW_DorroughTestSquares (float left, float right)
{
    // The sign flips every 24 samples, giving a period of 48. Channel 0 takes the left amplitude
    // and any other channel the right one. An amplitude of 0.5 gives 20 log10 (0.5) = -6.02 dB for
    // RMS and peak alike.
    return [left, right] (int c, int i) { return ((i / 24) % 2 == 0 ? 1.0f : -1.0f) * (c == 0 ? left : right); };
}

/** What a plain reader of the pipeline sees: its newest values with the reference shift. */
Record QSDW_DorroughTestNewest (Rig::DorrPipeline& pipeline)
{
    // The raw record passes through the engine's own response into this copy, so the expected
    // values carry the engine's reference shift and can be compared directly with what a meter
    // shows.
    Record out;
    pipeline.engine().readNewest ([&] (const Record& record, double) { pipeline.engine().getDorrResponse().getOutput (record, out); });
    return out;
}

} // namespace

TEST (QSDW_DorroughScale, LevelsMapToLedCountsOnEachScale)
{
    struct Case
    {
        int type;
        float db;
        int count;
    };

    // Levels outside a scale stop at 0 or 40. For 40A the lower half spreads 19 dB over 20 counts,
    // so -15.5 dB is 9.5 / 19 * 20 = 10. On 280-E, -45 dB is 12 / 24 * 9 = 4.5, which rounds up to
    // 5.
    const std::vector<Case> cases {
        // 40A: -25 .. -6 .. 14 dB.
        { 0, -25.0f, 0 }, { 0, -40.0f, 0 }, { 0, -15.5f, 10 }, { 0, -6.0f, 20 }, { 0, 4.0f, 30 }, { 0, 13.9f, 40 }, { 0, 14.0f, 40 }, { 0, 30.0f, 40 },
        // 40B, 40C and 280-D: the middle always on count 20.
        { 1, -36.0f, 0 }, { 1, -17.0f, 20 }, { 1, 3.0f, 40 }, { 2, -1.0f, 20 }, { 2, 20.0f, 40 }, { 3, -39.0f, 0 }, { 3, -20.0f, 20 }, { 3, -10.0f, 30 }, { 3, 0.0f, 40 },
        // 280-E: 24 dB over the first nine LEDs, 4 dB over two, then 1 dB per LED.
        { 4, -57.0f, 0 }, { 4, -45.0f, 5 }, { 4, -33.0f, 9 }, { 4, -31.0f, 10 }, { 4, -29.0f, 11 }, { 4, -20.0f, 20 }, { 4, -1.0f, 39 }, { 4, 0.0f, 40 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Scale::countOf (c.type, c.db), c.count) << c.type << " " << c.db;

    // NaN compares false with every limit, so a plain range check can let it through. It has to
    // give a dark bar, not an arbitrary count.
    EXPECT_EQ (Scale::countOf (0, std::nanf ("")), 0);
}

TEST (QSDW_DorroughScale, ZonesSplitTheLedsAndTheBar)
{
    // The numbers are the LED indices at which each stretch ends, exclusive: LED 11 is still in
    // the first stretch and LED 12 opens the second. The five stretches have zones 0, 1, 2, 1, 2,
    // so zones 1 and 2 each come back higher up.
    const auto& a = Scale::typeTable (0); // 12, 24, 27, 37, 40
    const std::vector<std::pair<int, int>> zones { { 0, 0 }, { 11, 0 }, { 12, 1 }, { 23, 1 }, { 24, 2 }, { 26, 2 }, { 27, 1 }, { 36, 1 }, { 37, 2 }, { 39, 2 } };

    for (const auto& [led, zone] : zones)
        EXPECT_EQ (Scale::zoneOfLed (a, led), zone) << led;

    struct Case
    {
        int type, count;
        std::array<int, 3> perZone;
    };

    // The bar's LEDs are added up per zone, also where a zone has two stretches. For type 0 a
    // count of 26 gives 12 + 12 + 2, and a full bar has 12 + 10 = 22 in zone 1 and 3 + 3 = 6 in
    // zone 2.
    for (const auto& c : std::vector<Case> { { 0, 20, { 12, 8, 0 } }, { 0, 40, { 12, 22, 6 } }, { 0, 26, { 12, 12, 2 } }, { 0, 0, { 0, 0, 0 } },
                                             { 1, 40, { 25, 11, 4 } }, { 2, 40, { 10, 20, 10 } }, { 3, 40, { 8, 20, 12 } }, { 4, 40, { 20, 18, 2 } } })
        EXPECT_EQ (Scale::barLedsPerZone (Scale::typeTable (c.type), c.count), c.perZone) << c.type << " " << c.count;

    // The numbers along the LEDs, bottom to top.
    const std::vector<std::tuple<int, size_t, int, int>> numbers { { 0, 26, -25, 14 }, { 1, 23, -36, 3 }, { 2, 26, -20, 20 }, { 3, 21, -39, 0 }, { 4, 21, -57, 0 } };

    for (const auto& [type, size, first, last] : numbers)
    {
        const auto& list = Scale::numbers (type);
        // A wrong size ends the test here, so front and back are never called on an empty list.
        ASSERT_EQ (list.size(), size) << type;
        EXPECT_EQ (list.front().position, 0);
        EXPECT_EQ (list.front().value, first);
        EXPECT_EQ (list.back().position, 39);
        EXPECT_EQ (list.back().value, last);

        // Both orders are strict: two numbers may not share an LED, and no value may appear twice.
        for (size_t i = 1; i < list.size(); ++i)
        {
            EXPECT_GT (list[i].position, list[i - 1].position);
            EXPECT_GT (list[i].value, list[i - 1].value);
        }
    }
}

TEST (QSDW_DorroughComponent, ArcTypesDrawOneArcOfFortyLedsAndRowTypesTwoRows)
{
    Rig rig ("DorrLayout");
    QSDW_DorroughTestView view (rig, 0);

    for (int type = 0; type < Scale::numTypes; ++type)
    {
        SCOPED_TRACE (type);
        rig.params().setNaParam (nullptr, 359, type);
        // No frame has run since the parameter was set, so the change has to reach the meter
        // directly.
        ASSERT_EQ (view.meter.getScaleType(), type);

        if (Scale::isTwoRowType (type))
        {
            // LED 39 starts at 74 + 15.5 * 39 = 678.5 and ends at 690, inside the width of 766.
            ASSERT_TRUE (view.meter.hasTwoRows());

            for (int row = 0; row < 2; ++row)
                for (int k = 0; k < 40; ++k)
                    EXPECT_EQ (view.meter.getLedBounds (row, k), juce::Rectangle<float> (74.0f + 15.5f * static_cast<float> (k), row == 0 ? 94.0f : 156.4f, 11.5f, 26.0f));
        }
        else
        {
            ASSERT_FALSE (view.meter.hasTwoRows());

            // The LEDs turn about a pivot 1210 pixels below the top, a fixed step apart.
            const juce::Point<float> pivot (766.0f / 2.0f + 4.0f, 1210.0f);
            // The middle of the arc lies between LEDs 19 and 20, hence 19.5. LED 0 stands at
            // -0.27646 rad and LED 39 at +0.27646 rad from straight up, all of them at a radius of
            // 1210 - 123 = 1087 pixels.
            const auto step = 0.27646017f / 19.5f;

            for (int k = 0; k < 40; ++k)
            {
                const auto centre = view.meter.getLedBounds (0, k).getCentre();
                EXPECT_NEAR (centre.getDistanceFrom (pivot), 1210.0f - 123.0f, 0.05f) << k;
                EXPECT_NEAR (pivot.getAngleToPoint (centre), (static_cast<float> (k) - 19.5f) * step, 1.0e-4f) << k;
                EXPECT_TRUE (view.meter.getLedBounds (1, k).isEmpty());
            }
        }

        EXPECT_TRUE (view.meter.getLedArea().contains (view.meter.getLedBounds (0, 0).getSmallestIntegerContainer()));
        // The last LED is taken from the lower row where there is one. On an arc row 1 has empty
        // bounds, so row 0 is asked instead.
        EXPECT_TRUE (view.meter.getLedArea().contains (view.meter.getLedBounds (Scale::isTwoRowType (type) ? 1 : 0, 39).getSmallestIntegerContainer()));
    }

    // A type outside 0..4 keeps the scale shown.
    rig.params().setNaParam (nullptr, 359, 7);
    // 4 is the type the loop above set last.
    EXPECT_EQ (view.meter.getScaleType(), 4);
    rig.params().setNaParam (nullptr, 359, -1);
    EXPECT_EQ (view.meter.getScaleType(), 4);
}

TEST (QSDW_DorroughComponent, AFullScaleSignalLightsTheTopAfterConstructionATypeChangeAndASourceChange)
{
    Rig rig ("DorrFullScale");
    rig.params().setNaParam (nullptr, 359, 3);
    rig.params().setNaParam (nullptr, 436, rig.ownEntry());

    // A full-scale square wave: RMS and peak both 0 dBFS, the top of the "280" scales.
    rig.run (&rig.own.dorrough, static_cast<Rig::DorrPipeline*> (nullptr), 1.0, QSDW_DorroughTestSquares (1.0f, 1.0f));
    // Makes sure the signal has settled at the top of the scale, so that a dark LED further down
    // points to the meter and not to the input.
    ASSERT_NEAR (QSDW_DorroughTestNewest (rig.own.dorrough).rms[0], 0.0f, 0.01f);

    // A meter made now lights every LED of both rows at its first frame.
    QSDW_DorroughTestView view (rig, 0);
    // A single frame is enough only if a new meter takes over the newest values at once and does
    // not climb from the bottom.
    rig.idleFrames (1);

    // Reads the meter's state, not its picture: the bar must equal the full mask, and the peak and
    // held-peak dots must both stand on LED 39.
    const auto allLit = [&] {
        for (int row = 0; row < 2; ++row)
        {
            if (view.meter.getLitLeds (0, row) != QSDW_DorroughTestAllLeds)
                return false;

            for (int indicator = 1; indicator < 3; ++indicator)
                if (view.dot (indicator, row) != 39)
                    return false;
        }

        return true;
    };

    EXPECT_TRUE (allLit());

    // Looks at the picture itself, at the centres of the highest and lowest LED of a row. It
    // catches a face or row that was not drawn again although the masks are already right.
    const auto topLit = [&] (int row) {
        const auto image = qs::test::renderComponent (view.meter);
        
        const auto top = view.meter.getLedBounds (row, 39).getCentre();
        const auto bottom = view.meter.getLedBounds (row, 0).getCentre();
        return image.getPixelAt (juce::roundToInt (top.x), juce::roundToInt (top.y)).getBrightness() > 0.6f
            && image.getPixelAt (juce::roundToInt (bottom.x), juce::roundToInt (bottom.y)).getBrightness() > 0.6f;
    };

    EXPECT_TRUE (topLit (0));
    EXPECT_TRUE (topLit (1));

    // The other two-row type: lit again at once, without waiting for a frame.
    rig.params().setNaParam (nullptr, 359, 4);
    EXPECT_TRUE (allLit());
    EXPECT_TRUE (topLit (1));

    // Another channel mode of the same source: the lower row is drawn again at the next frame.
    rig.params().setNaParam (nullptr, 436, rig.ownEntry (juce::NodeEntry::leftChannel));
    rig.idleFrames (1);
    EXPECT_TRUE (allLit());
    EXPECT_TRUE (topLit (1));

    // On an arc the top is 14 dB for "40A": the engine's reference shift lifts the signal there.
    rig.own.dorrough.engine().setReferenceShift (20.0f);
    rig.params().setNaParam (nullptr, 359, 0);
    rig.run (&rig.own.dorrough, static_cast<Rig::DorrPipeline*> (nullptr), 0.2, QSDW_DorroughTestSquares (1.0f, 1.0f));
    rig.idleFrames (5);
    EXPECT_EQ (view.meter.getLitLeds (0, 0), QSDW_DorroughTestAllLeds);
    EXPECT_EQ (view.dot (1, 0), 39);
    EXPECT_TRUE (topLit (0));
}

TEST (QSDW_DorroughComponent, ChannelModesPickTheChannelsOfEachLayout)
{
    struct Case
    {
        int type, mode;
        int upper, lower; // channel shown (2: the louder of both), -1 no row
    };

    // An arc has one row, so stereo shows the louder channel and the left and right modes choose
    // one. With two rows, mono puts channel 0 in both, while stereo and the right-channel mode
    // show channel 0 above channel 1.
    const std::vector<Case> cases {
        { 0, juce::NodeEntry::mono, 0, -1 },         { 0, juce::NodeEntry::stereo, 2, -1 },     { 0, juce::NodeEntry::leftChannel, 0, -1 },
        { 0, juce::NodeEntry::rightChannel, 1, -1 }, { 3, juce::NodeEntry::mono, 0, 0 },        { 3, juce::NodeEntry::stereo, 0, 1 },
        { 4, juce::NodeEntry::rightChannel, 0, 1 },  { 2, juce::NodeEntry::stereo, 2, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.mode));
        Rig rig ("DorrChannels");
        rig.params().setNaParam (nullptr, 359, c.type);
        rig.params().setNaParam (nullptr, 436, rig.ownEntry (c.mode));
        QSDW_DorroughTestView view (rig, 0);

        // The left channel has the higher RMS, the right the higher peak.
        rig.run (&rig.own.dorrough, static_cast<Rig::DorrPipeline*> (nullptr), 0.6,
                 [] (int ch, int i) { return ch == 0 ? QSDW_DorroughTestSquares (0.4f, 0.0f) (0, i)
                                                     : static_cast<float> (0.5 * std::sin (qs::test::signals::twoPi * 997.0 * i / Rig::sampleRate)); });
        rig.idleFrames (20);

        const auto values = QSDW_DorroughTestNewest (rig.own.dorrough);
        ASSERT_GT (values.rms[0], values.rms[1]);
        ASSERT_LT (values.peak[0], values.peak[1]);

        const auto expect = [&] (int channel, int row)
        {
            // The maximum is taken separately for each kind of value, so on an arc the bar can
            // come from the left channel and the dots from the right.
            const auto pick = [&] (const Record::Values& v) { return channel == 2 ? std::max (v[0], v[1]) : v[static_cast<size_t> (channel)]; };
            EXPECT_EQ (view.count (0, row), Scale::countOf (c.type, pick (values.rms))) << row;
            // A count is one more than the index of its top LED. A count of 0 becomes -1, which is
            // also what dot returns for a dark row.
            EXPECT_EQ (view.dot (1, row), Scale::countOf (c.type, pick (values.peak)) - 1) << row;
            EXPECT_EQ (view.dot (2, row), Scale::countOf (c.type, pick (values.heldPeak)) - 1) << row;
        };

        expect (c.upper, 0);

        if (c.lower >= 0)
            expect (c.lower, 1);
        else
            EXPECT_EQ (view.meter.getLitLeds (0, 1), 0u);
    }
}

TEST (QSDW_DorroughComponent, ANodesDisplayShiftsHoldsAndReleasesWithTheSettings)
{
    Rig rig ("DorrSettings");
    rig.params().setNaParam (nullptr, 359, 3); // 280-D: -39 .. 0 dB
    QSDW_DorroughTestView view (rig, 0);
    auto& updater = rig.routeNode<Shm_Updater_DORR> (0, QSDW_DorroughTestScreenType, 436);
    // Without this, a meter still reading the rig's own pipeline would make the checks below fail
    // for an unrelated reason.
    ASSERT_EQ (view.meter.getSource(), QSDW_MeterSource::node);

    const auto loud = QSDW_DorroughTestSquares (0.5f, 0.5f);    // -6 dBFS
    const auto quiet = QSDW_DorroughTestSquares (0.05f, 0.05f); // -26 dBFS
    const auto countFor = [] (float db) { return Scale::countOf (3, db); };

    // The reference level shifts every value shown.
    for (const auto shift : { 0, 10, -10 })
    {
        rig.params().setNaParam (nullptr, 506, shift);
        rig.run (static_cast<Rig::DorrPipeline*> (nullptr), &rig.node.dorrough, 0.5, loud);
        rig.idleFrames (20);
        EXPECT_NEAR (view.meter.getShownValue (0, 0), -6.02f + static_cast<float> (shift), 0.1f) << shift;
        EXPECT_EQ (view.count (0, 0), countFor (-6.02f + static_cast<float> (shift))) << shift;
    }

    // The hold checks below compare with the unshifted LED of the loud level, so the last shift of
    // -10 has to go first.
    rig.params().setNaParam (nullptr, 506, 0);

    // Hold times: 0 s lets the held peak go down with the level; 3 s keeps it up, then lets it fall.
    const auto heldAfter = [&] (int mode, double quietSeconds)
    {
        rig.params().setNaParam (nullptr, 505, mode);
        rig.run (static_cast<Rig::DorrPipeline*> (nullptr), &rig.node.dorrough, 0.5, loud);
        rig.run (static_cast<Rig::DorrPipeline*> (nullptr), &rig.node.dorrough, quietSeconds, quiet);
        rig.idleFrames (5);
        return view.dot (2, 0);
    };

    // At -6.02 dB the count is 34, so this is LED 33. A released peak has to be below LED 28, well
    // on its way to the quiet level's LED 13.
    const auto loudLed = countFor (-6.02f) - 1;
    EXPECT_LT (heldAfter (0, 1.5), loudLed - 5);
    // 1.5 s of quiet lies within the 3 s hold. 4.5 s leaves another 1.5 s in which the peak can
    // fall.
    EXPECT_EQ (heldAfter (1, 1.5), loudLed);
    EXPECT_LT (heldAfter (1, 4.5), loudLed - 5);

    // Infinite hold until a reset; every press of RESET flips NA 507 and releases the held peaks.
    EXPECT_EQ (heldAfter (2, 4.5), loudLed);

    // Two presses flip the parameter once in each direction, since either change has to count as a
    // reset. After each, heldAfter checks that a new peak is held again.
    for (int press = 0; press < 2; ++press)
    {
        SCOPED_TRACE (press);
        rig.params().setNaParam (nullptr, 507, ! static_cast<bool> (rig.params().getNaValue (507)));
        rig.run (static_cast<Rig::DorrPipeline*> (nullptr), &rig.node.dorrough, 1.5, quiet);
        rig.idleFrames (5);
        EXPECT_LT (view.dot (2, 0), loudLed - 5);
        EXPECT_EQ (heldAfter (2, 1.0), loudLed);
    }

    EXPECT_EQ (updater.getKindResponse().getHoldMode(), 2);
}

TEST (QSDW_DorroughComponent, WithNoNodeTheDisplayFallsWithItsOwnBallisticsAndTheHeldPeakAtOnce)
{
    for (const auto shift : { 0, -10 })
    {
        SCOPED_TRACE (shift);
        Rig rig ("DorrFall");
        rig.params().setNaParam (nullptr, 359, 3); // 280-D: -39 .. 0 dB
        rig.params().setNaParam (nullptr, 505, 2); // hold until reset
        rig.params().setNaParam (nullptr, 506, shift);
        QSDW_DorroughTestView view (rig, 0);
        rig.routeNode<Shm_Updater_DORR> (0, QSDW_DorroughTestScreenType, 436);
        rig.run (static_cast<Rig::DorrPipeline*> (nullptr), &rig.node.dorrough, 0.5, QSDW_DorroughTestSquares (1.0f, 1.0f));
        rig.idleFrames (20);

        const auto top = view.count (0, 0);
        // At 0 dB the bar has 40 LEDs without a shift, and 30 with a shift of -10.
        ASSERT_GE (top, 30);
        ASSERT_EQ (view.dot (2, 0), view.dot (1, 0));

        rig.params().setNaParam (nullptr, 436, Rig::noEntry());
        ASSERT_EQ (view.meter.getSource(), QSDW_MeterSource::fallOnly);

        // The bar goes down step by step, never up, over several frames; the held peak falls from the
        // first frame on, though the hold would last until a reset.
        std::vector<int> bars;
        // The hold mode set above would keep this value up while a node is connected, so a drop
        // within one 16 ms frame shows that the hold no longer applies.
        const auto heldBefore = view.meter.getShownValue (2, 0);
        rig.frames.frame (16);
        EXPECT_LT (view.meter.getShownValue (2, 0), heldBefore);

        // Bounded at 600 frames, or 9.6 s, so a bar that never goes dark fails the checks below
        // and does not hang the test.
        for (int i = 0; i < 600 && view.meter.getLitLeds (0, 0) != 0; ++i)
        {
            bars.push_back (view.count (0, 0));
            rig.frames.frame (16);
        }

        rig.idleFrames (300);
        EXPECT_EQ (view.meter.getLitLeds (0, 0), 0u); // dark at the end, whatever the reference level
        EXPECT_EQ (view.meter.getLitLeds (2, 0), 0u);
        ASSERT_GT (bars.size(), 5u);
        // Ascending when read from the back means never rising in time. Equal neighbours are
        // allowed, as a frame may be too short to move the bar by a whole LED.
        EXPECT_TRUE (std::is_sorted (bars.rbegin(), bars.rend()));

        // The bottom of the scale as shown, with or without a reference level.
        EXPECT_NEAR (view.meter.getShownValue (0, 0), -39.0f, 0.01f);
    }
}

TEST (QSDW_DorroughComponent, PaintsLitAndDimLedsAtScaleOneAndTwoOnAFaceSharedBySize)
{
    Rig rig ("DorrPaint");
    rig.params().setNaParam (nullptr, 359, 3);
    rig.params().setNaParam (nullptr, 436, rig.ownEntry (juce::NodeEntry::stereo));
    QSDW_DorroughTestView view (rig, 0);
    rig.run (&rig.own.dorrough, static_cast<Rig::DorrPipeline*> (nullptr), 0.6, QSDW_DorroughTestSquares (0.5f, 0.05f));
    rig.idleFrames (20);

    const auto upper = view.count (0, 0), lower = view.count (0, 1);
    // The levels of -6 and -26 dB give about 34 and 14 LEDs. The gap shows that the two rows
    // follow different channels.
    ASSERT_GT (upper, lower + 10);

    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = qs::test::renderComponent (view.meter, scale);
        const auto brightness = [&] (int row, int led)
        {
            // LED bounds are in component coordinates and the image has scale times as many
            // pixels, so the centre is multiplied before rounding.
            const auto c = view.meter.getLedBounds (row, led).getCentre() * scale;
            return image.getPixelAt (juce::roundToInt (c.x), juce::roundToInt (c.y)).getBrightness();
        };

        // Lit LEDs shine, dim ones do not; a green LED is green.
        for (const auto& [row, lit] : std::vector<std::pair<int, int>> { { 0, upper }, { 1, lower } })
        {
            EXPECT_GT (brightness (row, 0), brightness (row, 39) + 0.2f) << row;
            // The last lit LED has index lit - 1, and lit + 1 is the second one above it. For a
            // square wave both dots stand on the bar's top LED, so no dot lights the LED compared
            // here.
            EXPECT_GT (brightness (row, lit - 1), brightness (row, lit + 1) + 0.2f) << row;
        }

        const auto green = view.meter.getLedBounds (0, 2).getCentre() * scale;
        const auto pixel = image.getPixelAt (juce::roundToInt (green.x), juce::roundToInt (green.y));
        EXPECT_GT (pixel.getGreen(), pixel.getRed() + 60);
    }

    // Every meter of one size shares one face; another size has its own.
    QSDW_DorroughTestView other (rig, 1);
    // This view is never rendered, so its face must already be in the cache once the meter has
    // been made and sized.
    QSDW_DorroughTestView smaller (rig, 1, 600, 296);
    EXPECT_TRUE (juce::ImageCache::getFromHashCode (QSDW_DorroughComponent::faceCacheKey (766, 296)).isValid());
    EXPECT_TRUE (juce::ImageCache::getFromHashCode (QSDW_DorroughComponent::faceCacheKey (600, 296)).isValid());
    EXPECT_NE (QSDW_DorroughComponent::faceCacheKey (766, 296), QSDW_DorroughComponent::faceCacheKey (600, 296));
    // The face is kept at twice the meter's width: 600 * 2 = 1200.
    EXPECT_EQ (juce::ImageCache::getFromHashCode (QSDW_DorroughComponent::faceCacheKey (600, 296)).getWidth(), 1200);
}

TEST (QSDW_DorroughComponent, AFrameRepaintsOnlyTheLedsThatChangedAndShowsWhatAWholePaintShows)
{
    for (const auto type : { 0, 3 })
    {
        SCOPED_TRACE (type);
        Rig rig ("DorrFramePaint");
        rig.params().setNaParam (nullptr, 359, type);
        rig.params().setNaParam (nullptr, 436, rig.ownEntry (juce::NodeEntry::stereo));
        // The test tells the rig's own engine the scale type as well, next to the parameter that
        // the meter follows.
        rig.own.dorrough.engine().setScaleType (type);
        QSDW_DorroughTestView view (rig, 0);
        rig.run (&rig.own.dorrough, static_cast<Rig::DorrPipeline*> (nullptr), 0.5, QSDW_DorroughTestSquares (0.1f, 0.05f));

        for (const auto scale : { 1.0f, 2.0f })
        {
            // The picture before the change is the base over which only the frame's area is
            // painted later.
            const auto before = qs::test::renderComponent (view.meter, scale);
            // 50 ms of a new level, then one frame.
            qs::test::PipelineDriver<Rig::DorrPipeline> driver (rig.own.dorrough, rig.engineClock, Rig::sampleRate);
            // At scale 1 both channels get louder. At scale 2 the left falls to 0.02 and the right
            // rises to 0.5, so LEDs going dark and LEDs lighting up are both covered.
            driver.feed (2, 2400, QSDW_DorroughTestSquares (scale == 1.0f ? 0.4f : 0.02f, scale == 1.0f ? 0.2f : 0.5f));
            rig.frames.frame (16);

            const auto& area = view.meter.getLastFrameArea();
            // An empty area would mean that the frame changed nothing, and the comparison below
            // would prove nothing.
            ASSERT_FALSE (area.isEmpty());
            EXPECT_TRUE (view.meter.getLedArea().contains (area.getBounds()));
            // An LED that changed outside the reported area keeps its old look in the first
            // picture and shows up as a difference. Up to 8 is accepted.
            EXPECT_LE (qs::test::largestPixelDifference (qs::test::paintFrameOver (view.meter, before, area, scale),
                                                          qs::test::renderComponent (view.meter, scale)), 8);
        }
    }
}
