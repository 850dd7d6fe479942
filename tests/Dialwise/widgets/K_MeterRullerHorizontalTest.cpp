#include "Dialwise/widgets/K_MeterRullerHorizontal.h"

#include "Dialwise/widgets/KMeterPalette.h"
#include "Dialwise/widgets/K_MeterDbToDimensionTranslator.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

/** The ruler as the K-meter places it: 660 x 252 at (50, 25) of its parent, over the bars. */
struct KMeterRulerRig
{
    explicit KMeterRulerRig (int mode)
    {
        translator.setLength (660.0f);
        setMode (mode);
        parent.setBounds (0, 0, 766, 296);
        parent.addAndMakeVisible (ruler);
        ruler.setBounds (50, 25, 660, 252);
    }

    void setMode (int mode)
    {
        translator.setMode (mode);
        ruler.setMode (mode);
    }

    K_MeterDbToDimensionTranslator translator;
    juce::Component parent;
    K_MeterRullerHorizontal ruler { translator };
};

juce::StringArray kMeterRulerTextsOf (const K_MeterRullerHorizontal::Labels& labels)
{
    juce::StringArray texts;

    for (int i = 0; i < labels.count; ++i)
        texts.add (labels.items[static_cast<size_t> (i)].text);

    return texts;
}

} // namespace

TEST (K_MeterRullerHorizontal, TicksAndLabelsFollowTheScale)
{
    struct KMeterRulerMarksCase
    {
        int mode;
        int ticks;
        float lastTickX; // on a 660 px ruler
        const char* extraLabels;
    };

    const std::vector<KMeterRulerMarksCase> cases {
        { 0, 19, 660.0f, "" },
        { 1, 20, 660.0f, "14" },
        { 2, 23, 660.0f, "14 16 18 20" },
        { 3, 0, 0.0f, "" }, // unknown: no ticks, the common labels only
    };

    const auto common = juce::StringArray::fromTokens ("-24 -20 -16 -12 -8 -4 0(85) 4 6 8 10 12", false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        EXPECT_EQ (K_MeterRullerHorizontal::numTicksOfMode (c.mode), c.ticks);

        auto expected = common;
        expected.addTokens (c.extraLabels, false);
        expected.removeEmptyStrings();
        EXPECT_EQ (kMeterRulerTextsOf (K_MeterRullerHorizontal::labelsOfMode (c.mode)), expected);

        KMeterRulerRig rig (c.mode);

        if (c.ticks > 0)
        {
            EXPECT_FLOAT_EQ (rig.ruler.tickX (K_MeterRullerHorizontal::tickDb (0)), 0.0f);
            EXPECT_NEAR (rig.ruler.tickX (K_MeterRullerHorizontal::tickDb (c.ticks - 1)), c.lastTickX, 0.01f);
        }

        // Each label's cell starts at its level, so that the text component's offset of half a cell
        // centres it on its tick.
        auto& labels = dynamic_cast<K_MeterRullerHorizontal::RullerTextComponentHorizontal&> (rig.ruler.getTextComponent());
        EXPECT_EQ (labels.getLabelCell (0.0f), juce::Rectangle<int> (static_cast<int> (rig.translator.dbToPixels (0.0f)), 0, 50, 18));
    }
}

TEST (K_MeterRullerHorizontal, TheLabelsSitInTheParentCentredOnTheBand)
{
    KMeterRulerRig rig (1);
    auto& labels = rig.ruler.getTextComponent();

    EXPECT_EQ (labels.getParentComponent(), &rig.parent);
    EXPECT_EQ (rig.parent.getIndexOfChildComponent (&labels), rig.parent.getIndexOfChildComponent (&rig.ruler) + 1);
    bool clicks = true, childClicks = true;
    labels.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);

    // Band (0, 111, 660, 30) in the ruler; labels 18 high, half a 50 px cell beyond each end.
    EXPECT_EQ (rig.ruler.getBand(), juce::Rectangle<int> (0, 111, 660, 30));
    EXPECT_EQ (labels.getBounds(), juce::Rectangle<int> (25, 25 + 117, 710, 18));
    EXPECT_EQ (rig.ruler.getLineLength(), 252.0f);

    // They follow the ruler's visibility and leave with it.
    EXPECT_TRUE (labels.isVisible());
    rig.ruler.setVisible (false);
    EXPECT_FALSE (labels.isVisible());

    rig.ruler.setTopLeftPosition (60, 25);
    EXPECT_EQ (labels.getX(), 35);

    rig.parent.removeChildComponent (&rig.ruler);
    EXPECT_EQ (labels.getParentComponent(), nullptr);
}

TEST (K_MeterRullerHorizontal, LinesCrossTheRulerAtTheTicksAtBothScales)
{
    for (const auto mode : { 0, 1, 2 })
    {
        KMeterRulerRig rig (mode);

        for (const auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << ", scale " << scale);
            const auto image = qs::test::renderComponent (rig.ruler, scale);
            const auto at = [&] (float x, float y) { return image.getPixelAt (static_cast<int> (std::floor (x * scale)), static_cast<int> (y * scale)); };

            for (int i = 1; i < K_MeterRullerHorizontal::numTicksOfMode (mode) - 1; ++i)
            {
                const auto x = rig.ruler.tickX (K_MeterRullerHorizontal::tickDb (i));

                // A line one unit wide centred on the tick covers at least half of one of the two
                // pixels it straddles; between two ticks nothing is drawn.
                const auto left = at (x - 0.5f, 50.0f), right = at (x + 0.5f, 50.0f);
                const auto line = left.getAlpha() >= right.getAlpha() ? left : right;
                EXPECT_GE (line.getAlpha(), 127) << i;
                EXPECT_TRUE (qs::test::coloursClose (line.withAlpha (1.0f), KMeterPalette::rulerLines, 6)) << i;
                EXPECT_EQ (at (x + 5.0f, 50.0f).getAlpha(), 0) << i;
                EXPECT_EQ (at (x, 120.0f), KMeterPalette::rulerBand) << i; // the band covers the lines
            }
        }
    }
}
