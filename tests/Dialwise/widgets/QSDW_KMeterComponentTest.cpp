#include "Dialwise/widgets/QSDW_KMeterComponent.h"

#include "Dialwise/widgets/KMeterPalette.h"
#include "tests/Dialwise/widgets/KMeterWidgetRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using qs::test::KMeterWidgetRig;
using KMeterSignal = qs::test::kmeter::Signal;
using KMeterSource = QSDW_KMeterComponent::Source;

/** The bars and holds of both channels, as the widget holds them, against a record: within a pixel
    of the 660 px scale. */
void kMeterComponentExpectShows (QSDW_KMeterComponent& widget, const QSDW_KMeterComponent::Record& record)
{
    const auto& t = widget.getTranslator();
    const auto near = [&t] (float shownDb, float expectedDb) { return std::abs (t.dbToPixels (shownDb) - t.dbToPixels (expectedDb)) <= 1.0f; };

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c == 0 ? "left" : "right");
        const auto i = static_cast<size_t> (c);
        EXPECT_PRED2 (near, widget.getPeakBar (c).getValue(), record.peak[i]);
        EXPECT_PRED2 (near, widget.getAverageBar (c).getValue(), record.rms[i]);
        EXPECT_PRED2 (near, widget.getPeakBar (c).getPeakValue(), record.peakMax[i]);
        EXPECT_PRED2 (near, widget.getAverageBar (c).getPeakValue(), record.rmsMax[i]);
        EXPECT_EQ (widget.getPeakReadout (c).getText(), QSDW_KMeterComponent::holdReadoutText (record.peakMax[i]));
        EXPECT_EQ (widget.getAverageReadout (c).getText(), QSDW_KMeterComponent::holdReadoutText (record.rmsMax[i]));
        EXPECT_EQ (widget.getOverLabel (c).getText(), QSDW_KMeterComponent::overCountText (record.overCount[i]));
    }
}

juce::String kMeterComponentTestName (const char* base)
{
    return juce::String (base) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

} // namespace

TEST (QSDW_KMeterComponent, OverCountsAndHoldsReadAsTheirTexts)
{
    struct KMeterCountCase
    {
        std::uint64_t count;
        const char* text;
    };

    const std::vector<KMeterCountCase> counts {
        { 0, "0" }, { 17, "17" }, { 9999, "9999" }, { 10000, "1.000*10^4" }, { 25000, "2.500*10^4" },
        { 12345, "1.235*10^4" }, { 99994, "9.999*10^4" },
        // A mantissa that rounds up to 10 moves on to the next power.
        { 99999, "1.000*10^5" }, { 999999, "1.000*10^6" }, { 100000, "1.000*10^5" },
        { std::numeric_limits<std::uint64_t>::max(), "1.845*10^19" },
    };

    for (const auto& c : counts)
        EXPECT_EQ (QSDW_KMeterComponent::overCountText (c.count), c.text) << c.count;

    struct KMeterHoldCase
    {
        float db;
        const char* text;
    };

    const std::vector<KMeterHoldCase> holds {
        { 3.04f, "3.0" }, { -6.0f, "-6.0" }, { -65.9f, "-65.9" }, { -0.04f, "0.0" },
        { -66.0f, "---" }, { -140.0f, "---" }, { std::numeric_limits<float>::quiet_NaN(), "---" },
    };

    for (const auto& h : holds)
        EXPECT_EQ (QSDW_KMeterComponent::holdReadoutText (h.db), h.text) << h.db;
}

TEST (QSDW_KMeterComponent, LaysItsPartsOutAtFixedPlaces)
{
    KMeterWidgetRig rig (kMeterComponentTestName ("KmtrLayout").toStdString());
    auto& w = *rig.widget;

    struct KMeterPlace
    {
        juce::Component* part;
        juce::Rectangle<int> bounds;
    };

    const std::vector<KMeterPlace> places {
        { &w.getPeakBar (0), { 50, 25, 660, 30 } },      { &w.getPeakCaption (0), { -3, 25, 50, 30 } },
        { &w.getPeakDiode (0), { 712, 25, 10, 30 } },    { &w.getPeakReadout (0), { 715, 25, 50, 30 } },
        { &w.getChannelLabel (0), { -3, 55, 50, 30 } },  { &w.getOverLabel (0), { 675, 55, 90, 30 } },
        { &w.getAverageBar (0), { 50, 85, 660, 30 } },   { &w.getAverageCaption (0), { -3, 85, 50, 30 } },
        { &w.getAverageDiode (0), { 712, 85, 10, 30 } }, { &w.getAverageReadout (0), { 715, 85, 50, 30 } },
        { &w.getAverageBar (1), { 50, 185, 660, 30 } },  { &w.getAverageCaption (1), { -3, 185, 50, 30 } },
        { &w.getAverageDiode (1), { 712, 185, 10, 30 } }, { &w.getAverageReadout (1), { 715, 185, 50, 30 } },
        { &w.getChannelLabel (1), { -3, 215, 50, 30 } }, { &w.getOverLabel (1), { 675, 215, 90, 30 } },
        { &w.getPeakBar (1), { 50, 245, 660, 30 } },     { &w.getPeakCaption (1), { -3, 245, 50, 30 } },
        { &w.getPeakDiode (1), { 712, 245, 10, 30 } },   { &w.getPeakReadout (1), { 715, 245, 50, 30 } },
        { &w.getRuler(), { 50, 25, 660, 252 } },
    };

    for (const auto& p : places)
    {
        EXPECT_EQ (p.part->getBounds(), p.bounds) << p.part->getName();
        EXPECT_EQ (p.part->getParentComponent(), &w);
    }

    EXPECT_EQ (w.getResetArea(), juce::Rectangle<int> (-3, 25, 768, 252));
    EXPECT_EQ (w.getTranslator().getLength(), 660.0f);
    EXPECT_EQ (w.getPeakCaption (1).getText(), "PEAK");
    EXPECT_EQ (w.getAverageCaption (0).getText(), "AVG");
    EXPECT_EQ (w.getChannelLabel (1).getText(), "RIGHT");

    // The ruler's ticks and labels lie over the bars; each diode's glow sits right behind it.
    const auto z = [&w] (juce::Component& c) { return w.getIndexOfChildComponent (&c); };
    EXPECT_GT (z (w.getRuler()), z (w.getPeakBar (1)));
    EXPECT_EQ (z (w.getRuler().getTextComponent()), z (w.getRuler()) + 1);
    EXPECT_EQ (z (w.getPeakDiode (0).getNeuItself()) + 1, z (w.getPeakDiode (0)));
}

TEST (QSDW_KMeterComponent, SettingsFollowTheirParameters)
{
    KMeterWidgetRig rig (kMeterComponentTestName ("KmtrSettings").toStdString());
    auto& w = *rig.widget;
    auto& params = rig.params();

    // Scale mode: the shared translator and the ruler take it, also a mode beyond the table.
    for (const auto mode : { 0, 2, 7, 1 })
    {
        params.setNaParam (nullptr, 24, mode);
        EXPECT_EQ (w.getTranslator().getMode(), mode);
        EXPECT_EQ (w.getRuler().getMode(), mode);
    }

    // The right side's widget does not follow the left side's ids.
    QSDW_KMeterComponent right (*rig.main, 1, rig.frames);
    params.setNaParam (nullptr, 30, 0);
    params.setNaParam (nullptr, 24, 2);
    EXPECT_EQ (right.getTranslator().getMode(), 0);

    params.setNaParam (nullptr, 25, false);
    EXPECT_FALSE (w.getPeakBar (1).hasStandardColours());
    params.setNaParam (nullptr, 25, true);

    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (w.getPeakBar (c).hasStandardColours() && w.getAverageBar (c).hasStandardColours());

    params.setNaParam (nullptr, 27, false);
    EXPECT_FALSE (w.isShowingPeaks());
    EXPECT_FALSE (w.getAverageBar (0).isShowingPeak());
    params.setNaParam (nullptr, 27, true);
    EXPECT_TRUE (w.getAverageBar (0).isShowingPeak());

    params.setNaParam (nullptr, 26, false);
    EXPECT_FALSE (w.getOverLabel (0).isVisible());
    params.setNaParam (nullptr, 26, true);
    EXPECT_TRUE (w.getOverLabel (1).isVisible());
    EXPECT_EQ (w.getOverLabel (1).getText(), "0");
}

TEST (QSDW_KMeterComponent, TheNodeEntryChoosesTheSource)
{
    KMeterWidgetRig rig (kMeterComponentTestName ("KmtrSource").toStdString());
    EXPECT_EQ (rig.widget->getSource(), KMeterSource::fallOnly);

    rig.routeToOwnInput();
    EXPECT_EQ (rig.widget->getSource(), KMeterSource::local);

    rig.routeToNode();
    EXPECT_EQ (rig.widget->getSource(), KMeterSource::node);

    rig.unroute();
    EXPECT_EQ (rig.widget->getSource(), KMeterSource::fallOnly);

    // A block of another size or no block at all is no entry.
    rig.params().setNaParam (nullptr, 398, juce::var (juce::MemoryBlock (12, true)));
    EXPECT_EQ (rig.widget->getSource(), KMeterSource::fallOnly);
}

TEST (QSDW_KMeterComponent, ShowsTheLiveValuesOfItsSourceWithinAPixel)
{
    struct KMeterLiveCase
    {
        bool ownInput;
        KMeterSignal signal;
    };

    for (const auto& c : { KMeterLiveCase { true, KMeterSignal::sine1k }, KMeterLiveCase { true, KMeterSignal::pinkNoise },
                           KMeterLiveCase { false, KMeterSignal::sine1k }, KMeterLiveCase { false, KMeterSignal::pinkNoise } })
    {
        SCOPED_TRACE (testing::Message() << (c.ownInput ? "own input, " : "node, ") << qs::test::kmeter::nameOf (c.signal));
        KMeterWidgetRig rig (kMeterComponentTestName (c.ownInput ? "KmtrLiveOwn" : "KmtrLiveNode").toStdString() + (c.signal == KMeterSignal::sine1k ? "Sine" : "Pink"));

        if (c.ownInput)
            rig.routeToOwnInput();
        else
            rig.routeToNode();

        rig.play (c.signal, 2.0);
        rig.settledFrame();

        const auto record = rig.sourceRecord();
        kMeterComponentExpectShows (*rig.widget, record);

        // On K-14 a -20 dBFS sine peaks at -6 dB and its RMS reads 3 dB lower; the noise's RMS is
        // -20 dBFS, its peaks well above.
        auto& w = *rig.widget;

        for (int c2 = 0; c2 < 2; ++c2)
        {
            if (c.signal == KMeterSignal::sine1k)
            {
                EXPECT_NEAR (w.getPeakBar (c2).getValue(), -6.0f, 0.05f);
                EXPECT_NEAR (w.getAverageBar (c2).getValue(), -9.01f, 0.05f);
                EXPECT_NEAR (w.getPeakBar (c2).getPeakValue(), -6.0f, 0.05f);
            }
            else
            {
                EXPECT_NEAR (w.getAverageBar (c2).getValue(), -6.0f, 1.0f);
                EXPECT_GT (w.getPeakBar (c2).getPeakValue(), w.getAverageBar (c2).getPeakValue() + 6.0f);
            }
        }
    }
}

TEST (QSDW_KMeterComponent, ANodeReachesTheFullScaleOfTheSidesScale)
{
    // A 1 kHz sine at +4 dBFS reads 24 dB on K-20: the bars stop at full scale (+20 dB, and 0.1 dB
    // above), as the node's own engine shows them, and the holds go on to the true level.
    KMeterWidgetRig rig (kMeterComponentTestName ("KmtrK20").toStdString(), 2);
    auto& w = *rig.widget;
    rig.routeToNode();
    rig.play (KMeterSignal::sine1k, 1.0, 15.85f);
    rig.settledFrame();

    QSDW_KMeterComponent::Record nodeEngine;
    rig.node.engine().readNewest ([&nodeEngine] (const QSDW_KMeterComponent::Record& r, double) { nodeEngine = r; });
    ASSERT_NEAR (nodeEngine.peak[0], 20.1f, 0.01f);

    kMeterComponentExpectShows (w, rig.sourceRecord());

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR (w.getPeakBar (c).getValue(), nodeEngine.peak[static_cast<size_t> (c)], 0.01f);
        EXPECT_EQ (w.getTranslator().dbToPixels (w.getPeakBar (c).getValue()), 660.0f);
        EXPECT_NEAR (w.getPeakBar (c).getPeakValue(), 24.0f, 0.05f);
    }
}

TEST (QSDW_KMeterComponent, ThePeakHoldTimeSetsHowLongTheHoldsStay)
{
    // NA 387, shared by both screens: "short" holds 2 s, "long" 6 s, "inf" until the next rise. The
    // holds are made by the processor's engine (own input) and by the side's node updater.
    struct KMeterHoldTimeCase
    {
        int choice;
        double silentSeconds;
        bool stillHeld;
    };

    const std::vector<KMeterHoldTimeCase> cases { { 0, 2.5, false }, { 1, 2.5, true }, { 1, 7.0, false }, { 2, 30.0, true } };

    for (const auto ownInput : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << (ownInput ? "own input" : "node") << ", choice " << c.choice << ", " << c.silentSeconds << " s");
            KMeterWidgetRig rig (kMeterComponentTestName (ownInput ? "KmtrHoldOwn" : "KmtrHoldNode").toStdString() + std::to_string (c.choice)
                                 + std::to_string (static_cast<int> (c.silentSeconds)));
            rig.params().setNaParam (nullptr, 387, c.choice);

            if (ownInput)
                rig.routeToOwnInput();
            else
                rig.routeToNode();

            auto& w = *rig.widget;
            rig.play (KMeterSignal::sine1k, 1.0);
            rig.settledFrame();
            ASSERT_NEAR (w.getPeakBar (0).getPeakValue(), -6.0f, 0.05f);

            rig.play (KMeterSignal::sine1k, c.silentSeconds, 0.0f);
            rig.settledFrame();
            EXPECT_LT (w.getPeakBar (1).getValue(), -50.0f) << "silent";

            if (c.stillHeld)
            {
                EXPECT_NEAR (w.getPeakBar (1).getPeakValue(), -6.0f, 0.05f);
            }
            else
            {
                EXPECT_LT (w.getPeakBar (1).getPeakValue(), -11.0f);
            }
        }
    }
}

TEST (QSDW_KMeterComponent, WithoutANodeItFallsOnItsOwnTheSameAtAnyFrameRate)
{
    for (const auto frameMs : { 33, 16, 7 })
    {
        SCOPED_TRACE (frameMs);
        KMeterWidgetRig rig (kMeterComponentTestName ("KmtrFall").toStdString() + std::to_string (frameMs));
        auto& w = *rig.widget;
        rig.routeToNode();
        rig.play (KMeterSignal::sine1k, 1.0);
        rig.settledFrame();

        const auto peak = w.getPeakBar (0).getValue();
        const auto hold = w.getPeakBar (0).getPeakValue();
        const auto nodeRecord = rig.sourceRecord();

        // Unassigned (the drop target's remove button): from the next frame on the levels fall by
        // 20 dB/s and the holds by 10 dB/s, by the frames' own time.
        rig.unroute();
        const auto frames = 1200 / frameMs;

        for (int f = 0; f < frames; ++f)
            rig.frames.frame (static_cast<juce::uint32> (frameMs));

        const auto seconds = static_cast<float> (frames * frameMs) / 1000.0f;
        EXPECT_NEAR (w.getPeakBar (0).getValue(), peak - 20.0f * seconds, 0.01f);
        EXPECT_NEAR (w.getPeakBar (0).getPeakValue(), hold - 10.0f * seconds, 0.01f);

        // The node's updater, read by the nodes manager's thread, is left as it was.
        EXPECT_EQ (rig.sourceRecord(), nodeRecord);

        // Down to the floor; the readouts go blank on the way.
        EXPECT_TRUE (rig.frames.framesUntil ([&w] { return w.getData() == QSDW_KMeterComponent::Record {}; }, static_cast<juce::uint32> (frameMs), 100000));
        EXPECT_EQ (w.getPeakBar (0).getPeakValue(), -140.0f);
        EXPECT_EQ (w.getPeakReadout (0).getText(), "---");
        EXPECT_EQ (w.getAverageReadout (1).getText(), "---");
    }
}

TEST (QSDW_KMeterComponent, FramesRunOnlyWhileVisibleAndTheFirstCountsAsAThirtiethOfASecond)
{
    KMeterWidgetRig rig (kMeterComponentTestName ("KmtrFrames").toStdString());
    auto& w = *rig.widget;
    rig.routeToNode();
    rig.play (KMeterSignal::sine1k, 1.0);
    rig.unroute();
    rig.frames.frame (16);

    w.setVisible (false);
    EXPECT_FALSE (w.isReceivingFrames());
    EXPECT_EQ (rig.frames.getNumAttachments(), 0);

    const auto peak = w.getPeakBar (0).getValue();
    rig.frames.frame (500);
    EXPECT_EQ (w.getPeakBar (0).getValue(), peak);

    // Shown again after half a second: the first frame counts 1/30 s, the next its own 10 ms.
    w.setVisible (true);
    EXPECT_TRUE (w.isReceivingFrames());
    rig.frames.frame (500);
    EXPECT_NEAR (w.getPeakBar (0).getValue(), peak - 20.0f / 30.0f, 0.001f);
    rig.frames.frame (10);
    EXPECT_NEAR (w.getPeakBar (0).getValue(), peak - 20.0f / 30.0f - 0.2f, 0.001f);
}

TEST (QSDW_KMeterComponent, AClickOnTheMetersClearsTheReadoutsUntilTheNextFrame)
{
    KMeterWidgetRig rig (kMeterComponentTestName ("KmtrReset").toStdString());
    auto& w = *rig.widget;
    rig.routeToNode();

    // Above full scale: the node counts overs.
    rig.play (KMeterSignal::sine1k, 0.5, 12.0f);
    ASSERT_NE (w.getOverLabel (0).getText(), "0");

    // Outside the meters: nothing.
    w.mouseDown (qs::test::makeMouseEvent (w, { 400.0f, 10.0f }));
    EXPECT_NE (w.getOverLabel (0).getText(), "0");

    // On a bar (the click passes through the bars and the ruler to the widget).
    EXPECT_EQ (w.getComponentAt (400, 40), &w);
    w.mouseDown (qs::test::makeMouseEvent (w, { 400.0f, 40.0f }));

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (w.getPeakReadout (c).getText(), "-inf");
        EXPECT_EQ (w.getAverageReadout (c).getText(), "-inf");
        EXPECT_EQ (w.getOverLabel (c).getText(), "0");
        EXPECT_FALSE (w.getPeakDiode (c).isClipped());
    }

    // The source keeps its holds and counts: the next frame shows them again.
    rig.settledFrame();
    kMeterComponentExpectShows (w, rig.sourceRecord());
    EXPECT_NE (w.getOverLabel (0).getText(), "0");
}

TEST (QSDW_KMeterComponent, PaintsTheLiveBarsAtBothScales)
{
    KMeterWidgetRig rig (kMeterComponentTestName ("KmtrPaint").toStdString());
    auto& w = *rig.widget;
    rig.routeToNode();
    rig.params().setNaParam (nullptr, 27, false); // no peak markers in the way
    rig.play (KMeterSignal::sine1k, 1.0);
    rig.settledFrame();

    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = qs::test::renderComponent (w, scale);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (766 * scale));

        const auto at = [&] (float x, float y) { return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };

        // The left peak bar (y 25 to 55) ends at its value: lit before, faint after (between ticks).
        const auto end = 50.0f + w.getTranslator().dbToPixels (w.getPeakBar (0).getValue());
        EXPECT_TRUE (qs::test::coloursClose (at (end - 4.0f, 40.0f), KMeterPalette::standardLowMiddle, 3)) << at (end - 4.0f, 40.0f).toDisplayString (true);
        EXPECT_LT (at (end + 4.0f, 40.0f).getAlpha(), 30);

        // The ruler's dark band runs across the middle.
        EXPECT_EQ (at (300.0f, 150.0f), KMeterPalette::rulerBand);
    }
}
