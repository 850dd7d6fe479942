// Screens that a change removes while one of their own handlers runs: a drag entering an enlarged VU
// meter, a click on it, a drag entering the other side's meter spanned over a screen. The view switches
// at once while an animation of the screen animator runs; the handler then returns into a screen that
// still exists, and the screen is freed from the message loop. Also the label and remove button of the
// quad meters that come back into sight when a side returns to four meters.

#include "Dialwise/editor/Dwis_MainView.h"
#include "Dialwise/screens/Dwis_ScreenView.h"
#include "Dialwise/screens/QSDW_VuScr.h"
#include "Dialwise/screens/QSDW_VuScrCell.h"
#include "tests/Dialwise/screens/ScreenViewTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

using qs::test::vuEntry;

QSDW_VuScr* removedScreensVuOf (Dwis_ScreenView& view, Dwis_ScreenView::ScreenSlot slot)
{
    return dynamic_cast<QSDW_VuScr*> (view.getScreen (slot));
}

class RemovedScreensTest : public ::testing::Test, protected qs::test::ScreenRig
{
protected:
    RemovedScreensTest()
    {
        mainView = std::make_unique<Dwis_MainView> (processor, *animator);
        mainView->setBounds (0, 0, 1224, 398);
    }

    Dwis_ScreenView& view (int side) { return mainView->getScreenView (side); }

    /** A new main view over both sides showing the quad VU screen with its four meters. */
    void showFourVuMetersOnBothSides()
    {
        mainView.reset();
        params().selectScreenMeterType (0, 14);
        params().selectScreenMeterType (1, 14);
        setNa (485, 4);
        setNa (486, 4);
        mainView = std::make_unique<Dwis_MainView> (processor, *animator);
        mainView->setBounds (0, 0, 1224, 398);
    }

    /** A side's VU variant as a click on a meter changes it (inside a busy period), its flight run to
        the end and the busy period over. */
    void switchVuAndLand (int side, int variant)
    {
        animator->startBusyPeriod ({});
        setNa (485 + side, variant);
        ASSERT_TRUE (finishAnimations());
        animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    }

    /** The pointer in the settings strip of a side: its tab starts to slide in (a screen with a
        settings panel is shown there). */
    void slideSettingsTabIn (int side)
    {
        auto& v = view (side);
        v.mouseMove (qs::test::makeMouseEvent (v, { 10.0f, 240.0f }));
        ASSERT_TRUE (animator->hasRunningAnimations());
    }

    static juce::DragAndDropTarget::SourceDetails chipDrag (std::uint32_t instanceId, int channelMode)
    {
        return { vuEntry (instanceId, channelMode), nullptr, { 100, 100 } };
    }

    std::unique_ptr<Dwis_MainView> mainView;
};

TEST_F (RemovedScreensTest, AHandlerThatRemovesItsOwnScreenReturnsIntoAScreenThatStillExists)
{
    enum class Handler
    {
        dragEntersEnlargedMeter,
        clickOnEnlargedMeter,
        dragEntersSpannedMeter
    };

    for (const auto handler : { Handler::dragEntersEnlargedMeter, Handler::clickOnEnlargedMeter, Handler::dragEntersSpannedMeter })
    {
        SCOPED_TRACE (static_cast<int> (handler));
        showFourVuMetersOnBothSides();

        // The left side's cell 1 enlarged: on the left alone for a mono source, across both screens
        // (the right one showing it spanned) for a stereo one.
        const auto spans = handler == Handler::dragEntersSpannedMeter;
        setNa (428 + 1, vuEntry (55, spans ? 1 : 0));
        switchVuAndLand (0, 1);
        auto& shownOn = view (spans ? 1 : 0);
        const auto slot = spans ? Dwis_ScreenView::spannedSlot : Dwis_ScreenView::ownVuSlot;
        auto* single = removedScreensVuOf (shownOn, slot);
        ASSERT_NE (single, nullptr);
        ASSERT_NE (single->getCell (1), nullptr);
        auto& cell = *single->getCell (1);

        // Past the guard against double clicks on the enlarged meter; then any animation makes the
        // view switch at once: here the settings tab sliding in.
        frames.frame (QSDW_VuScr::clickGuardMs + 1);
        slideSettingsTabIn (0);

        const juce::Component::SafePointer<juce::Component> screenAlive (single), cellAlive (&cell);

        if (handler == Handler::clickOnEnlargedMeter)
        {
            const auto centre = single->getSingleBounds().getCentre().toFloat();
            single->mouseDown (qs::test::makeMouseEvent (*single, centre, juce::ModifierKeys::leftButtonModifier));
        }
        else
        {
            cell.itemDragEnter (chipDrag (56, 0));
        }

        // The side is back to its four meters, shown at once; the enlarged meter's screen has left
        // the view but outlives the handler that removed it.
        EXPECT_EQ (static_cast<int> (na (485)), 4);
        EXPECT_EQ (view (0).getAppliedVuVariant (0), 4);
        EXPECT_EQ (shownOn.getScreen (slot), nullptr);
        ASSERT_NE (removedScreensVuOf (view (0), Dwis_ScreenView::mainSlot), nullptr);
        EXPECT_TRUE (removedScreensVuOf (view (0), Dwis_ScreenView::mainSlot)->isVisible());
        ASSERT_NE (screenAlive, nullptr);
        ASSERT_NE (cellAlive, nullptr);
        EXPECT_EQ (screenAlive->getParentComponent(), nullptr);
        EXPECT_FALSE (cellAlive->isShowing());

        // From the message loop it goes.
        EXPECT_TRUE (qs::test::pumpMessagesUntil ([&screenAlive] { return screenAlive == nullptr; }));
        EXPECT_EQ (cellAlive, nullptr);
        ASSERT_TRUE (finishAnimations());
        animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    }
}

TEST_F (RemovedScreensTest, AChipEnteringAnEnlargedMeterBringsBackFourMetersToChooseFrom)
{
    params().selectScreenMeterType (0, 14);
    setNa (428 + 1, vuEntry (55, 0));
    switchVuAndLand (0, 1);
    auto* single = removedScreensVuOf (view (0), Dwis_ScreenView::ownVuSlot);
    ASSERT_NE (single, nullptr);
    slideSettingsTabIn (0);

    single->getCell (1)->itemDragEnter (chipDrag (56, 0));
    ASSERT_EQ (view (0).getAppliedVuVariant (0), 4);

    // Once the busy period is over, the drag chooses a meter of the four and drops there.
    animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    auto* quad = removedScreensVuOf (view (0), Dwis_ScreenView::mainSlot);
    ASSERT_NE (quad, nullptr);
    ASSERT_NE (quad->getCell (3), nullptr);
    auto& chosen = *quad->getCell (3);
    const auto drag = chipDrag (56, 0);
    ASSERT_TRUE (chosen.isInterestedInDragSource (drag));
    chosen.itemDragEnter (drag);
    EXPECT_TRUE (chosen.isDragHovering());
    chosen.itemDropped (drag);
    EXPECT_EQ (juce::NodeEntry::fromNaValue (na (428 + 3)).instanceId, 56u);
    EXPECT_EQ (juce::NodeEntry::fromNaValue (na (428 + 1)).instanceId, 55u);
}

TEST_F (RemovedScreensTest, AQuadMeterBackInSightShowsItsLabelAndRemoveButtonOnlyUnderThePointer)
{
    for (const auto atOnce : { false, true })
    {
        SCOPED_TRACE (atOnce ? "at once" : "flight");
        showFourVuMetersOnBothSides();
        setNa (432 + 1, vuEntry (55, 1));

        // The pointer over the right screen's quad meter 1 shows its label and remove button.
        auto* quad = removedScreensVuOf (view (1), Dwis_ScreenView::mainSlot);
        ASSERT_NE (quad, nullptr);
        ASSERT_NE (quad->getCell (1), nullptr);
        auto& cell = *quad->getCell (1);
        const auto centre = cell.getLocalBounds().getCentre().toFloat();
        cell.mouseEnter (qs::test::makeMouseEvent (cell, centre));
        ASSERT_TRUE (cell.getDescriptionLabel().isVisible());
        ASSERT_TRUE (cell.getRemoveButton().isVisible());

        // A click there spans the stereo meter over both screens; the quad screen hides under it,
        // and the exit the meter hears then lies within its bounds (the pointer has not moved).
        switchVuAndLand (1, 1);
        ASSERT_FALSE (quad->isVisible());
        cell.mouseExit (qs::test::makeMouseEvent (cell, centre));

        // Unlinked from the dock, the pointer down there: the meters fly back (or jump while an
        // animation runs), and the quad meter comes back into sight without its label and button.
        if (atOnce)
            slideSettingsTabIn (0);

        auto& chip = view (0).getMetersDock().getSpanChip();
        ASSERT_TRUE (chip.isVisible());
        const auto box = chip.getBoxArea().getCentre().toFloat();
        chip.mouseUp (qs::test::makeMouseEvent (chip, box, {}, 1, false, box));
        ASSERT_EQ (view (1).isFlightPending(), ! atOnce);
        ASSERT_TRUE (finishAnimations());
        animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);

        ASSERT_EQ (view (1).getScreen (Dwis_ScreenView::ownVuSlot), nullptr);
        ASSERT_TRUE (quad->isVisible());
        EXPECT_FALSE (cell.getDescriptionLabel().isVisible());
        EXPECT_FALSE (cell.getRemoveButton().isVisible());

        // The pointer coming back over it shows them again.
        cell.mouseEnter (qs::test::makeMouseEvent (cell, centre));
        EXPECT_TRUE (cell.getDescriptionLabel().isVisible());
        EXPECT_TRUE (cell.getRemoveButton().isVisible());
    }
}

} // namespace
