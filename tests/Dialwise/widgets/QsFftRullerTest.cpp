/*
 * Checks the rulers behind the spectrum and correlation displays by reading back the paths they
 * build. A helper walks a grid path and returns the centre of each line in one direction, which
 * the tests compare with expected positions. A counting subclass shows when paths are rebuilt:
 * changes mark the ruler, and the next paint rebuilds once. Other tests cover the label texts and
 * check the band labels against the centres used by the analyser.
 */
#include "Dialwise/widgets/QSDW_MultiBandCorrelRuller.h"
#include "Dialwise/widgets/QSDW_RtaRuller.h"
#include "Dialwise/widgets/QsFftRuller.h"
#include "framework/metering/SpectrumBandAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

/** Counts the rebuilds of each path. */
template <typename Base>
struct QsFftRullerCounting : Base
{
    void buildLabelPath (juce::Path& path) override
    {
        ++labelBuilds;
        Base::buildLabelPath (path);
    }

    void buildGridPath (juce::Path& path) override
    {
        ++gridBuilds;
        Base::buildGridPath (path);
    }

    int labelBuilds = 0, gridBuilds = 0;
};

/** The y of the horizontal strips of a grid path (each line a separate closed sub-path), in order. */
std::vector<float> QsFftRullerLineCentres (const juce::Path& path, bool horizontal)
{
    std::vector<float> centres;
    juce::Path::Iterator it (path);
    // The bounding box of the sub-path being read; its longer side tells the line's direction.
    float x0 = 0.0f, x1 = 0.0f, y0 = 0.0f, y1 = 0.0f;
    bool open = false;

    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
        {
            // Collapses the box to the starting point, so nothing carries over from the line
            // before.
            x0 = x1 = it.x1;
            y0 = y1 = it.y1;
            open = true;
        }
        else if (it.elementType == juce::Path::Iterator::lineTo && open)
        {
            x0 = std::min (x0, it.x1);
            x1 = std::max (x1, it.x1);
            y0 = std::min (y0, it.y1);
            y1 = std::max (y1, it.y1);
        }
        else if (it.elementType == juce::Path::Iterator::closePath && open)
        {
            // A strip wider than it is high counts as horizontal. Its centre is the mean of its
            // two long edges, so a strip from y 8.5 to 9.5 gives 9.
            if (horizontal == (x1 - x0 > y1 - y0))
                centres.push_back (horizontal ? (y0 + y1) / 2.0f : (x0 + x1) / 2.0f);

            open = false;
        }
    }

    return centres;
}

} // namespace

TEST (QsFftRuller, DefaultGridHasLevelLinesByStepAndFrequencyLinesAtEachMultipleOfADecade)
{
    QsFftRullerCounting<juce::qs::gui_meter::QsFftRuller> ruler;
    ruler.setSize (0, 0, 1000, 200);

    // -90 .. 0 dB: lines every 10 dB, the top and bottom left out.
    const auto levels = QsFftRullerLineCentres (ruler.getGridPath(), true);
    // The lines at -10 to -80 dB make eight.
    ASSERT_EQ (levels.size(), 8u);

    for (size_t k = 0; k < levels.size(); ++k)
        EXPECT_NEAR (levels[k], ruler.levelToY (-10.0f * static_cast<float> (k + 1)), 1.0e-3f);

    // 20 .. 90, 100 .. 900, 1000 .. 9000, 10000 and 20000 Hz: never at 10 Hz itself.
    std::vector<float> expected;

    // The first decade starts at 2 and gives 8 lines, the next two give 9 each, and the two added
    // below make 28.
    for (const auto decade : { 10.0f, 100.0f, 1000.0f })
        for (int m = decade == 10.0f ? 2 : 1; m <= 9; ++m)
            expected.push_back (static_cast<float> (m) * decade);

    expected.push_back (10000.0f);
    expected.push_back (20000.0f);

    const auto frequencies = QsFftRullerLineCentres (ruler.getGridPath(), false);
    ASSERT_EQ (frequencies.size(), expected.size());

    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR (frequencies[k], ruler.frequencyToX (expected[k]), 1.0e-2f) << expected[k];

    // The level step follows the span.
    for (const auto& [minDb, step] : std::vector<std::pair<float, float>> { { -39.0f, 5.0f }, { -40.0f, 10.0f }, { -99.0f, 10.0f }, { -100.0f, 20.0f } })
    {
        // The step is worked out from minDb on each call, so no repaint is needed. The cases fix
        // the limits: 5 dB below a span of 40, 10 from 40 up to 99, and 20 at 100.
        ruler.minDb = minDb;
        EXPECT_EQ (ruler.levelStep(), step) << minDb;
    }

    EXPECT_EQ (juce::qs::gui_meter::QsFftRuller::frequencyLabelText (500.0f), "500");
    EXPECT_EQ (juce::qs::gui_meter::QsFftRuller::frequencyLabelText (2000.0f), "2k");
    EXPECT_EQ (juce::qs::gui_meter::QsFftRuller::frequencyLabelText (2500.0f), "2.5k");
}

TEST (QsFftRuller, PathsAreRebuiltOnceAfterAnyNumberOfChanges)
{
    QsFftRullerCounting<QSDW_RtaRuller> ruler;
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);

    // A paint alone builds nothing; some change has to mark the ruler first.
    ruler.paint (g);
    EXPECT_EQ (ruler.labelBuilds, 0); // nothing marked yet

    // Two different sizes in a row mark the ruler twice, but the first paint clears the mark, so
    // the second finds nothing to do.
    ruler.setSize (0, 0, 770, 450);
    ruler.setSize (0, 0, 770, 451);
    ruler.paint (g);
    ruler.paint (g);
    EXPECT_EQ (ruler.labelBuilds, 1);
    EXPECT_EQ (ruler.gridBuilds, 1);

    ruler.minDb = -24.0f;
    // minDb is a plain field, so the assignment is followed by an explicit mark.
    ruler.markDirty();
    ruler.paint (g);
    EXPECT_EQ (ruler.labelBuilds, 2);
    EXPECT_EQ (ruler.gridBuilds, 2);
}

TEST (QSDW_RtaRuller, FiveLevelLinesFromTheTopToTheFirstLabelRow)
{
    struct Case
    {
        int height;
        std::vector<float> lines;
    };

    // Without a size the ruler lays out for 1000 x 200: the first label row at 168.
    for (const auto& c : std::vector<Case> { { 450, { 9.0f, 111.25f, 213.5f, 315.75f, 418.0f } },
                                             { 200, { 9.0f, 48.75f, 88.5f, 128.25f, 168.0f } } })
    {
        QSDW_RtaRuller ruler;

        // The 200 case keeps the default layout size and marks the ruler by hand.
        if (c.height != 200)
            ruler.setSize (0, 0, 770, c.height);
        else
            ruler.markDirty();

        const auto& grid = ruler.getGridPath();
        // Five evenly spaced lines run from 9 to the height less 32. For 450 that is 9 to 418 in
        // steps of 102.25, and for 200 it is 9 to 168 in steps of 39.75. Quarters are exact in a
        // float, so the lists can be compared directly.
        EXPECT_EQ (QsFftRullerLineCentres (grid, true), c.lines) << c.height;
        EXPECT_FLOAT_EQ (grid.getBounds().getX(), 40.0f);
        EXPECT_FLOAT_EQ (grid.getBounds().getRight(), (c.height == 200 ? 1000.0f : 770.0f) - 40.0f);
    }
}

TEST (QSDW_RtaRuller, LevelLabelsFollowTheFloorRoundedToEven)
{
    struct Case
    {
        float minDb;
        juce::StringArray labels;
    };

    // Each set steps by a quarter of its lowest label: 24, 12 and 6.
    const juce::StringArray deep { "-24", "-48", "-72", "-96" }, middle { "-12", "-24", "-36", "-48" }, shallow { "-6", "-12", "-18", "-24" };

    // The floor is rounded before a set is chosen: -95.5 counts as -96 and gets the deep set,
    // while -95.4 counts as -95 and gets the middle one. Floors below -96 keep the deep set.
    for (const auto& c : std::vector<Case> { { -96.0f, deep }, { -120.0f, deep }, { -95.5f, deep }, { -95.4f, middle }, { -48.0f, middle },
                                             { -47.6f, middle }, { -47.4f, shallow }, { -24.0f, shallow }, { 0.0f, shallow } })
        EXPECT_EQ (QSDW_RtaRuller::levelLabels (c.minDb), c.labels) << c.minDb;
}

TEST (QSDW_RtaRuller, BandLabelsNameTheCentresTheSpectrumEngineUses)
{
    using Analyser = juce::qs::dsp_meter::SpectrumBandAnalyser;

    // The k takes the place of the decimal point, so "2k7" is 2700 Hz.
    const std::vector<std::pair<int, const char*>> samples { { 0, "30" },   { 1, "38" },   { 5, "92" },   { 10, "282" }, { 15, "866" },
                                                             { 16, "1k1" }, { 20, "2k7" }, { 25, "8k1" }, { 26, "10k" }, { 27, "13k" },
                                                             { 29, "20k" } };

    for (const auto& [band, text] : samples)
        EXPECT_EQ (QSDW_RtaRuller::bandLabel (band), text) << band;

    // Every label is the engine's centre to two figures or better.
    for (int band = 0; band < QSDW_RtaRuller::numBands; ++band)
    {
        const auto label = QSDW_RtaRuller::bandLabel (band);
        const auto k = label.indexOfChar ('k');
        // Turns the label back into hertz: "2k7" becomes "2.7" times 1000, and "10k" becomes "10."
        // and so 10000. Without a k the text is already in hertz.
        const auto value = k < 0 ? label.getDoubleValue()
                                 : (label.substring (0, k) + "." + label.substring (k + 1)).getDoubleValue() * 1000.0;
        EXPECT_NEAR (value / Analyser::bandCentreHz (band), 1.0, 0.05) << band << " " << label;
    }
}

TEST (QSDW_RtaRuller, LabelsSitUnderTheBandSlotsInTwoRowsAndBesideTheLines)
{
    QSDW_RtaRuller ruler;
    // Set before the size, so the labels built afterwards already use this floor.
    ruler.minDb = -96.0f;
    ruler.setSize (0, 0, 770, 450);
    const auto bounds = ruler.getLabelPath().getBounds();

    // Band labels from x 35 to 23 × 29 + 68, rows 418 and 430 (20 high); level labels in 38-wide
    // columns at both sides, from y -1.
    EXPECT_GE (bounds.getX(), 0.0f);
    EXPECT_LE (bounds.getRight(), 770.0f);
    EXPECT_GE (bounds.getY(), -1.0f);
    EXPECT_LE (bounds.getBottom(), 450.0f);

    QSDW_MultiBandCorrelRuller correlation;
    correlation.setSize (0, 0, 770, 370);
    // The same spacing rule as the spectrum ruler: from 9 to 370 less 32, in steps of 82.25.
    EXPECT_EQ (QsFftRullerLineCentres (correlation.getGridPath(), true), (std::vector<float> { 9.0f, 91.25f, 173.5f, 255.75f, 338.0f }));
    EXPECT_EQ (QSDW_MultiBandCorrelRuller::frequencyLabels().size(), 30);
    EXPECT_EQ (QSDW_MultiBandCorrelRuller::frequencyLabels()[0], "25");
    EXPECT_EQ (QSDW_MultiBandCorrelRuller::frequencyLabels()[29], "20k");
    EXPECT_EQ (correlation.labelColour, juce::Colour (0xffd9d9d9));
    // The label colour at about a quarter of its opacity, so the lines stay behind the text.
    EXPECT_EQ (correlation.gridColour, juce::Colour (0x40d9d9d9));

    const auto labels = correlation.getLabelPath().getBounds();
    EXPECT_GE (labels.getY(), -1.0f);
    EXPECT_LE (labels.getBottom(), 370.0f);
    EXPECT_GT (labels.getBottom(), 350.0f); // the lower row of band labels
}
