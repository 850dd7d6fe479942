#include "Dialwise/widgets/QSDW_LevelsComponent.h"

#include "shared/kit/QsTypefaceResolver.h"
#include "shared/kit/TextOutlines.h"
#include "tests/Dialwise/screens/LevelsScreenRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

using qs::test::LevelsScreenRig;
using LevelsSignal = qs::test::kmeter::Signal;
using LevelsSource = QSDW_LevelsComponent::Source;

juce::String levelsComponentTestName (const char* base)
{
    return juce::String ("Levels") + base + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

/** A value on a meter's bar in pixels from its top: the bars are linear in dB down to the floor. */
float levelsComponentPixels (const QSDW_LevelsComponent::MeterSlot& slot, float db)
{
    return slot.getBarRect (0).getHeight() * db / slot.getFloorDb();
}

/** The bars, markers and held values of a meter against a record: within a pixel, the held value's
    text exactly, the clips as they are. */
void levelsComponentExpectShows (const QSDW_LevelsComponent::MeterSlot& slot, const QSDW_LevelsComponent::Record& record)
{
    const auto near = [&slot] (float shown, float expected)
    { return std::abs (levelsComponentPixels (slot, shown) - levelsComponentPixels (slot, expected)) <= 1.0f; };

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c == 0 ? "channel 1" : "channel 2");
        const auto i = static_cast<size_t> (c);
        EXPECT_PRED2 (near, slot.getLevelDb (c), record.level[i]);
        EXPECT_PRED2 (near, slot.getPeakDb (c), record.peak[i]);
        EXPECT_EQ (QSDW_LevelsComponent::valueText (slot.getHoldDb (c)), QSDW_LevelsComponent::valueText (record.max[i]));
        EXPECT_EQ (slot.isClipShown (c), record.clip[i] != 0);
    }
}

/** A click as JUCE delivers it to the component. */
void levelsComponentClick (juce::Component& c, juce::Point<float> at)
{
    c.mouseDown (qs::test::makeMouseEvent (c, at));
    c.mouseUp (qs::test::makeMouseEvent (c, at));
}

} // namespace

TEST (QSDW_LevelsComponent, ScaleLabelsValueTextsAndConfigIdsReadAsTheirTables)
{
    const std::vector<std::pair<int, juce::StringArray>> scales {
        { 21, { "0dB", "-3", "-6", "-9", "-12", "-15", "-18", "-21" } },
        { 42, { "0dB", "-6", "-12", "-18", "-24", "-30", "-36", "-42" } },
        { 84, { "0dB", "-12", "-24", "-36", "-48", "-60", "-72", "-84" } },
        { 30, { "0dB", "-12", "-24", "-36", "-48", "-60", "-72", "-84" } }, // any other range
    };

    for (const auto& [range, labels] : scales)
        EXPECT_EQ (QSDW_LevelsComponent::scaleLabels (range), labels) << range;

    const std::vector<std::pair<float, const char*>> values {
        { -12.34f, "-12.3" }, { 0.0f, "0.0" }, { 1.46f, "1.5" }, { -0.04f, "0.0" }, { -90.0f, "-90.0" }, { -90.1f, "-inf" },
        { -120.0f, "-inf" }, { 90.0f, "90.0" }, { 90.5f, "+inf" }, { std::numeric_limits<float>::quiet_NaN(), "-inf" },
    };

    for (const auto& [db, text] : values)
        EXPECT_EQ (QSDW_LevelsComponent::valueText (db), text) << db;

    using Field = QSDW_LevelsComponent::CfgField;
    struct LevelsCfgCase
    {
        int side, meter;
        Field field;
        int id;
    };

    for (const auto& c : { LevelsCfgCase { 0, 0, Field::name, 68 }, LevelsCfgCase { 0, 3, Field::colour, 75 }, LevelsCfgCase { 0, 5, Field::name, 89 },
                           LevelsCfgCase { 0, 5, Field::colour, 93 }, LevelsCfgCase { 0, 5, Field::stereo, 105 }, LevelsCfgCase { 0, 7, Field::scaleLabel, 99 },
                           LevelsCfgCase { 1, 0, Field::rms, 120 }, LevelsCfgCase { 1, 2, Field::stereo, 126 }, LevelsCfgCase { 1, 7, Field::scaleLabel, 139 },
                           LevelsCfgCase { 1, 4, Field::name, 128 } })
        EXPECT_EQ (QSDW_LevelsComponent::levelCfgId (c.side, c.meter, c.field), c.id) << c.side << "/" << c.meter;
}

TEST (QSDW_LevelsComponent, LaysOutEightMetersWithMonoAndStereoBars)
{
    LevelsScreenRig rig (levelsComponentTestName ("Layout").toStdString());
    auto& levels = rig.levels();
    ASSERT_EQ (levels.getBounds(), juce::Rectangle<int> (15, 15, 770, 450));

    for (int k = 0; k < QSDW_LevelsComponent::numSlots; ++k)
        EXPECT_EQ (levels.getSlot (k).getBounds(), juce::Rectangle<int> (96 * k, 0, 96, 450));

    // Stereo by default (NA 84): two bars of 23 px with a 2 px gap, the value strip halved. The bars
    // start 7 px below the strip, where the scale's top label, centred on their top, clears it.
    auto& slot = levels.getSlot (2);
    ASSERT_TRUE (slot.isStereo());
    EXPECT_EQ (slot.getBarRect (0), juce::Rectangle<float> (24.0f, 28.0f, 23.0f, 388.0f));
    EXPECT_EQ (slot.getBarRect (1), juce::Rectangle<float> (49.0f, 28.0f, 23.0f, 388.0f));
    EXPECT_EQ (slot.getValueRect (1), juce::Rectangle<float> (48.0f, 1.0f, 47.0f, 20.0f));

    // Mono: one bar of 48 px, one strip across the meter.
    rig.params().setNaParam (nullptr, 86, false);
    EXPECT_FALSE (slot.isStereo());
    EXPECT_EQ (slot.getBarRect (0), juce::Rectangle<float> (24.0f, 28.0f, 48.0f, 388.0f));
    EXPECT_EQ (slot.getValueRect (0), juce::Rectangle<float> (1.0f, 1.0f, 94.0f, 20.0f));

    // Another meter's stereo id, or the other side's, leaves it alone.
    rig.params().setNaParam (nullptr, 126, true);
    rig.params().setNaParam (nullptr, 87, true);
    EXPECT_FALSE (slot.isStereo());
}

TEST (QSDW_LevelsComponent, HeldValuesStayWholeAndClearOfTheScaleLabelsOnBothSidesMonoAndStereo)
{
    // The widget's geometry is in unscaled pixels: the editor draws it at 1.0 and 2.0 through one
    // uniform transform, so what is apart here is apart at both scales (twice as far at 2.0).
    constexpr float gap = 2.0f;
    const juce::QsTypefaceResolver typefaces;

    // The widest texts a meter holds, plain and bold (0 dB and above).
    struct LevelsHeldCase
    {
        float db;
        const char* text;
        bool bold;
    };

    const LevelsHeldCase held[] = { { -120.0f, "-inf", false }, { -88.8f, "-88.8", false }, { -3.0f, "-3.0", false },
                                    { 0.0f, "0.0", true },      { 12.3f, "12.3", true },    { 120.0f, "+inf", true } };

    for (const int side : { 0, 1 })
    {
        LevelsScreenRig rig (levelsComponentTestName (side == 0 ? "ClearLeft" : "ClearRight").toStdString(), side);
        auto& levels = rig.levels();

        for (const auto floorDb : { -21.0f, -42.0f, -84.0f })
        {
            levels.setFloorDb (floorDb);
            const auto& labels = levels.getScaleLabelBounds();
            ASSERT_EQ (labels.size(), 3 * 8);

            for (const bool stereo : { true, false })
            {
                for (int k = 0; k < QSDW_LevelsComponent::numSlots; ++k)
                    rig.params().setNaParam (nullptr, QSDW_LevelsComponent::levelCfgId (side, k, QSDW_LevelsComponent::CfgField::stereo), stereo);

                for (const auto& h : held)
                {
                    SCOPED_TRACE (juce::String (side == 0 ? "left, " : "right, ") + juce::String (floorDb) + " dB, " + (stereo ? "stereo, " : "mono, ")
                                  + h.text);
                    QSDW_LevelsComponent::Record r;
                    r.max = { h.db, h.db };
                    juce::StringArray clashes;

                    // The text as a line of its own: its full size and width.
                    juce::Path whole;
                    const auto font = typefaces.getFont (h.bold ? juce::QsTypefaceResolver::Face::bold : juce::QsTypefaceResolver::Face::regular,
                                                         h.bold ? 19.2f : 16.0f);
                    juce::addFittedTextToPath (whole, font, h.text, 0.0f, 0.0f, 1000.0f, 40.0f, juce::Justification::centred, 1, 0.0f, true);

                    for (int k = 0; k < QSDW_LevelsComponent::numSlots; ++k)
                    {
                        auto& slot = levels.getSlot (k);
                        ASSERT_EQ (slot.isStereo(), stereo);
                        slot.showRecord (r);

                        for (int c = 0; c < (stereo ? 2 : 1); ++c)
                        {
                            const auto glyphs = slot.getValuePath (c).getBounds().translated (static_cast<float> (slot.getX()), static_cast<float> (slot.getY()));

                            // Readable: the whole text at its size, not squeezed into its strip.
                            EXPECT_NEAR (glyphs.getWidth(), whole.getBounds().getWidth(), 0.5f) << "meter " << k + 1 << ", channel " << c + 1;
                            EXPECT_NEAR (glyphs.getHeight(), whole.getBounds().getHeight(), 0.5f) << "meter " << k + 1 << ", channel " << c + 1;

                            for (int n = 0; n < labels.size(); ++n)
                                if (glyphs.expanded (gap).intersects (labels.getReference (n)))
                                    clashes.add ("meter " + juce::String (k + 1) + ", channel " + juce::String (c + 1) + " at " + glyphs.toString()
                                                 + " by label " + juce::String (n % 8 + 1) + " of gap " + juce::String (n / 8 + 1) + " at "
                                                 + labels.getReference (n).toString());
                        }
                    }

                    EXPECT_TRUE (clashes.isEmpty()) << clashes.size() << " held values run into a label, the first: " << clashes[0];
                }
            }
        }
    }
}

TEST (QSDW_LevelsComponent, BarsAndMarkersAreLinearInDbDownToTheFloor)
{
    LevelsScreenRig rig (levelsComponentTestName ("Bars").toStdString());
    auto& slot = rig.levels().getSlot (0);
    rig.levels().setFloorDb (-42.0f);

    struct LevelsBarCase
    {
        float db;
        float lit;       // of the 388 px bar
        float marker;    // from the bar's top; -1: none
    };

    for (const auto& c : { LevelsBarCase { 3.0f, 388.0f, 0.0f }, LevelsBarCase { 0.0f, 388.0f, 0.0f }, LevelsBarCase { -21.0f, 194.0f, 194.0f },
                           LevelsBarCase { -42.0f, 0.0f, -1.0f }, LevelsBarCase { -120.0f, 0.0f, -1.0f },
                           LevelsBarCase { std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f } })
    {
        SCOPED_TRACE (c.db);
        QSDW_LevelsComponent::Record r;
        r.level = r.peak = { c.db, c.db };
        slot.showRecord (r);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_FLOAT_EQ (slot.litHeight (ch), c.lit);
            EXPECT_FLOAT_EQ (slot.peakMarkerOffset (ch), c.marker);
        }
    }
}

TEST (QSDW_LevelsComponent, AFloorOutsideTheTableIsTakenToItsNearestEnd)
{
    // A state may hold any scale label; the meters divide by the floor.
    LevelsScreenRig rig (levelsComponentTestName ("Floor").toStdString());
    auto& levels = rig.levels();

    for (const auto& [given, kept] : std::vector<std::pair<float, float>> { { 0.0f, -1.0f }, { 5.0f, -1.0f }, { -0.5f, -1.0f }, { -200.0f, -90.0f },
                                                                           { -21.0f, -21.0f } })
    {
        levels.setFloorDb (given);
        EXPECT_EQ (levels.getFloorDb(), kept) << given;
        EXPECT_EQ (levels.getSlot (4).getFloorDb(), kept) << given;
    }

    levels.setFloorDb (std::numeric_limits<float>::infinity());
    EXPECT_EQ (levels.getFloorDb(), -21.0f) << "not a number: unchanged";

    QSDW_LevelsComponent::Record r;
    r.level = r.peak = { -0.5f, -30.0f };
    levels.setFloorDb (0.0f);
    levels.getSlot (4).showRecord (r);
    EXPECT_TRUE (std::isfinite (levels.getSlot (4).litHeight (0)));
    EXPECT_EQ (levels.getSlot (4).litHeight (1), 0.0f);
}

TEST (QSDW_LevelsComponent, ShowsTheLiveValuesOfEachMetersSourceWithinAPixel)
{
    // Six nodes (sine and pink noise at -20 dBFS and at other gains), this instance's own input on
    // meter 6, nothing on meter 7.
    LevelsScreenRig rig (levelsComponentTestName ("Live").toStdString());
    const std::vector<std::pair<LevelsSignal, float>> played { { LevelsSignal::sine1k, 1.0f }, { LevelsSignal::pinkNoise, 1.0f },
                                                               { LevelsSignal::sine1k, 0.25f }, { LevelsSignal::pinkNoise, 3.0f },
                                                               { LevelsSignal::sine1k, 12.0f }, { LevelsSignal::pinkNoise, 0.1f } };

    for (size_t n = 0; n < played.size(); ++n)
        rig.routeToNode (static_cast<int> (n), rig.addLevelNode (0x2600u + static_cast<std::uint32_t> (n), played[n].first, played[n].second));

    rig.routeToOwnInput (6);
    rig.play (2.0, LevelsSignal::pinkNoise, 0.5f);
    rig.settledFrame();

    auto& levels = rig.levels();

    for (int k = 0; k < QSDW_LevelsComponent::numSlots; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (levels.getSource (k), k < 6 ? LevelsSource::node : (k == 6 ? LevelsSource::local : LevelsSource::fallOnly));
        levelsComponentExpectShows (levels.getSlot (k), rig.sourceRecord (k));
    }

    // Peak mode: a -20 dBFS sine reads -20 dB, a quarter of it 12 dB less; meter 4's sine at
    // +1.6 dBFS fills its bar and clips.
    EXPECT_NEAR (levels.getSlot (0).getLevelDb (0), -20.0f, 0.1f);
    EXPECT_NEAR (levels.getSlot (2).getHoldDb (1), -32.04f, 0.1f);
    EXPECT_EQ (levels.getSlot (4).litHeight (0), levels.getSlot (4).getBarRect (0).getHeight());
    EXPECT_TRUE (levels.getSlot (4).isClipShown (0));
    EXPECT_FALSE (levels.getSlot (0).isClipShown (0));
    EXPECT_GT (levels.getSlot (1).getHoldDb (0), -20.0f) << "pink noise peaks above its RMS";
    EXPECT_EQ (levels.getSlot (7).getLevelDb (0), -120.0f);
}

TEST (QSDW_LevelsComponent, WithoutASourceAMeterFallsOnItsOwnTheSameAtAnyFrameRate)
{
    for (const auto frameMs : { 33, 16, 7 })
    {
        SCOPED_TRACE (frameMs);
        LevelsScreenRig rig (levelsComponentTestName ("Fall").toStdString() + std::to_string (frameMs));
        rig.routeToNode (3, rig.addLevelNode (0x2611, LevelsSignal::sine1k, 1.0f));
        rig.play (1.0);
        rig.settledFrame();

        auto& slot = rig.levels().getSlot (3);
        const auto level = slot.getLevelDb (0);
        const auto peak = slot.getPeakDb (0);
        const auto hold = slot.getHoldDb (0);
        const auto nodeRecord = rig.sourceRecord (3);
        ASSERT_NEAR (level, -20.0f, 0.1f);

        // The remove button: from the next frame on the level falls at 32 dB/s, the peak holds its
        // second and then falls, the held value and its text stay.
        rig.unroute (3);
        ASSERT_EQ (rig.levels().getSource (3), LevelsSource::fallOnly);

        const auto framesFor = [frameMs] (int ms) { return ms / frameMs; };

        for (int f = 0; f < framesFor (900); ++f)
            rig.frames.frame (static_cast<juce::uint32> (frameMs));

        const auto seconds = static_cast<float> (framesFor (900) * frameMs) / 1000.0f;
        EXPECT_NEAR (slot.getLevelDb (0), level - 32.0f * seconds, 0.01f);
        EXPECT_EQ (slot.getPeakDb (0), peak);

        for (int f = 0; f < framesFor (600); ++f)
            rig.frames.frame (static_cast<juce::uint32> (frameMs));

        EXPECT_LT (slot.getPeakDb (0), peak - 5.0f);
        EXPECT_EQ (slot.getHoldDb (0), hold);
        EXPECT_TRUE (rig.frames.framesUntil ([&slot] { return slot.getLevelDb (1) == -120.0f && slot.getPeakDb (1) == -120.0f; },
                                             static_cast<juce::uint32> (frameMs), 10000));
        EXPECT_EQ (slot.getHoldDb (1), hold);

        // The node's updater, the reader thread's, is left as it was.
        QSDW_LevelsComponent::Record now;
        rig.updater (3).readNewest ([&now] (const QSDW_LevelsComponent::Record& r, double) { now = r; });
        EXPECT_EQ (now, nodeRecord);
    }
}

TEST (QSDW_LevelsComponent, AClickOnTheValueStripResetsTheMetersClipAndHoldsThroughItsTrigger)
{
    LevelsScreenRig rig (levelsComponentTestName ("Reset").toStdString(), 1);
    auto& node = rig.addLevelNode (0x2621, LevelsSignal::sine1k, 12.0f); // +1.6 dBFS: clips
    rig.routeToNode (5, node);
    rig.play (0.5);

    auto& slot = rig.levels().getSlot (5);
    ASSERT_TRUE (slot.isClipShown (0));
    ASSERT_GT (slot.getHoldDb (0), 0.0f);

    // Below the strip: nothing. In it: the right side's trigger of meter 6 (465) flips.
    const auto before = rig.params().getNaValue (465);
    levelsComponentClick (slot, { 40.0f, 30.0f });
    EXPECT_TRUE (rig.params().getNaValue (465).equalsWithSameType (before));
    levelsComponentClick (slot, { 40.0f, 10.0f });
    EXPECT_EQ (static_cast<bool> (rig.params().getNaValue (465)), ! static_cast<bool> (before));

    // The nodes manager releases the node's display: the clip goes and the hold falls to the level.
    node.gain = 0.5f;
    rig.play (2.0);
    rig.settledFrame();
    EXPECT_FALSE (slot.isClipShown (0));
    EXPECT_NEAR (slot.getHoldDb (0), -26.02f, 0.2f);

    // A meter without a source resets its own fall the same way.
    node.gain = 12.0f;
    rig.play (0.5);
    rig.unroute (5);
    rig.frames.frame (17);
    ASSERT_TRUE (slot.isClipShown (0));
    const auto held = slot.getHoldDb (0);
    rig.frames.frame (17);
    ASSERT_EQ (slot.getHoldDb (0), held);
    levelsComponentClick (slot, { 40.0f, 10.0f });
    rig.frames.frame (17);
    EXPECT_FALSE (slot.isClipShown (0));
    EXPECT_NEAR (slot.getHoldDb (0), held - 32.0f * 0.017f, 0.01f);
}

TEST (QSDW_LevelsComponent, ShowsTheMainTagOnMetersOfThisInstance)
{
    LevelsScreenRig rig (levelsComponentTestName ("Main").toStdString());
    auto& slot = rig.levels().getSlot (1);
    EXPECT_FALSE (slot.isMainLabelShown());

    rig.routeToOwnInput (1);
    EXPECT_TRUE (slot.isMainLabelShown());
    EXPECT_EQ (slot.getMainLabelBox().getY(), 450.0f - 56.0f);
    EXPECT_NEAR (slot.getMainLabelBox().getCentreX(), 48.0f, 0.01f);

    rig.routeToNode (1, rig.addLevelNode (0x2631, LevelsSignal::sine1k, 1.0f));
    EXPECT_FALSE (slot.isMainLabelShown());
}

TEST (QSDW_LevelsComponent, PaintsBarsMarkersValuesAndScaleAtBothScales)
{
    LevelsScreenRig rig (levelsComponentTestName ("Paint").toStdString());
    auto& levels = rig.levels();
    levels.getSlot (0).setSlotColour (juce::Colour (0xFFE3A018));
    levels.setFloorDb (-42.0f);

    QSDW_LevelsComponent::Record r;
    r.level = { -21.0f, -42.0f };
    r.peak = { -10.5f, -42.0f };
    r.max = { -3.0f, -50.0f };
    r.clip = { 1, 0 };
    levels.getSlot (0).showRecord (r);

    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = qs::test::renderComponent (levels, scale);
        const auto at = [&] (float x, float y) { return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };

        // Meter 1, bar 1 (x 24 to 47): lit in the slot colour below its middle (y 28 + 194), the
        // faint background above; the white marker a quarter down; bar 2 dark.
        EXPECT_TRUE (qs::test::coloursClose (at (35.5f, 300.0f), juce::Colour (0xFFE3A018), 2)) << at (35.5f, 300.0f).toDisplayString (true);
        EXPECT_LT (at (35.5f, 150.0f).getAlpha(), 0x48);
        EXPECT_EQ (at (35.5f, 28.0f + 97.0f + 2.0f), juce::Colour (0xFFFFFFFF));
        EXPECT_LT (at (60.0f, 300.0f).getAlpha(), 0x48);

        // The held value of the clipped channel in red, the other's in white.
        const auto strip = [&] (float x) { return juce::Rectangle<int> (juce::roundToInt (x * scale), juce::roundToInt (2.0f * scale), juce::roundToInt (40.0f * scale), juce::roundToInt (18.0f * scale)); };
        EXPECT_GT (image.getBounds().getIntersection (strip (4.0f)).getWidth(), 0);
        EXPECT_LT (qs::test::countPixelsDifferentFrom (image, juce::Colour (0xFFD60000), 60, strip (4.0f)),
                   strip (4.0f).getWidth() * strip (4.0f).getHeight()) << "red text";
        EXPECT_EQ (qs::test::countPixelsDifferentFrom (image, juce::Colour (0xFFD60000), 60, strip (52.0f)),
                   strip (52.0f).getWidth() * strip (52.0f).getHeight()) << "no red in the other channel's text";

        // The scale's eight ticks, 0 dB at the bars' top to the floor at their foot in sevenths,
        // across meters 1 and 2 (over the gap between them); dark halfway between two ticks.
        for (int i = 0; i < 8; ++i)
        {
            const auto y = 28.0f + static_cast<float> (i) * 388.0f / 7.0f;
            auto brightest = 0.0f;

            // A 0.28 px line: faint in whichever pixel row it covers most.
            for (const auto dy : { -1, 0, 1 })
                brightest = std::max (brightest, image.getPixelAt (juce::roundToInt (96.0f * scale), juce::roundToInt (y * scale) + dy).getBrightness());

            EXPECT_GT (brightest, 0.15f) << "tick " << i;

            if (i < 7)
            {
                EXPECT_LT (at (96.0f, y + 28.0f).getBrightness(), 0.1f) << "between ticks " << i;
            }
        }

        // Labels stand in the gaps between meters 2 and 3: white glyphs around each tick's height.
        const auto labelBox = [&] (int i)
        {
            const auto y = 28.0f + static_cast<float> (i) * 388.0f / 7.0f;
            return juce::Rectangle<float> (168.0f, y - 6.0f, 48.0f, 12.0f).transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
        };

        for (int i = 0; i < 8; ++i)
            EXPECT_LT (qs::test::countPixelsDifferentFrom (image, juce::Colours::white, 80, labelBox (i)), labelBox (i).getWidth() * labelBox (i).getHeight())
                << "label " << i;
    }
}

TEST (QSDW_LevelsComponent, EachMeterIsTheDropTargetOfItsEntryWithItsLabelAndRemoveButton)
{
    LevelsScreenRig rig (levelsComponentTestName ("Targets").toStdString(), 1);
    auto& levels = rig.levels();

    for (int k = 0; k < QSDW_LevelsComponent::numSlots; ++k)
    {
        auto& slot = levels.getSlot (k);
        EXPECT_EQ (slot.getNodeEntryId(), 408 + k);
        EXPECT_EQ (slot.getNameId(), QSDW_LevelsComponent::levelCfgId (1, k, QSDW_LevelsComponent::CfgField::name));
        EXPECT_EQ (slot.getColourId(), QSDW_LevelsComponent::levelCfgId (1, k, QSDW_LevelsComponent::CfgField::colour));
        EXPECT_EQ (slot.getMeterKind(), 4);
    }

    // The label under the bars, always shown; the remove button above it, or above the "main" tag.
    auto& slot = levels.getSlot (2);
    EXPECT_EQ (slot.getDescriptionLabel().getBounds(), juce::Rectangle<int> (6, 428, 84, 22));
    EXPECT_TRUE (slot.getDescriptionLabel().isVisible());
    EXPECT_EQ (slot.getDescriptionLabel().getText(), "---");
    EXPECT_EQ (slot.getRemoveButton().getBounds(), juce::Rectangle<int> (34, 387, 27, 27));
    EXPECT_TRUE (slot.getRemoveButton().isFrameShown());

    rig.routeToOwnInput (2);
    EXPECT_EQ (slot.getRemoveButton().getBounds(), juce::Rectangle<int> (34, 360, 27, 27));

    // A node's name shows with its first nine characters; a click on a value strip is the target's.
    auto& node = rig.addLevelNode (0x26B1, LevelsSignal::sine1k, 1.0f, "Background vocals");
    rig.routeToNode (2, node);
    EXPECT_EQ (slot.getDescriptionLabel().getText(), "Backgroun");
    EXPECT_TRUE (slot.hitTestOverlay (20, 10));
    EXPECT_TRUE (slot.hitTestOverlay (70, 10)) << "the second channel's strip";
    EXPECT_FALSE (slot.hitTestOverlay (48, 200));

    // The label takes the meter's colour as a tint, with black or white text, whichever reads better.
    struct LevelsLabelCase
    {
        juce::uint32 colour;
        juce::Colour text;
    };

    for (const auto& c : { LevelsLabelCase { 0xFFFFFFFF, juce::Colours::white }, LevelsLabelCase { 0xFF0BAFEC, juce::Colours::white },
                           LevelsLabelCase { 0xFF000000, juce::Colours::white } })
    {
        slot.setSlotColour (juce::Colour (c.colour));
        EXPECT_EQ (slot.getDescriptionLabel().findColour (juce::Label::backgroundColourId), juce::Colour (c.colour).withAlpha (juce::uint8 (0x40)));
        EXPECT_EQ (slot.getDescriptionLabel().findColour (juce::Label::textColourId), c.text) << juce::String::toHexString (c.colour);
    }
}
