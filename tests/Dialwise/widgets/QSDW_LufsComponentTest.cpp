#include "Dialwise/widgets/QSDW_LufsComponent.h"

#include "Dialwise/meters/LufsTexts.h"
#include "tests/Dialwise/widgets/LufsWidgetRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using LufsRig = qs::test::LufsWidgetRig;
using LufsSource = QSDW_LufsComponent::Source;

constexpr int lufsDisplayPlayId = 369;
constexpr int lufsDisplayEbuScaleId = 278;
constexpr int lufsDisplayRelativeId = 280;

/** The x of tick j of the scale (28 ticks over the bars' 680 pixels from x 60). */
float lufsDisplayTickX (int tick)
{
    return 60.0f + static_cast<float> (tick) * 680.0f / 27.0f;
}

/** Starts the measurement of the routed source: the node's transport, or the screen's PLAY for the
    own input (the processor hands it to its engine). */
void lufsDisplayStartMeasuring (LufsRig& rig, bool fromNode)
{
    if (fromNode)
    {
        rig.routeToNode();
        rig.playNode();
    }
    else
    {
        rig.routeToOwnInput();
        rig.setNa (lufsDisplayPlayId, 2);
    }
}

/** The readouts show the record's values in their formats. */
void lufsDisplayExpectReadouts (LufsRig& rig, const LufsRig::Record& r)
{
    EXPECT_EQ (rig.integrated.valueText, juce::String (r.integrated, 1));
    EXPECT_EQ (rig.integrated.topLeftText, juce::String (r.integratedMax, 1));
    EXPECT_EQ (rig.integrated.bottomLeftText, juce::String (r.integratedMin, 1));
    EXPECT_EQ (rig.shortTerm.valueText, juce::String (r.shortTerm, 1));
    EXPECT_EQ (rig.shortTerm.topLeftText, juce::String (r.shortTermAboveMax));
    EXPECT_EQ (rig.shortTerm.bottomLeftText, juce::String (r.shortTermBelowMin));
    EXPECT_EQ (rig.range.valueText, juce::String (r.loudnessRange, 1));
}

/** Both bars end within a pixel of where the record's values belong, and the maxima are the record's. */
void lufsDisplayExpectBars (LufsRig& rig, const LufsRig::Record& r)
{
    // A full bar ends at the scale's end; an empty one counts as ending at its start.
    auto& w = rig.w();
    const auto end = [] (juce::Rectangle<float> fill) { return fill.isEmpty() ? 60.0f : fill.getRight(); };
    EXPECT_NEAR (end (w.getMomentaryBarFill()), juce::jlimit (60.0f, 740.0f, w.xForMomentary (r.momentary)), 1.0f);
    EXPECT_NEAR (end (w.getTruePeakBarFill()), juce::jlimit (60.0f, 740.0f, w.xForTruePeak (static_cast<float> (r.truePeak))), 1.0f);
    EXPECT_EQ (w.getShownData().momentaryMax, r.momentaryMax);
    EXPECT_EQ (w.getShownData().truePeakMax, r.truePeakMax);
}

class QSDW_LufsComponentLive : public ::testing::TestWithParam<bool>
{
};

} // namespace

//==============================================================================
TEST (QSDW_LufsComponent, ScaleLabelsAndMaximumTexts)
{
    // True peak, -25..+2 dBTP: every third dB up to -12, then -10 and every dB from -8.
    juce::StringArray truePeak;

    for (int j = 0; j < 28; ++j)
        truePeak.add (QSDW_LufsComponent::truePeakScaleLabel (j));

    EXPECT_EQ (truePeak.joinIntoString (","), ",-24,,,-21,,,-18,,,-15,,,-12,,-10,,-8,-7,-6,-5,-4,-3,-2,-1,0,+1,+2");

    for (const auto& [value, text] : { std::pair { 0.25f, "+0.25" }, { -3.5f, "-3.50" }, { 0.0f, "0.00" }, { -0.0f, "0.00" }, { -0.004f, "0.00" },
                                       { 0.004f, "0.00" }, { 119.99f, "+119.99" },
                                       { 120.0f, "+INF" }, { 500.0f, "+INF" }, { -120.0f, "-INF" }, { -119.5f, "-119.50" } })
        EXPECT_EQ (QSDW_LufsComponent::maximumText (value), text) << value;
}

// The momentary scale shows LU with relative values on, else the LUFS at the same places, and the
// bar of a programme reaches the tick labelled with its loudness in either reading. A -23 LUFS
// programme draws its bar in all four settings.
TEST (QSDW_LufsComponent, RelativeValuesLabelsAndBarAgree)
{
    LufsRig rig ("LufsDisplayRelative");
    auto& w = rig.w();
    rig.routeToOwnInput();

    struct Case
    {
        int ebu;
        bool relative;
        int tick;          // the tick of -24 LUFS (-1 LU)
        const char* label; // its label
        const char* first; // the label of tick 1
        const char* last;  // the label of tick 27
    };

    for (const auto& c : { Case { 0, true, 17, "-1", "-17", "9" }, Case { 0, false, 17, "-24", "-40", "-14" },
                           Case { 1, true, 17, "-2", "-34", "18" }, Case { 1, false, 17, "-25", "-57", "-5" } })
    {
        rig.setNa (lufsDisplayEbuScaleId, c.ebu);
        rig.setNa (lufsDisplayRelativeId, c.relative);
        w.rebuildScaleImage();
        w.scaleMin = c.ebu == 0 ? -18.0f : -36.0f;
        w.scaleMax = c.ebu == 0 ? 9.0f : 18.0f;
        w.scaleRange = w.scaleMax - w.scaleMin;

        EXPECT_EQ (w.momentaryScaleLabel (1), c.first);
        EXPECT_EQ (w.momentaryScaleLabel (27), c.last);
        EXPECT_EQ (w.momentaryScaleLabel (2), "");

        rig.play ({ { -23.0, 1.0 } });
        EXPECT_NEAR (w.getMomentaryBarFill().getRight(), lufsDisplayTickX (18), 1.0f) << c.ebu << c.relative;

        // -24 LUFS on the +9 scale, -25 LUFS (-2 LU) on the +18 scale, where its label stands.
        const auto lufs = c.ebu == 0 ? -24.0 : -25.0;
        rig.play ({ { lufs, 1.0 } });
        EXPECT_EQ (w.momentaryScaleLabel (c.tick), c.label);
        EXPECT_NEAR (w.getMomentaryBarFill().getRight(), lufsDisplayTickX (c.tick), 1.0f) << c.ebu << c.relative;
    }
}

// EBU Tech 3341 case 1 (a stereo 1 kHz sine at -23 dBFS reads -23.0 LUFS) through the real
// loudness pipeline of the own input or of a node: the readouts show the engine's values in their
// formats once the measurement has reached its timer, and the bars stand where its values belong.
TEST_P (QSDW_LufsComponentLive, ShowsTheMeasurementOfAMinus23LufsSine)
{
    const auto fromNode = GetParam();
    LufsRig rig (fromNode ? "LufsDisplayLiveNode" : "LufsDisplayLiveOwn");
    lufsDisplayStartMeasuring (rig, fromNode);
    ASSERT_EQ (rig.w().getSource(), fromNode ? LufsSource::node : LufsSource::local);

    rig.play ({ { -23.0, 10.0 } });
    rig.settledFrame();

    const auto r = rig.sourceRecord();
    ASSERT_NE (r.timerReached, 0);
    EXPECT_NEAR (r.integrated, -23.0f, 0.1f);
    EXPECT_EQ (rig.integrated.valueText, "-23.0");
    EXPECT_EQ (rig.shortTerm.valueText, "-23.0");
    EXPECT_EQ (rig.range.valueText, "0.0");
    lufsDisplayExpectReadouts (rig, r);
    lufsDisplayExpectBars (rig, r);
    EXPECT_NEAR (rig.w().getMomentaryBarFill().getRight(), rig.w().xForMomentary (-23.0f), 1.0f);

    // The time text, while the TIMER property is selected.
    rig.w().timerCallback();
    EXPECT_EQ (rig.slider.getValueBox().getText(), formatDuration (static_cast<std::int64_t> (r.measuredTime / 100.0)));
    EXPECT_GE (r.measuredTime, 9000.0);
}

// A programme with a known true peak (EBU Tech 3341: a quarter-rate sine at half scale with its
// peaks between the samples reads -6.0 dBTP, +0.2 / -0.4).
TEST_P (QSDW_LufsComponentLive, ShowsAKnownTruePeak)
{
    const auto fromNode = GetParam();
    LufsRig rig (fromNode ? "LufsDisplayPeakNode" : "LufsDisplayPeakOwn");
    lufsDisplayStartMeasuring (rig, fromNode);

    rig.play ({ { 20.0 * std::log10 (0.5), 3.0 } }, 12000.0, 0.25 * juce::MathConstants<double>::pi, 0.02);
    rig.settledFrame();

    const auto r = rig.sourceRecord();
    EXPECT_GE (r.truePeakMax, -6.4f);
    EXPECT_LE (r.truePeakMax, -5.8f);
    lufsDisplayExpectBars (rig, r);
    EXPECT_EQ (QSDW_LufsComponent::maximumText (rig.w().getShownData().truePeakMax), QSDW_LufsComponent::maximumText (r.truePeakMax));
    EXPECT_NEAR (rig.w().getTruePeakBarFill().getRight(), rig.w().xForTruePeak (-6.0f), 0.4f * 680.0f / 27.0f + 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Sources, QSDW_LufsComponentLive, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? std::string ("Node") : std::string ("OwnInput"); });

//==============================================================================
// With no node assigned the last values fall by the widget's own response, 12 dB per second by the
// frames' time, down to -120, and the widget goes on telling the node's play state.
TEST (QSDW_LufsComponent, WithoutANodeTheValuesFallOnTheirOwn)
{
    LufsRig rig ("LufsDisplayFall");
    auto& w = rig.w();
    rig.routeToNode();
    rig.playNode();
    rig.play ({ { -10.0, 2.0 } });
    rig.settledFrame();

    std::vector<LufsRig::PlayState> told;
    w.playStateCallback = [&told] (LufsRig::PlayState s) { told.push_back (s); };

    const auto before = rig.updater().getCurrentRecord();
    rig.unroute();
    ASSERT_EQ (w.getSource(), LufsSource::fallOnly);

    const auto momentary = w.getShownData().momentary, truePeak = static_cast<float> (w.getShownData().truePeak);
    ASSERT_GT (momentary, -20.0f);

    for (int f = 0; f < 25; ++f)
        rig.frames.frame (20);

    EXPECT_NEAR (w.getShownData().momentary, momentary - 6.0f, 0.01f);
    EXPECT_NEAR (w.getShownData().truePeak, truePeak - 6.0f, 0.01f);
    EXPECT_EQ (told.size(), 25u);
    EXPECT_EQ (told.back(), LufsRig::PlayState::PLAYING);

    for (int f = 0; f < 1000; ++f)
        rig.frames.frame (20);

    EXPECT_EQ (w.getShownData().momentary, -120.0f);
    EXPECT_EQ (w.getShownData().truePeak, -120.0);
    EXPECT_TRUE (w.getMomentaryBarFill().isEmpty());

    // The node reader's own records are not what fell.
    EXPECT_EQ (rig.updater().getCurrentRecord(), before);
}

// Showing or hiding the bars clears only what they draw: the own measurement runs on (an hour of
// integrated loudness is not thrown away by opening or closing the editor or by a layout). While the
// bars are hidden the readouts they feed still follow the measurement; with nothing shown nothing
// is read.
TEST (QSDW_LufsComponent, ShowingOrHidingTheBarsKeepsTheMeasurement)
{
    LufsRig rig ("LufsDisplayVisibility");
    auto& w = rig.w();
    lufsDisplayStartMeasuring (rig, false);
    rig.play ({ { -20.0, 5.0 } });

    const auto measured = rig.sourceRecord();
    ASSERT_NE (measured.timerReached, 0);
    ASSERT_GT (w.getShownData().momentaryMax, -21.0f);

    w.setVisible (false);
    EXPECT_EQ (w.getShownData().momentaryMax, -120.0f);
    EXPECT_EQ (w.getShownData().truePeak, -120.0);

    // Hidden bars, shown readouts (the large layouts).
    rig.integrated.setVisible (true);
    rig.play ({ { -30.0, 5.0 } });
    const auto later = rig.sourceRecord();
    EXPECT_EQ (later.measurementNumber, measured.measurementNumber);
    EXPECT_GT (later.measuredTime, measured.measuredTime + 4900.0);
    // Five seconds at -20 and five at -30 integrate to -22.6 LUFS; a measurement restarted at the
    // hide would read -30.
    EXPECT_NEAR (later.integrated, -22.6f, 0.3f);
    lufsDisplayExpectReadouts (rig, later);

    // Nothing shown: nothing read.
    rig.integrated.setVisible (false);
    const auto shown = w.getShownData();
    rig.play ({ { -10.0, 1.0 } });
    EXPECT_EQ (w.getShownData(), shown);

    w.setVisible (true);
    EXPECT_EQ (rig.sourceRecord().measurementNumber, measured.measurementNumber);
    rig.play ({ { -10.0, 1.0 } });
    EXPECT_NEAR (w.getShownData().momentary, -10.0f, 0.1f);
}

// The measurement restarts on resetMeasurement: readouts and drawn values go back to their rests and
// the own engine starts afresh. A node takes its reset later (the request travels to its writer): the
// node reader keeps what the node publishes, and the readouts show nothing of it until the node has
// started afresh.
TEST (QSDW_LufsComponent, ResetMeasurementClearsTheReadoutsUntilTheSourceHasRestarted)
{
    for (const auto fromNode : { false, true })
    {
        LufsRig rig (fromNode ? "LufsDisplayResetNode" : "LufsDisplayResetOwn");
        auto& w = rig.w();
        lufsDisplayStartMeasuring (rig, fromNode);
        rig.play ({ { -20.0, 5.0 } });
        ASSERT_EQ (rig.integrated.valueText, juce::String (rig.sourceRecord().integrated, 1));
        rig.integrated.setHighlighted (true);

        w.resetMeasurement();
        auto rest = LufsRig::Record {};
        rest.loudnessRange = -1.0f;
        EXPECT_EQ (w.getShownData(), rest);
        EXPECT_EQ (w.getTimerTenths(), 0);

        for (auto* readout : { &rig.integrated, &rig.shortTerm, &rig.range })
            EXPECT_EQ (readout->valueText, "---");

        EXPECT_EQ (rig.shortTerm.topLeftText, "0");
        EXPECT_EQ (rig.shortTerm.bottomLeftText, "0");
        EXPECT_EQ (rig.integrated.topLeftText, "---");
        EXPECT_FALSE (rig.integrated.isHighlighted());

        // The display restarts nothing: the source measures on until it restarts (by its user's
        // RESET, which reaches it as the display hears of it), and the display goes on showing
        // nothing of the old measurement meanwhile.
        rig.play ({ { -20.0, 0.2 } });
        EXPECT_GT (rig.sourceRecord().integrated, -21.0f);
        EXPECT_EQ (rig.integrated.valueText, "---");
        EXPECT_EQ (w.getTimerTenths(), 0);
        EXPECT_EQ (w.getShownData().momentaryMax, -120.0f);

        if (fromNode)
            rig.node.engine().resetMeasurement();
        else
            rig.own().engine().resetMeasurement();

        rig.silence (0.1);
        const auto r = rig.sourceRecord();
        EXPECT_EQ (r.integrated, -120.0f) << fromNode;
        EXPECT_EQ (r.truePeakMax, -120.0f) << fromNode;

        // The readouts show the new measurement.
        rig.play ({ { -20.0, 5.0 } });
        rig.settledFrame();
        lufsDisplayExpectReadouts (rig, rig.sourceRecord());
    }
}

// No readout reads "-0.0": a zero, or a negative value that rounds to zero, has no sign (the maxima
// beside the bars are in the table above).
TEST (QSDW_LufsComponent, NoTextShowsANegativeZero)
{
    for (const auto value : { -0.0f, -0.004f })
    {
        LufsRig rig ("LufsDisplayNegativeZero");
        rig.routeToNode();

        LufsRig::Record r;
        r.integrated = r.integratedMin = r.integratedMax = r.lastIntegrated = value;
        r.shortTerm = r.momentaryMax = r.truePeakMax = value;
        r.loudnessRange = -0.0f; // below 0 a range is none
        r.timerReached = 1;
        r.measuredTime = 5000.0;
        r.measurementNumber = 1;
        juce::ShmPayload payload {};
        juce::ShmPayloadCodec::encode (r, LufsRig::PlayState::PLAYING, rig.engineClock.nowSeconds(), payload);
        rig.nodeSide.access().publishRecord (rig.slot, 0x0010, payload);
        rig.manager().getWorker().runPass (0.01);
        rig.settledFrame();

        for (const auto* text : { &rig.integrated.valueText, &rig.integrated.topLeftText, &rig.integrated.bottomLeftText,
                                  &rig.shortTerm.valueText, &rig.range.valueText })
            EXPECT_EQ (*text, "0.0") << value;

    }
}

TEST (QSDW_LufsComponent, AClickOnAMaximumClearsItAndAsksForItsReset)
{
    LufsRig rig ("LufsDisplayMaxClick");
    auto& w = rig.w();
    lufsDisplayStartMeasuring (rig, false);
    rig.play ({ { -10.0, 1.0 } });

    struct Case
    {
        juce::Point<float> at;
        int trigger;
    };

    for (const auto& c : { Case { w.getMomentaryMaxArea().getCentre().toFloat(), 450 }, Case { w.getTruePeakMaxArea().getCentre().toFloat(), 448 } })
    {
        rig.play ({ { -10.0, 0.1 } });
        const auto before = static_cast<bool> (rig.na (c.trigger));
        w.mouseDown (qs::test::makeMouseEvent (w, c.at));
        EXPECT_NE (static_cast<bool> (rig.na (c.trigger)), before) << c.trigger;
        EXPECT_EQ (c.trigger == 450 ? w.getShownData().momentaryMax : w.getShownData().truePeakMax, -120.0f);
    }

    const auto triggers = std::pair { rig.na (448), rig.na (450) };
    w.mouseDown (qs::test::makeMouseEvent (w, { 400.0f, 400.0f }));
    EXPECT_EQ (std::pair (rig.na (448), rig.na (450)), triggers);
}

TEST (QSDW_LufsComponent, TheTimeTextRunsWhileTheTimerPropertyIsSelected)
{
    LufsRig rig ("LufsDisplayTimeText");
    auto& w = rig.w();
    EXPECT_TRUE (w.isTimeTextRunning());

    rig.routeToNode();
    rig.playNode();
    rig.play ({ { -20.0, 2.5 } });
    w.timerCallback();
    EXPECT_EQ (rig.slider.getValueBox().getText(), formatDuration (w.getTimerTenths()));
    EXPECT_GE (w.getTimerTenths(), 24);

    rig.setNa (371, 1);
    EXPECT_FALSE (w.isTimeTextRunning());
    const auto shown = rig.slider.getValueBox().getText();
    rig.play ({ { -20.0, 1.0 } });

    // The tenths keep counting from the data; the text waits for the TIMER property.
    EXPECT_GE (w.getTimerTenths(), 34);
    EXPECT_EQ (rig.slider.getValueBox().getText(), shown);

    rig.setNa (371, 0);
    EXPECT_TRUE (w.isTimeTextRunning());
    w.timerCallback();
    EXPECT_EQ (rig.slider.getValueBox().getText(), formatDuration (w.getTimerTenths()));
}

// A node measuring 7 LU below its target warns once its timer is reached: the integrated readout is
// highlighted.
TEST (QSDW_LufsComponent, AnOffTargetMeasurementHighlightsTheIntegratedReadout)
{
    LufsRig rig ("LufsDisplayWarning");
    rig.routeToNode();
    rig.node.engine().setTarget (-23.0f);
    rig.playNode();
    rig.play ({ { -30.0, 3.0 } });
    rig.settledFrame();

    ASSERT_NE (rig.sourceRecord().warningHeld, 0);
    EXPECT_TRUE (rig.integrated.isHighlighted());
    EXPECT_EQ (rig.integrated.getValueColour(), juce::Colour (0xFFFF0000));
}

// The bars and the scale drawn at scale 1.0 and 2.0: the loudness colour over the filled part,
// the background beyond it, and the scale image rendered at twice the size.
TEST (QSDW_LufsComponent, PaintsTheBarsAtBothScales)
{
    LufsRig rig ("LufsDisplayPaint");
    auto& w = rig.w();
    lufsDisplayStartMeasuring (rig, false);
    rig.play ({ { -23.0, 2.0 } });

    // Rendered at twice the size until the first paint, then at the size it is drawn at.
    EXPECT_EQ (w.getScaleImage().getBounds(), juce::Rectangle<int> (0, 0, 1600, 960));

    const auto end = w.getMomentaryBarFill().getRight();
    const auto peakEnd = w.getTruePeakBarFill().getRight();
    ASSERT_GT (end, 200.0f);
    const auto barColour = juce::Colour (0xFF98CFC9).withAlpha (static_cast<juce::uint8> (0xBF));
    const auto expected = juce::Colour (0xFF0B0909).overlaidWith (barColour);

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = qs::test::renderComponent (w, scale);
        EXPECT_EQ (w.getScaleImage().getBounds(), juce::Rectangle<int> (0, 0, juce::roundToInt (800 * scale), juce::roundToInt (480 * scale)));
        const auto at = [&image, scale] (float x, float y) { return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };

        // Between two ticks, inside and past the end of each bar.
        EXPECT_TRUE (qs::test::coloursClose (at (lufsDisplayTickX (3) + 9.0f, 122.0f), expected, 3)) << scale;
        EXPECT_TRUE (qs::test::coloursClose (at (end + 6.0f, 117.0f), juce::Colour (0xFF0B0909), 3)) << scale;
        EXPECT_TRUE (qs::test::coloursClose (at (lufsDisplayTickX (1) + 9.0f, 202.0f), expected, 3)) << scale;
        EXPECT_TRUE (qs::test::coloursClose (at (peakEnd + 6.0f, 197.0f), juce::Colour (0xFF0B0909), 3)) << scale;
    }
}
