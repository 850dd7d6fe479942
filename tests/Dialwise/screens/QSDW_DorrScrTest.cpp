/*
 * Tests a level meter screen whose scale type, hold time, peak reset, reference level and colour
 * can be changed from the screen, its slide-in panel or a stored parameter. The controls meet in
 * the parameters: a press or a slider writes one, and the screens and panels that use it then
 * update. Type and colour belong to one side, while hold time, reset and reference are shared, so
 * many tests keep both sides on one rig and check the one not touched. Others run sine signals
 * through to the display, or open the colour picker with a test callback and in a real editor.
 */
#include "Dialwise/screens/QSDW_DorrScr.h"

#include "Dialwise/screens/Dwis_ScreenView.h"
#include "shared/kit/DwisColourPickerWindow.h"
#include "Dialwise/editor/Dwis_PluginEditor.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/screens/MeterScreenTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>

namespace
{

using Rig = qs::test::WidgetRig;
using qs::test::meterScreenClick;
using qs::test::meterScreenOptionCentre;
using qs::test::meterScreenPressAt;

/** Both sides' Dorrough screens on one processor, laid out on the unit's screen size. */
struct DorrScrTestSides
{
    // Builds both screens in place from the same context, so they share one set of parameters.
    // Only a reference to the rig is kept, so the rig must outlive this object.
    explicit DorrScrTestSides (Rig& rig, const QSDW_MeterContext& context) : rig (rig), screens { { { context, 0 }, { context, 1 } } }
    {
        for (auto& screen : screens)
            screen.setBounds (0, 0, 800, 480);
    }

    explicit DorrScrTestSides (Rig& r) : DorrScrTestSides (r, r.context()) {}

    QSDW_DorrScr& operator[] (int side) { return screens[static_cast<size_t> (side)]; }
    juce::var na (int id) { return rig.params().getNaValue (id); }
    void setNa (int id, const juce::var& value) { rig.params().setNaParam (nullptr, id, value); }

    /** Which type buttons (bit k: button k) and hold buttons are lit on a side. */
    int litTypes (int side)
    {
        // A mask checks the lit button and the dark ones in one comparison: 1 << 3 = 8 holds only
        // if button 3 is lit and no other is.
        int bits = 0;

        for (int k = 0; k < QSDW_DorrScr::numTypes; ++k)
            bits |= (*this)[side].getTypeButton (k).getToggleState() ? 1 << k : 0;

        return bits;
    }

    // Same mask as for the types, so 1 << 2 = 4 means that "inf." alone is lit.
    int litHolds (int side)
    {
        int bits = 0;

        for (int k = 0; k < QSDW_DorrScr::numHoldTimes; ++k)
            bits |= (*this)[side].getHoldButton (k).getToggleState() ? 1 << k : 0;

        return bits;
    }

    Rig& rig;
    std::array<QSDW_DorrScr, 2> screens;
};

// The type parameter is 359 for the left side and 360 for the right. Running the test from each
// side in turn catches a screen that writes or listens to its neighbour's id.
TEST (DorrScr, TheTypeOfASideFollowsItsButtonsAndItsPanelAndLeavesTheOtherSide)
{
    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE (side);
        Rig rig ("DorrScrType");
        DorrScrTestSides sides (rig);
        auto& screen = sides[side];
        const auto other = 1 - side;

        meterScreenClick (screen.getTypeButton (3)); // "280-D"
        EXPECT_EQ (static_cast<int> (sides.na (359 + side)), 3);
        EXPECT_TRUE (screen.getDisplay().hasTwoRows());
        EXPECT_EQ (screen.getPanel().getTypeSwitch().getSelectedIndex(), 3);
        EXPECT_EQ (sides.litTypes (side), 1 << 3);

        EXPECT_EQ (static_cast<int> (sides.na (359 + other)), 0);
        EXPECT_EQ (sides[other].getDisplay().getScaleType(), 0);
        EXPECT_EQ (sides.litTypes (other), 1 << 0);

        // The panel's "40B": the screen's buttons and the display follow.
        qs::test::meterScreenSlideIn (screen, rig);
        auto& panel = screen.getPanel();
        // Goes from 3 to 1, so the second row of the display has to disappear again as well as the
        // lit button move.
        meterScreenPressAt (panel, meterScreenOptionCentre (panel, panel.getTypeSwitch(), 1));
        EXPECT_EQ (static_cast<int> (sides.na (359 + side)), 1);
        EXPECT_EQ (sides.litTypes (side), 1 << 1);
        EXPECT_EQ (screen.getDisplay().getScaleType(), 1);
        EXPECT_FALSE (screen.getDisplay().hasTwoRows());
    }
}

// Hold time and reset each have one parameter for both sides, so a press on either side must show
// on the other one, on its screen and on its panel.
TEST (DorrScr, TheHoldTimeIsSharedByBothSidesAndEveryResetPressReleasesThePeaks)
{
    Rig rig ("DorrScrHold");
    DorrScrTestSides sides (rig);

    meterScreenClick (sides[0].getHoldButton (1)); // "3 sec." on the left
    EXPECT_EQ (static_cast<int> (sides.na (QSDW_DorrScr::holdTimeId)), 1);
    EXPECT_EQ (sides.litHolds (0), 1 << 1);
    EXPECT_EQ (sides.litHolds (1), 1 << 1);
    EXPECT_EQ (sides[1].getPanel().getHoldSwitch().getSelectedIndex(), 1);

    // The second change starts on the right panel, so that the way from a panel to the opposite
    // screen is covered too.
    qs::test::meterScreenSlideIn (sides[1], rig);
    auto& panel = sides[1].getPanel();
    meterScreenPressAt (panel, meterScreenOptionCentre (panel, panel.getHoldSwitch(), 2)); // "INF" on the right panel
    EXPECT_EQ (static_cast<int> (sides.na (QSDW_DorrScr::holdTimeId)), 2);
    EXPECT_EQ (sides.litHolds (0), 1 << 2);
    EXPECT_EQ (sides[0].getPanel().getHoldSwitch().getSelectedIndex(), 2);

    // Any change of the reset parameter releases the held peaks: every press must change it.
    const auto before = static_cast<bool> (sides.na (QSDW_DorrScr::peakResetId));
    meterScreenClick (sides[0].getResetButton());
    EXPECT_NE (static_cast<bool> (sides.na (QSDW_DorrScr::peakResetId)), before);
    // Two presses, one per side, bring the flag back to its first value, which shows that both
    // buttons flip the same parameter. A button that wrote a fixed true would change nothing from
    // its second press on.
    meterScreenClick (sides[1].getResetButton());
    EXPECT_EQ (static_cast<bool> (sides.na (QSDW_DorrScr::peakResetId)), before);
    // The button must not stay lit: the flag's value carries no state to show, only its change
    // matters.
    EXPECT_FALSE (sides[0].getResetButton().getToggleState());
}

TEST (DorrScr, TheReferenceLevelIsWrittenWholeAndEverySliderShowsIt)
{
    Rig rig ("DorrScrReference");
    DorrScrTestSides sides (rig);

    // 5.4 is stored as the int 5, and the other three sliders then show 5.0, the stored value and
    // not the one dragged to.
    sides[0].getReferenceSlider().setValue (5.4, juce::sendNotificationSync);
    EXPECT_TRUE (sides.na (QSDW_DorrScr::referenceLevelId).isInt());
    EXPECT_EQ (static_cast<int> (sides.na (QSDW_DorrScr::referenceLevelId)), 5);

    for (auto* slider : { &sides[0].getPanel().getReferenceSlider(), &sides[1].getReferenceSlider(), &sides[1].getPanel().getReferenceSlider() })
        EXPECT_EQ (slider->getValue(), 5.0);

    sides.setNa (QSDW_DorrScr::referenceLevelId, -7);
    EXPECT_EQ (sides[0].getReferenceSlider().getValue(), -7.0);
    EXPECT_EQ (sides[0].getReferenceSlider().getValueBox().getText(), "-7");
    EXPECT_EQ (sides[1].getPanel().getReferenceSlider().getValue(), -7.0);

    // Values from a saved state or a preset that are no level change nothing; one beyond the range
    // shows the range's end.
    for (const auto& junk : { juce::var ("loud"), juce::var (std::numeric_limits<double>::quiet_NaN()), juce::var() })
    {
        // The -7 set above is the witness here: text, NaN and an empty value must each leave it
        // standing, on the screen's slider and on the panel's.
        sides.setNa (QSDW_DorrScr::referenceLevelId, junk);
        EXPECT_EQ (sides[0].getReferenceSlider().getValue(), -7.0);
        EXPECT_EQ (sides[1].getPanel().getReferenceSlider().getValue(), -7.0);
    }

    // Far beyond the range of an int as well as the slider's, so the value has to be limited to 20
    // without first being forced into an int.
    sides.setNa (QSDW_DorrScr::referenceLevelId, 1.0e12);
    EXPECT_EQ (sides[0].getReferenceSlider().getValue(), 20.0);
}

// Follows real signal levels to the display. A sine of amplitude 0.5 peaks at 20 * log10 (0.5) =
// -6.02 dBFS, and the reference of -10 moves it to -16.02. Amplitude 0.05 is 20 dB lower, at
// -36.02, which is still inside the scale chosen below.
TEST (DorrScr, ANodesDisplayFollowsTheReferenceOfThePanelAndTheHoldAndResetButtons)
{
    Rig rig ("DorrScrSettings");
    rig.params().setNaParam (nullptr, 359, 3); // 280-D: -39 .. 0 dB
    QSDW_DorrScr screen (rig.context(), 0);
    screen.setBounds (0, 0, 800, 480);
    screen.setVisible (true);
    // 15 is this screen's type and 436 the left side's node entry; the right side uses 437.
    rig.routeNode<Shm_Updater_DORR> (0, 15, 436);
    auto& display = screen.getDisplay();

    meterScreenClick (screen.getHoldButton (2)); // "inf."
    qs::test::meterScreenSlideIn (screen, rig);
    screen.getPanel().getReferenceSlider().setValue (-10.0, juce::sendNotificationSync);

    // Peaks of -6 dBFS show 10 dB lower, and stay held through a quiet passage.
    rig.run (static_cast<Rig::DorrPipeline*> (nullptr), &rig.node.dorrough, 0.5, Rig::sine (1000.0, 0.5));
    rig.idleFrames (20);
    EXPECT_NEAR (display.getShownValue (1, 0), -16.02f, 0.2f);
    // Kept as measured, so that the later checks compare with what was really held and not with
    // the calculated level.
    const auto held = display.getShownValue (2, 0);
    EXPECT_NEAR (held, -16.02f, 0.2f);

    // The signal drops by 20 dB here; with "inf." chosen the held value must not follow it down.
    rig.run (static_cast<Rig::DorrPipeline*> (nullptr), &rig.node.dorrough, 1.5, Rig::sine (1000.0, 0.05));
    rig.idleFrames (5);
    EXPECT_NEAR (display.getShownValue (2, 0), held, 0.2f);

    // RESET releases the held peaks, and so does the next press.
    for (int press = 0; press < 2; ++press)
    {
        SCOPED_TRACE (press);
        meterScreenClick (screen.getResetButton());
        rig.run (static_cast<Rig::DorrPipeline*> (nullptr), &rig.node.dorrough, 1.5, Rig::sine (1000.0, 0.05));
        rig.idleFrames (5);
        // The quiet signal lies 20 dB under the held peak, so a margin of 10 dB tells a released
        // peak from a held one without depending on how far it has fallen.
        EXPECT_LT (display.getShownValue (2, 0), held - 10.0f);

        // Brings the peak back up, so the second pass again has something to release. Two passes
        // are needed because the reset flag flips: one press sets it, the other clears it, and
        // both must work.
        rig.run (static_cast<Rig::DorrPipeline*> (nullptr), &rig.node.dorrough, 0.5, Rig::sine (1000.0, 0.5));
        rig.idleFrames (5);
        EXPECT_NEAR (display.getShownValue (2, 0), held, 0.2f);
    }
}

// Feeds values that no button could write. The display keeps its last good type from case to case,
// so the order of the list is part of the test.
TEST (DorrScr, StoredTypesAndHoldTimesBeyondTheirChoices)
{
    struct Case
    {
        juce::var type;
        int litType;     // bit of the lit type button
        int shownType;   // the display's scale type
    };

    Rig rig ("DorrScrJunk");
    DorrScrTestSides sides (rig);
    // Starts at 1 and not at the default 0, so a display that fell back to 0 would be noticed.
    sides.setNa (359, 1);

    // Beyond the four first the last button lights; the display keeps what it shows.
    for (const auto& c : { Case { 7, 1 << 4, 1 }, Case { -2, 1 << 4, 1 }, Case { 2.6, 1 << 3, 3 }, Case { 4, 1 << 4, 4 },
                           Case { 2147483648.0 * 8.0, 1 << 4, 4 } })
    {
        SCOPED_TRACE (c.type.toString());
        // 7 and -2 light the last button while the display stays at 1; 2.6 is rounded to 3, and 4
        // is a real type that the display takes. The last case is 2 to the power of 34, whose low
        // 32 bits are all zero: a conversion that wrapped would give type 0 and light the first
        // button.
        sides.setNa (359, c.type);
        EXPECT_EQ (sides.litTypes (0), c.litType);
        EXPECT_EQ (sides[0].getDisplay().getScaleType(), c.shownType);
        EXPECT_EQ (sides.litTypes (1), 1 << 0);
    }

    sides.setNa (QSDW_DorrScr::holdTimeId, 2);

    for (const auto& junk : { juce::var (3), juce::var (-1), juce::var ("inf."), juce::var (1.0e300) })
    {
        // Unlike the type, a bad hold time leaves the lit button as it was. 3 is the first index
        // past the three choices, and the text "inf." is refused although a button bears that
        // name.
        sides.setNa (QSDW_DorrScr::holdTimeId, junk);
        EXPECT_EQ (sides.litHolds (0), 1 << 2) << junk.toString();
    }
}

TEST (DorrScr, LayoutOfTheScreenAndItsPanel)
{
    Rig rig ("DorrScrLayout");
    QSDW_DorrScr screen (rig.context(), 1);
    screen.setBounds (0, 0, 800, 480);

    EXPECT_EQ (screen.getName(), "Dorrough window");
    EXPECT_EQ (screen.getDisplay().getName(), "METERS");
    EXPECT_EQ (screen.getScreenType(), 15);
    EXPECT_EQ (screen.getNodeEntryId(), 437);
    EXPECT_EQ (screen.getNameId(), 356);
    EXPECT_EQ (screen.getColourId(), 358);
    EXPECT_TRUE (screen.hasSettingsPanel());
    EXPECT_TRUE (screen.getDescriptionLabel().isVisible()) << "the node's name always shows, also the placeholder";

    EXPECT_EQ (screen.getDisplay().getBounds(), juce::Rectangle<int> (17, 92, 766, 296));
    // The buttons are 58 wide with gaps of 5, hence steps of 63. The labels above span their
    // groups: 5 * 58 + 4 * 5 = 310 for the types and 3 * 58 + 2 * 5 = 184 for the hold times.
    const std::array<int, 5> typeX { 43, 106, 169, 232, 295 };
    const std::array<int, 3> holdX { 378, 441, 504 };

    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (screen.getTypeButton (k).getBounds(), juce::Rectangle<int> (typeX[static_cast<size_t> (k)], 385, 58, 58));

    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (screen.getHoldButton (k).getBounds(), juce::Rectangle<int> (holdX[static_cast<size_t> (k)], 385, 58, 58));

    EXPECT_EQ (screen.getResetButton().getBounds(), juce::Rectangle<int> (587, 385, 58, 58));
    EXPECT_EQ (screen.getReferenceSlider().getBounds(), juce::Rectangle<int> (670, 385, 80, 58));
    EXPECT_EQ (screen.getTypeLabel().getBounds(), juce::Rectangle<int> (43, 351, 310, 34));
    EXPECT_EQ (screen.getHoldLabel().getBounds(), juce::Rectangle<int> (378, 351, 184, 34));
    EXPECT_EQ (screen.getReferenceLabel().getBounds(), juce::Rectangle<int> (670, 351, 80, 34));
    EXPECT_EQ (screen.getTypeButton (4).getName(), "280-E");
    EXPECT_EQ (screen.getHoldButton (2).getName(), "inf.");

    auto& panel = screen.getPanel();
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (-801, 0, 800, 480));
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (panel.getPanelTitle(), "Dorrough");
    // The four rows are 50 apart and their controls share the right edge at x = 610, for example
    // 360 + 250 and 560 + 50. A wider control must therefore start further left.
    EXPECT_EQ (panel.getTypeSwitch().getBounds(), juce::Rectangle<int> (360, 110, 250, 40));
    EXPECT_EQ (panel.getHoldSwitch().getBounds(), juce::Rectangle<int> (460, 160, 150, 40));
    EXPECT_EQ (panel.getReferenceSlider().getBounds(), juce::Rectangle<int> (510, 210, 100, 40));
    EXPECT_EQ (panel.getColourSwatch().getBounds(), juce::Rectangle<int> (560, 260, 50, 40));
    EXPECT_EQ (panel.getContentArea(), juce::Rectangle<float> (170.0f, 10.0f, 460.0f, 300.0f));
}

TEST (DorrScr, TheColourSwatchTakesThePickersColourAndFollowsTheParameter)
{
    Rig rig ("DorrScrColour");
    // Declared before the context and the screens because the callback holds a reference to it and
    // a swatch gets registered with it; the screens are destroyed first.
    DwisColourPicker picker (nullptr, false);
    picker.setSize (769, 150);

    auto context = rig.context();
    // Takes the place of the editor's picker window. Earlier swatches are dropped and the colour
    // is set before the new one is registered, so that opening the picker serves this swatch
    // alone.
    context.openColourPicker = [&picker] (DwisColourPicker::ColourSwatchButton& chip, DwisColourPicker::Listener& listener, std::uint32_t colour)
    {
        picker.clearPickerSwatches();
        picker.setPickerColour (colour, false);
        picker.registerSwatch (chip, listener);
    };

    DorrScrTestSides sides (rig, context);
    // Parameters hold RGB with alpha 0, while the swatch draws an opaque colour: 0x00123456
    // becomes 0xFF123456.
    sides.setNa (358, 0x00123456);
    auto& panel = sides[1].getPanel();
    EXPECT_EQ (panel.getColourSwatch().colour, 0xFF123456u);

    qs::test::meterScreenSlideIn (sides[1], rig);
    meterScreenPressAt (panel, panel.getColourSwatch().getBounds().getCentre());
    EXPECT_TRUE (panel.getColourSwatch().isSelected());
    // The picker offers palette colours only, so it shows the entry nearest to the swatch's colour
    // and not that colour itself.
    EXPECT_EQ (picker.getCurrentColour(), static_cast<juce::uint32> (DwisColourPicker::getPaletteColour (DwisColourPicker::findNearestPaletteIndex (0xFF123456))));

    const auto leftColour = static_cast<int> (sides.na (357));
    picker.setPickerColour (DwisColourPicker::getPaletteColour (5), true);
    // The picked colour reaches the parameter through the message loop, so wait until the value
    // differs from the one set above.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return static_cast<int> (sides.na (358)) != 0x00123456; }));
    const auto rgb = DwisColourPicker::getPaletteColour (5) & 0x00FFFFFFu;
    EXPECT_EQ (static_cast<int> (sides.na (358)), static_cast<int> (rgb)) << "RGB with alpha 0";
    EXPECT_EQ (panel.getColourSwatch().colour, 0xFF000000u | rgb);
    EXPECT_EQ (static_cast<int> (sides.na (357)), leftColour) << "the other side's colour stays";
    EXPECT_EQ (sides[0].getPanel().getColourSwatch().colour, 0xFF000000u | static_cast<juce::uint32> (leftColour));
}

//==============================================================================
TEST (DorrScrInEditor, APanelThatGoesWhileThePickerServesItsSwatchLeavesThePicker)
{
    // The processor's active editor, as a host opens it: the picker window is built for it.
    qs::test::QuietProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<Dwis_PluginEditor*> (created.get());
    ASSERT_NE (editor, nullptr);
    editor->setPickerWindowsOnDesktop (false);

    auto& params = processor.getDwisParamsManager();
    // Looks the screen up afresh on each call, and gives null once the slot holds another type.
    const auto leftScreen = [editor]
    { return dynamic_cast<QSDW_DorrScr*> (editor->getMainView().getScreenView (0).getScreen (Dwis_ScreenView::mainSlot)); };

    params.selectScreenMeterType (0, 15);
    auto* screen = leftScreen();
    ASSERT_NE (screen, nullptr);

    // The swatch opens the editor's picker (the screen reaches it only through its context).
    auto& swatch = screen->getPanel().getColourSwatch();
    swatch.mouseDown (qs::test::makeMouseEvent (swatch, swatch.getLocalBounds().getCentre().toFloat()));
    auto* window = dynamic_cast<DwisColourPickerWindow*> (editor->getPickerWindow());
    ASSERT_NE (window, nullptr);
    auto* picker = window->getPicker();
    ASSERT_NE (picker, nullptr);
    EXPECT_TRUE (swatch.isSelected());

    // Another screen type destroys the screen and its panel while the picker stays open.
    const auto colourBefore = static_cast<int> (params.getNaValue (357));
    // From here on the screen and swatch variables refer to destroyed objects and must not be
    // used.
    params.selectScreenMeterType (0, 9);
    ASSERT_EQ (leftScreen(), nullptr);
    EXPECT_EQ (editor->getPickerWindow(), window);
    // The picker keeps track of the swatches it serves, so a panel that goes must take its own off
    // the list, or the next pick would call into freed memory.
    EXPECT_EQ (picker->getNumRegisteredSwatches(), 0);

    // A colour picked now reaches no panel (the sanitizer build reports any call of the gone one).
    picker->mouseDown (qs::test::makeMouseEvent (*picker, picker->getSwatchHitBounds (30).getCentre().toFloat()));
    qs::test::pumpPendingMessages();
    EXPECT_EQ (static_cast<int> (params.getNaValue (357)), colourBefore);

    // JUCE expects the processor to be told before its active editor is deleted. The last pump
    // lets messages still queued run while the processor exists.
    processor.editorBeingDeleted (editor);
    created.reset();
    qs::test::pumpPendingMessages();
}

} // namespace
