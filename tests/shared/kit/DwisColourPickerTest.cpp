#include "shared/kit/DwisColourPicker.h"

#include "tests/framework/params/TestParamsManager.h"
#include "tests/framework/plugin/TestProcessor.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{

using Picker = DwisColourPicker;
using qs::test::makeMouseEvent;

/** An editor whose scale is editor-local parameter 0. */
struct ScaledPickerEditor final : public juce::QsPluginEditor
{
    ScaledPickerEditor (juce::AudioProcessor& p, double scale) : juce::QsPluginEditor (p)
    {
        setScaleParamId (addEditorParam (scale));
    }
};

/** Counts the change messages it hears and keeps the picker's colour at each. */
struct ChipOwner final : public Picker::Listener
{
    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        if (auto* picker = dynamic_cast<Picker*> (source))
            colours.push_back (picker->getCurrentColour());
    }

    std::vector<juce::uint32> colours;
};

/** The slow, obvious nearest entry: the first of the smallest squared RGB distances. */
int referenceNearest (juce::uint32 colour)
{
    std::vector<int> distances;

    for (int i = 0; i < Picker::numSwatches; ++i)
    {
        const juce::Colour a (colour), b (Picker::getPaletteColour (i));
        const auto dr = a.getRed() - b.getRed(), dg = a.getGreen() - b.getGreen(), db = a.getBlue() - b.getBlue();
        distances.push_back (dr * dr + dg * dg + db * db);
    }

    return static_cast<int> (std::min_element (distances.begin(), distances.end()) - distances.begin());
}

juce::Point<float> centreOf (juce::Rectangle<int> r)
{
    return r.toFloat().getCentre();
}

TEST (DwisColourPicker, PaletteIsTwentyFourHuesInFourShadesRowMajor)
{
    struct Case
    {
        int row, column;
        juce::uint32 colour;
    };

    for (const auto& c : { Case { 0, 0, 0xFFEF4206 }, Case { 3, 0, 0xFF611806 }, Case { 0, 5, 0xFFF7AD0A },
                           Case { 1, 11, 0xFF27BA49 }, Case { 2, 17, 0xFF173D9D }, Case { 0, 23, 0xFFEF07C3 },
                           Case { 3, 23, 0xFF68054D } })
        EXPECT_EQ (Picker::getPaletteColour (c.row * 24 + c.column), c.colour) << c.row << "/" << c.column;

    std::set<juce::uint32> distinct;

    for (int i = 0; i < Picker::numSwatches; ++i)
    {
        distinct.insert (Picker::getPaletteColour (i));
        EXPECT_EQ (Picker::findNearestPaletteIndex (Picker::getPaletteColour (i)), i) << "an entry is its own nearest";

        // Within a hue column the shades darken row by row.
        if (i >= Picker::numColumns)
        {
            EXPECT_LT (juce::Colour (Picker::getPaletteColour (i)).getBrightness(),
                       juce::Colour (Picker::getPaletteColour (i - Picker::numColumns)).getBrightness());
        }
    }

    EXPECT_EQ (distinct.size(), 96u);
    EXPECT_EQ (Picker::getPaletteColour (-1), 0u);
    EXPECT_EQ (Picker::getPaletteColour (96), 0u);
}

TEST (DwisColourPicker, SnapsToTheNearestEntryIgnoringAlphaAndTheFirstOnATie)
{
    // The node's default colour lands on column 5 of the brightest shade (squared distance 765).
    EXPECT_EQ (Picker::findNearestPaletteIndex (0xFFE3A018), 5);
    EXPECT_EQ (Picker::findNearestPaletteIndex (0x00E3A018), 5);

    int ties = 0;

    // Sweep a coarse grid of the RGB cube against the slow reference.
    for (juce::uint32 r = 0; r < 256; r += 17)
        for (juce::uint32 g = 0; g < 256; g += 17)
            for (juce::uint32 bl = 0; bl < 256; bl += 17)
            {
                const auto colour = 0xFF000000u | (r << 16) | (g << 8) | bl;
                EXPECT_EQ (Picker::findNearestPaletteIndex (colour), referenceNearest (colour)) << std::hex << colour;
            }

    // Colours equally far from two entries, the nearer ones: the lower index wins.
    for (juce::uint32 r = 0; r < 256 && ties == 0; ++r)
        for (juce::uint32 g = 0; g < 256 && ties == 0; g += 3)
        {
            const auto colour = 0xFF000000u | (r << 16) | (g << 8) | 0x08u;
            const auto nearest = referenceNearest (colour);
            const juce::Colour c (colour), n (Picker::getPaletteColour (nearest));
            const auto best = juce::square (c.getRed() - n.getRed()) + juce::square (c.getGreen() - n.getGreen())
                              + juce::square (c.getBlue() - n.getBlue());

            for (int j = nearest + 1; j < Picker::numSwatches; ++j)
            {
                const juce::Colour o (Picker::getPaletteColour (j));
                const auto d = juce::square (c.getRed() - o.getRed()) + juce::square (c.getGreen() - o.getGreen())
                               + juce::square (c.getBlue() - o.getBlue());

                if (d == best)
                {
                    ++ties;
                    EXPECT_EQ (Picker::findNearestPaletteIndex (colour), nearest) << "the lower index wins a tie";
                }
            }
        }

    EXPECT_GT (ties, 0) << "the sweep should meet at least one tie";
}

TEST (DwisColourPicker, LaysOutTheSwatchesAndSnapsItsFirstColourAtScaleOne)
{
    Picker picker (nullptr, true);
    EXPECT_EQ (picker.getCurrentColour(), 0u);

    picker.setSize (769, 150);

    // The initial transparent black snaps to the darkest red.
    EXPECT_EQ (picker.getCurrentColour(), 0xFF611806u);
    EXPECT_EQ (picker.getSelectedRow(), 3);
    EXPECT_EQ (picker.getSelectedColumn(), 0);

    // gap 6, swatch (112.5 - 18) / 4 = 23.625, left margin 32, top margin 18.75.
    EXPECT_EQ (picker.getSwatchHitBounds (0), juce::Rectangle<int> (32, 19, 24, 24));
    EXPECT_EQ (picker.getSwatchHitBounds (1), juce::Rectangle<int> (62, 19, 24, 24));
    EXPECT_EQ (picker.getSwatchHitBounds (95), juce::Rectangle<int> (713, 108, 24, 24));
    EXPECT_TRUE (picker.getSwatchHitBounds (96).isEmpty());
    EXPECT_EQ (picker.getCloseButton()->getBounds(), juce::Rectangle<int> (8, 8, 18, 18));
}

TEST (DwisColourPicker, FollowsTheScaleOfItsEditor)
{
    qs::test::TestProcessor processor { std::make_unique<qs::test::TestParamsManager>() };
    auto editor = std::make_unique<ScaledPickerEditor> (processor, 2.0);
    Picker picker (editor.get(), true);
    picker.setSize (1538, 300);

    EXPECT_FLOAT_EQ (picker.getScale(), 2.0f);
    EXPECT_EQ (picker.getCloseButton()->getBounds(), juce::Rectangle<int> (16, 16, 36, 36));
    // gap 12, swatch (225 - 36) / 4 = 47.25, left margin (1538 - 1134 - 276) / 2 = 64, top 37.5.
    EXPECT_EQ (picker.getSwatchHitBounds (0), juce::Rectangle<int> (64, 38, 47, 47));

    // Once the editor is gone the picker lays itself out at 1.0.
    editor.reset();
    picker.setSize (769, 150);
    EXPECT_FLOAT_EQ (picker.getScale(), 1.0f);
    EXPECT_TRUE (picker.getCloseButton()->getBounds() == juce::Rectangle<int> (8, 8, 18, 18));
}

TEST (DwisColourPicker, AClickOnASwatchTellsTheChipOwnersLaterAndAGapChangesNothing)
{
    Picker picker (nullptr, false);
    picker.setSize (769, 150);
    EXPECT_EQ (picker.getCloseButton(), nullptr);

    ChipOwner owner;
    Picker::ColourSwatchButton chip;
    picker.registerSwatch (chip, owner);
    picker.setPickerColour (0xFFE3A018, false);
    EXPECT_EQ (picker.getCurrentColour(), 0xFFF7AD0Au);

    // Between swatch 0 and swatch 1 (hit rectangles end on their right edge).
    const auto gap = picker.getSwatchHitBounds (0).getTopRight().toFloat() + juce::Point<float> (2.0f, 5.0f);
    picker.mouseDown (makeMouseEvent (picker, gap));
    qs::test::pumpPendingMessages();
    EXPECT_TRUE (owner.colours.empty());
    EXPECT_EQ (picker.getCurrentColour(), 0xFFF7AD0Au);

    picker.mouseDown (makeMouseEvent (picker, centreOf (picker.getSwatchHitBounds (24 + 16))));
    EXPECT_TRUE (owner.colours.empty()) << "the owner hears of the click only after it has been handled";
    EXPECT_EQ (picker.getCurrentColour(), 0xFF116DC4u);
    EXPECT_EQ (picker.getSelectedRow(), 1);
    EXPECT_EQ (picker.getSelectedColumn(), 16);

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! owner.colours.empty(); }));
    EXPECT_EQ (owner.colours, std::vector<juce::uint32> { 0xFF116DC4u });

    // The top-left edge of a hit rectangle is inside it.
    picker.mouseDown (makeMouseEvent (picker, picker.getSwatchHitBounds (95).getPosition().toFloat()));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return owner.colours.size() == 2; }));
    EXPECT_EQ (owner.colours.back(), 0xFF68054Du);
}

TEST (DwisColourPicker, ReleasingTheChipsDeselectsThemAndSilencesTheirOwners)
{
    Picker picker (nullptr, false);
    picker.setSize (769, 150);
    ChipOwner owner;
    Picker::ColourSwatchButton chip;
    auto goneChip = std::make_unique<Picker::ColourSwatchButton>();

    picker.registerSwatch (chip, owner);
    picker.registerSwatch (*goneChip, owner);
    EXPECT_TRUE (chip.isSelected());
    EXPECT_EQ (picker.getNumRegisteredSwatches(), 2);

    goneChip.reset();
    EXPECT_EQ (picker.getNumRegisteredSwatches(), 1);

    picker.setPickerColour (0xFF0000FF, true); // a message already on its way is dropped too
    picker.clearPickerSwatches();
    EXPECT_FALSE (chip.isSelected());
    EXPECT_EQ (picker.getNumRegisteredSwatches(), 0);

    picker.mouseDown (makeMouseEvent (picker, centreOf (picker.getSwatchHitBounds (3))));
    qs::test::pumpPendingMessages();
    EXPECT_TRUE (owner.colours.empty());
}

TEST (DwisColourPicker, AnOwnerThatGoesLeavesEveryPickerServingItAndTheOthersStayServed)
{
    Picker first (nullptr, false), second (nullptr, false);
    ChipOwner staying;
    Picker::ColourSwatchButton stayingChip, goneChip;
    auto gone = std::make_unique<ChipOwner>();

    first.registerSwatch (stayingChip, staying);
    first.registerSwatch (goneChip, *gone);
    second.registerSwatch (goneChip, *gone);
    ASSERT_EQ (first.getNumRegisteredSwatches(), 2);

    // A change already on its way when the owner goes never reaches it.
    first.setPickerColour (0xFF0000FF, true);
    second.setPickerColour (0xFF00FF00, true);
    gone.reset();

    EXPECT_EQ (first.getNumRegisteredSwatches(), 1);
    EXPECT_EQ (second.getNumRegisteredSwatches(), 0);
    EXPECT_FALSE (goneChip.isSelected());
    EXPECT_TRUE (stayingChip.isSelected());

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! staying.colours.empty(); }));
    qs::test::pumpPendingMessages();
    EXPECT_EQ (staying.colours, std::vector<juce::uint32> { first.getCurrentColour() });
}

TEST (DwisColourPicker, TheCloseButtonHidesThePickerThenCallsItsOwner)
{
    Picker picker (nullptr, true);
    picker.setSize (769, 150);
    picker.setVisible (true);
    int closes = 0;
    picker.onClose = [&]
    {
        EXPECT_FALSE (picker.isVisible());
        ++closes;
    };

    auto& button = *picker.getCloseButton();
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    button.triggerClick();
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return closes == 1; }));
}

TEST (DwisColourPicker, DrawsTheSwatchesAndTheSelection)
{
    Picker picker (nullptr, true);
    picker.setSize (769, 150);
    picker.setPickerColour (0xFF0BDAE4, false); // row 0, column 14
    const auto image = qs::test::renderComponent (picker);

    for (const int index : { 0, 14 + 24, 95 })
    {
        const auto area = picker.getSwatchHitBounds (index);
        EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (area.getCentreX(), area.getCentreY()),
                                             juce::Colour (Picker::getPaletteColour (index)), 2))
            << index;
    }

    const auto selected = picker.getSwatchHitBounds (14);
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (selected.getCentreX(), selected.getY()), juce::Colour (0xFFEEEEEEu), 8));

    // The dark body and the transparent corners outside its rounding.
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (400, 5), juce::Colour (0xFF1C1C1Cu), 2));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (DwisColourPicker, TheChipDrawsItsColourOrGradientAndItsMouseStates)
{
    juce::Component parent;
    parent.setSize (100, 60);
    Picker::ColourSwatchButton chip;
    parent.addAndMakeVisible (chip);
    chip.colour = 0xFF2080C0;
    chip.setBounds (0, 0, 100, 60);

    EXPECT_FALSE (chip.getWantsKeyboardFocus());
    const auto& gradient = chip.getGradient();
    EXPECT_EQ (gradient.getColourAtPosition (0.0), juce::Colour (0xFF2080C0u));
    EXPECT_EQ (gradient.getColourAtPosition (1.0), juce::Colour (0xFF2080C0u).overlaidWith (juce::Colour (0x33000000u)));
    EXPECT_FLOAT_EQ (gradient.point1.y, 1.0f);
    EXPECT_FLOAT_EQ (gradient.point2.y, 59.0f);

    auto image = qs::test::renderComponent (chip);
    EXPECT_EQ (image.getPixelAt (50, 30), juce::Colour (0xFF2080C0u)) << "plain colour unless the gradient is asked for";
    const auto quietOutline = image.getPixelAt (50, 1);

    chip.useGradient = true;
    chip.setSelected (true);
    image = qs::test::renderComponent (chip);
    EXPECT_GT (image.getPixelAt (50, 5).getBrightness(), image.getPixelAt (50, 55).getBrightness());
    EXPECT_GT (image.getPixelAt (50, 1).getBrightness(), quietOutline.getBrightness()) << "a selected chip's outline is bright";

    int clicks = 0;
    chip.onClick = [&] { ++clicks; };
    chip.mouseEnter (makeMouseEvent (chip, { 10.0f, 10.0f }));
    EXPECT_TRUE (chip.isOver());
    chip.mouseDown (makeMouseEvent (chip, { 10.0f, 10.0f }));
    EXPECT_TRUE (chip.isDown());
    EXPECT_EQ (clicks, 1);
    chip.mouseUp (makeMouseEvent (chip, { 150.0f, 10.0f }));
    EXPECT_FALSE (chip.isDown());
    EXPECT_FALSE (chip.isOver()) << "released outside the chip";

    chip.mouseEnter (makeMouseEvent (chip, { 10.0f, 10.0f }));
    chip.mouseDown (makeMouseEvent (chip, { 10.0f, 10.0f }));
    chip.mouseExit (makeMouseEvent (chip, { 150.0f, 10.0f }));
    EXPECT_FALSE (chip.isDown());
    EXPECT_FALSE (chip.isOver());
}

} // namespace
