// The meters dock on a real params manager: its chips follow the side's screen-type list, a click
// selects, the close button removes, and during a VU span the span chip and every click end the span.

#include "Dialwise/screens/Dwis_MetersDock.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "tests/Dialwise/screens/ScreenViewTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

class MetersDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int side = 0; side < 2; ++side)
        {
            docks[side] = std::make_unique<Dwis_MetersDock> (rig.params(), *rig.animator, side);
            docks[side]->setSize (800, 100);
        }
    }

    Dwis_MetersDock& dock (int side = 0) { return *docks[side]; }

    juce::var list (std::initializer_list<juce::var> values) { return juce::var (juce::Array<juce::var> (values)); }

    /** A click that presses at `down` and lets go at `up`, both in the dock's space. */
    void click (Dwis_MetersDock& d, juce::Point<float> down, juce::Point<float> up)
    {
        d.mouseUp (qs::test::makeMouseEvent (d, up, {}, 1, down != up, down));
    }

    void clickChip (Dwis_MetersDock& d, int type) { click (d, d.getHitArea (type).getCentre(), d.getHitArea (type).getCentre()); }

    std::vector<int> listedTypes (int side)
    {
        std::vector<int> types;
        const auto stored = rig.na (496 + side);

        if (const auto* a = stored.getArray())
            for (const auto& v : *a)
                types.push_back (static_cast<int> (v));

        return types;
    }

    /** A stereo source on the left's second VU meter, enlarged: it spans over the right screen. */
    void startSpan()
    {
        rig.setNa (429, qs::test::vuEntry (55, 1));
        rig.params().selectScreenMeterType (0, 14);
        rig.setNa (485, 1);
        ASSERT_EQ (static_cast<int> (rig.na (509)), 0);
    }

    qs::test::ScreenRig rig;
    std::unique_ptr<Dwis_MetersDock> docks[2];
};

} // namespace

TEST_F (MetersDockTest, EachSideShowsTheChipsOfItsListInTypeOrderOnce)
{
    rig.params().selectScreenMeterType (0, 9);
    rig.params().selectScreenMeterType (0, 3);
    rig.params().selectScreenMeterType (1, 15);
    EXPECT_EQ (dock (0).getChipTypes(), (std::vector<int> { 3, 9 }));
    EXPECT_EQ (dock (1).getChipTypes(), (std::vector<int> { 15 }));
    EXPECT_EQ (dock (0).getSelectedType(), 3);

    // A list as a state or a preset may bring it: screens without a picture, unknown values and a type
    // twice show no chip of their own.
    dock (0).paramChanged (496, list ({ 15, 3, 0, 2, 16, 17, 9, 3, 99, -4, "text", 12 }));
    EXPECT_EQ (dock (0).getChipTypes(), (std::vector<int> { 3, 9, 12, 15 }));
    EXPECT_TRUE (dock (0).isLaidOut());

    // 96 pixels a chip from x 30: the picture at half its 132 × 79 pixels, the chip around it down to
    // 10 pixels above the dock's bottom, the caption under the picture.
    EXPECT_EQ (dock (0).getImageArea (3), juce::Rectangle<float> (30.0f, 20.0f, 66.0f, 39.5f));
    EXPECT_EQ (dock (0).getImageArea (15), juce::Rectangle<float> (318.0f, 20.0f, 66.0f, 39.5f));
    EXPECT_EQ (dock (0).getHitArea (9), juce::Rectangle<float> (116.0f, 10.0f, 86.0f, 80.0f));
    EXPECT_EQ (dock (0).getCaptionArea (9), juce::Rectangle<float> (116.0f, 59.5f, 86.0f, 30.5f));

    const struct
    {
        int type;
        const char* caption;
    } captions[] = { { 1, "CLOCK" }, { 3, "K-MTR" }, { 7, "LUFS" }, { 11, "CORR." }, { 13, "" }, { 14, "VU" }, { 17, "SERVICE" } };

    for (const auto& c : captions)
        EXPECT_EQ (Dwis_MetersDock::captionFor (c.type), c.caption);
}

TEST_F (MetersDockTest, TheVuChipShowsTheFaceOfTheVuStyle)
{
    rig.params().selectScreenMeterType (0, 14);
    const auto pictureFor = [this] (int style) {
        rig.setNa (346, style);
        return dock (0).getChipPicture (14);
    };

    const juce::Image faces[] = { pictureFor (0), pictureFor (1), pictureFor (2), pictureFor (3) };

    for (int a = 0; a < 4; ++a)
    {
        ASSERT_EQ (faces[a].getWidth(), Dwis_MetersDock::chipImageWidth);
        ASSERT_EQ (faces[a].getHeight(), Dwis_MetersDock::chipImageHeight);

        for (int b = a + 1; b < 4; ++b)
        {
            const auto differing = [&] {
                int n = 0;
                for (int y = 0; y < faces[a].getHeight(); y += 3)
                    for (int x = 0; x < faces[a].getWidth(); x += 3)
                        n += faces[a].getPixelAt (x, y) != faces[b].getPixelAt (x, y) ? 1 : 0;
                return n;
            }();
            EXPECT_GT (differing, 100) << "styles " << a << " and " << b;
        }
    }

    // Any other style is the second VU face; the PPM face is black, the others light.
    EXPECT_TRUE (pictureFor (7) == faces[2]);
    EXPECT_LT (faces[0].getPixelAt (66, 40).getBrightness(), 0.2f);
    EXPECT_GT (faces[1].getPixelAt (66, 40).getBrightness(), 0.8f);
}

TEST_F (MetersDockTest, AClickOnAChipSelectsItsTypeButAPressReleasedOverAnotherDoesNot)
{
    for (const auto type : { 3, 9, 15 })
        rig.params().selectScreenMeterType (0, type);

    clickChip (dock (0), 3);
    EXPECT_EQ (rig.params().getSavedMeterType (0), 3);
    EXPECT_EQ (dock (0).getSelectedType(), 3);

    click (dock (0), dock (0).getHitArea (9).getCentre(), dock (0).getHitArea (15).getCentre());
    EXPECT_EQ (rig.params().getSavedMeterType (0), 3);

    // Nothing while the screen animator is busy.
    rig.animator->startBusyPeriod ([] {});
    clickChip (dock (0), 9);
    EXPECT_EQ (rig.params().getSavedMeterType (0), 3);
    rig.animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    clickChip (dock (0), 9);
    EXPECT_EQ (rig.params().getSavedMeterType (0), 9);
}

TEST_F (MetersDockTest, TheCloseButtonFollowsThePointerOverTheChipsAndRemovesTheHoveredType)
{
    for (const auto type : { 3, 9, 15 })
        rig.params().selectScreenMeterType (0, type);

    auto& d = dock (0);
    auto& button = d.getCloseButton();
    d.mouseMove (qs::test::makeMouseEvent (d, d.getHitArea (9).getCentre()));
    EXPECT_TRUE (button.isVisible());
    EXPECT_TRUE (button.isEnabled());
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (104, -2, 24, 24)) << "centred on the chip's top left corner";

    // Between the chips it goes.
    d.mouseMove (qs::test::makeMouseEvent (d, { 110.0f, 50.0f }));
    EXPECT_FALSE (button.isVisible());
    EXPECT_FALSE (d.getCloseTarget().has_value());

    // Its one handler removes what the pointer was over, and a click after that removes nothing.
    d.mouseMove (qs::test::makeMouseEvent (d, d.getHitArea (15).getCentre()));
    const auto listed = listedTypes (0);
    button.onClick();
    auto expected = listed;
    expected.erase (std::find (expected.begin(), expected.end(), 15));
    EXPECT_EQ (listedTypes (0), expected);
    EXPECT_FALSE (button.isVisible());
    EXPECT_EQ (d.getChipTypes(), (std::vector<int> { 3, 9 }));

    button.onClick();
    EXPECT_EQ (listedTypes (0), expected);
}

TEST_F (MetersDockTest, DuringAVuSpanTheSpanChipShowsAndEveryClickEndsTheSpanFirst)
{
    for (const auto type : { 3, 9 })
        rig.params().selectScreenMeterType (1, type);

    auto& d = dock (1);
    const auto firstBefore = d.getImageArea (3).getX();
    ASSERT_NO_FATAL_FAILURE (startSpan());

    // The screen view hands the right dock the span of the left's meter.
    d.setDockDescription (DockDescription { "L", "VU span", "unlink", 0 });
    auto& chip = d.getSpanChip();
    EXPECT_TRUE (chip.isVisible());
    EXPECT_EQ (chip.getBounds(), juce::Rectangle<int> (20, 10, 120, 80));
    EXPECT_EQ (chip.getTitle(), "L");
    EXPECT_EQ (chip.getBoxText(), "unlink");
    EXPECT_EQ (d.getImageArea (3).getX(), firstBefore + 135.0f);

    // A chip click ends the span; the type waits for the meter's return, which runs the busy period's
    // callback. Any click meanwhile does nothing.
    const auto savedBefore = rig.params().getSavedMeterType (1);
    clickChip (d, 3);
    EXPECT_EQ (static_cast<int> (rig.na (485)), 4);
    EXPECT_TRUE (rig.animator->isBusy());
    EXPECT_EQ (rig.params().getSavedMeterType (1), savedBefore);
    clickChip (d, 9);
    rig.animator->runBusyCallbackNow();
    EXPECT_EQ (rig.params().getSavedMeterType (1), 3);

    // The unlink box: a press and release inside it end the span.
    rig.animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    ASSERT_NO_FATAL_FAILURE (startSpan());
    const auto box = chip.getBoxArea().getCentre().toFloat();
    chip.mouseUp (qs::test::makeMouseEvent (chip, box, {}, 1, false, box));
    EXPECT_EQ (static_cast<int> (rig.na (485)), 4);
    EXPECT_TRUE (rig.animator->isBusy());

    // The span gone, the chips move back and the chip shows no more.
    d.setDockDescription (std::nullopt);
    EXPECT_FALSE (chip.isVisible());
    EXPECT_EQ (d.getImageArea (3).getX(), firstBefore);
}

TEST_F (MetersDockTest, TheSelectedChipIsFramedUnlessASpanShows)
{
    for (const auto type : { 3, 9 })
        rig.params().selectScreenMeterType (0, type);

    auto& d = dock (0);
    const auto frame = d.getHitArea (9).expanded (2.25f);
    // The frame's 1.5-pixel stroke covers the whole row of pixels under its top edge.
    const juce::Point<int> onFrame (juce::roundToInt (frame.getCentreX()), static_cast<int> (frame.getY()));
    const juce::Point<int> onOther (juce::roundToInt (d.getHitArea (3).getCentreX()), onFrame.y);
    const juce::Colour cream (0xFFE6DAC6);

    auto image = qs::test::renderComponent (d);
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (onFrame.x, onFrame.y), cream, 60));
    EXPECT_FALSE (qs::test::coloursClose (image.getPixelAt (onOther.x, onOther.y), cream, 60));

    d.setDockDescription (DockDescription { "R", "VU span", "unlink", 1 });
    image = qs::test::renderComponent (d);
    const auto shifted = d.getHitArea (9).expanded (2.25f);
    EXPECT_FALSE (qs::test::coloursClose (image.getPixelAt (juce::roundToInt (shifted.getCentreX()), static_cast<int> (shifted.getY())), cream, 60));
}
