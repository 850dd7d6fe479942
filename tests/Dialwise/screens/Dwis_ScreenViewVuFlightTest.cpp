// The VU layout changes of the screen views as the main view drives them: a meter that grows to the
// full-size place or shrinks back into its quad slot flies on the main view, across both screens for
// a span; the remove button of an enlarged meter; the settings tab over a screen with a panel.

#include "Dialwise/editor/Dwis_MainView.h"
#include "Dialwise/screens/Dwis_ScreenView.h"
#include "Dialwise/screens/QSDW_VuScr.h"
#include "Dialwise/screens/QSDW_VuScrCell.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/Dialwise/screens/ScreenViewTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using qs::test::vuEntry;

constexpr juce::Point<int> leftScreenOnMainView { 114, 48 };
constexpr juce::Point<int> rightScreenOnMainView { 1030, 48 };

/** How far the middle of an arc of radius 1.25 × chord bows away from the chord. */
double vuFlightBow (juce::Point<int> from, juce::Point<int> to)
{
    const auto chord = from.getDistanceFrom (to);
    const auto r = 1.25 * chord, h = chord / 2.0;
    return r - std::sqrt (r * r - h * h);
}

/** How far p lies from the straight way from `from` to `to`. */
double distanceFromVuFlightWay (juce::Point<int> from, juce::Point<int> to, juce::Point<int> p)
{
    const auto cross = static_cast<double> (to.x - from.x) * (p.y - from.y) - static_cast<double> (to.y - from.y) * (p.x - from.x);
    return std::abs (cross) / from.getDistanceFrom (to);
}

/** +1 when p lies to the left of the way from `from` to `to` as seen on the screen (y down), -1 to the
    right. */
int sideOfVuFlightWay (juce::Point<int> from, juce::Point<int> to, juce::Point<int> p)
{
    const auto cross = static_cast<double> (to.x - from.x) * (p.y - from.y) - static_cast<double> (to.y - from.y) * (p.x - from.x);
    return cross < 0.0 ? 1 : -1;
}

QSDW_VuScr* vuScreenOf (Dwis_ScreenView& view, Dwis_ScreenView::ScreenSlot slot)
{
    return dynamic_cast<QSDW_VuScr*> (view.getScreen (slot));
}

class VuFlightTest : public ::testing::Test, protected qs::test::ScreenRig
{
protected:
    VuFlightTest()
    {
        mainView = std::make_unique<Dwis_MainView> (processor, *animator);
        mainView->setBounds (0, 0, 1224, 398);
    }

    /** Changes a side's VU variant the way a click on a screen does: inside a busy period. */
    void switchVu (int side, int variant)
    {
        animator->startBusyPeriod ({});
        setNa (485 + side, variant);
    }

    /** Runs the flight to its middle (250 of its 500 ms): the first frame only starts it. */
    void frameToMidFlight()
    {
        frames.frame (0);
        frames.frame (250);
    }

    Dwis_ScreenView& view (int side) { return mainView->getScreenView (side); }

    std::unique_ptr<Dwis_MainView> mainView;
};

TEST_F (VuFlightTest, AnOwnMeterFliesOnTheMainViewToItsFullSizeAndBack)
{
    setNa (428 + 2, vuEntry (55, 0));
    params().selectScreenMeterType (0, 14);
    auto& left = view (0);
    auto* quad = vuScreenOf (left, Dwis_ScreenView::mainSlot);
    ASSERT_NE (quad, nullptr);

    switchVu (0, 2);
    ASSERT_TRUE (left.isFlightPending());
    auto* single = vuScreenOf (left, Dwis_ScreenView::ownVuSlot);
    ASSERT_NE (single, nullptr);
    ASSERT_NE (single->getCell (2), nullptr);
    auto& cell = *single->getCell (2);

    // The meter leaves its screen for the main view, at its quad slot there, scaled as the view is;
    // the quad slot is where the quad screen shows the same meter.
    ASSERT_EQ (single->getCellBounds (2), quad->getCell (2)->getBounds());
    const auto quadSlot = single->getCellBounds (2) + leftScreenOnMainView;
    const auto fullSize = single->getSingleBounds() + leftScreenOnMainView;
    EXPECT_EQ (cell.getParentComponent(), mainView.get());
    EXPECT_EQ (cell.getBounds(), quadSlot);
    EXPECT_EQ (cell.getTransform(), left.getTransform());
    EXPECT_FLOAT_EQ (cell.getAlpha(), 0.4f);
    EXPECT_TRUE (cell.isVisible());
    EXPECT_TRUE (quad->isVisible());
    EXPECT_FALSE (single->isVisible());
    EXPECT_TRUE (single->isInputBlocked());

    // Another animated change while it flies is dropped, and not recorded.
    left.applyVuVariant (1, true, false, 0);
    EXPECT_EQ (left.getAppliedVuVariant (0), 2);
    EXPECT_EQ (vuScreenOf (left, Dwis_ScreenView::ownVuSlot), single);

    // Upwards on the left screen, its own cell 2 bends to the left of its way (x below the line).
    frameToMidFlight();
    const auto upMiddle = cell.getPosition();
    EXPECT_EQ (sideOfVuFlightWay (quadSlot.getPosition(), fullSize.getPosition(), upMiddle), 1);
    EXPECT_NEAR (distanceFromVuFlightWay (quadSlot.getPosition(), fullSize.getPosition(), upMiddle),
                 vuFlightBow (quadSlot.getPosition(), fullSize.getPosition()), 2.0);

    ASSERT_TRUE (finishAnimations());
    EXPECT_FALSE (left.isFlightPending());
    EXPECT_EQ (cell.getParentComponent(), single);
    EXPECT_EQ (cell.getBounds(), single->getSingleBounds());
    EXPECT_TRUE (cell.getTransform().isIdentity());
    EXPECT_TRUE (cell.isVisible());
    EXPECT_FLOAT_EQ (cell.getAlpha(), 1.0f);
    EXPECT_TRUE (single->isVisible());
    EXPECT_FALSE (quad->isVisible());
    EXPECT_FALSE (single->isInputBlocked());
    EXPECT_EQ (cell.getDescription(), "mono");
    EXPECT_EQ (static_cast<int> (na (16)), 13);

    // Back to four: from the full-size place into the quad slot, bending to the same side.
    int busyCallbacks = 0;
    animator->startBusyPeriod ([&busyCallbacks] { ++busyCallbacks; });
    setNa (485, 4);
    ASSERT_TRUE (left.isFlightPending());
    EXPECT_EQ (cell.getParentComponent(), mainView.get());
    EXPECT_EQ (cell.getBounds(), fullSize);
    EXPECT_TRUE (quad->isVisible());

    frameToMidFlight();
    const auto downMiddle = cell.getPosition();
    EXPECT_EQ (sideOfVuFlightWay (fullSize.getPosition(), quadSlot.getPosition(), downMiddle), -1);
    EXPECT_LT (downMiddle.x, quadSlot.getX());

    ASSERT_TRUE (finishAnimations());
    EXPECT_EQ (left.getScreen (Dwis_ScreenView::ownVuSlot), nullptr);
    EXPECT_EQ (left.getAppliedVuVariant (0), 4);
    EXPECT_EQ (static_cast<int> (na (16)), 14);
    EXPECT_EQ (busyCallbacks, 1);
    EXPECT_EQ (mainView->getNumChildComponents(), 3); // both views and the frame: no meter left behind
}

TEST_F (VuFlightTest, AStereoMeterSpansAcrossBothScreensAndReturns)
{
    setNa (432 + 1, vuEntry (55, 1));
    params().selectScreenMeterType (0, 14);
    params().selectScreenMeterType (1, 14);
    auto& left = view (0);
    auto& right = view (1);

    switchVu (1, 1);
    ASSERT_EQ (static_cast<int> (na (509)), 1);
    ASSERT_TRUE (left.isFlightPending());
    ASSERT_TRUE (right.isFlightPending());

    auto* spanned = vuScreenOf (left, Dwis_ScreenView::spannedSlot);
    auto* rightSingle = vuScreenOf (right, Dwis_ScreenView::ownVuSlot);
    ASSERT_NE (spanned, nullptr);
    ASSERT_NE (rightSingle, nullptr);
    EXPECT_EQ (spanned->getSide(), 1);
    ASSERT_NE (spanned->getCell (1), nullptr);
    ASSERT_NE (rightSingle->getCell (1), nullptr);
    auto& spannedCell = *spanned->getCell (1);
    auto& rightCell = *rightSingle->getCell (1);

    // The left screen shows the right one's data: the other channel of the same record.
    EXPECT_TRUE (spanned->sharesData());
    EXPECT_TRUE (spanned->getFeed (1)->isFollowing());
    EXPECT_EQ (spanned->getChannel(), 0);
    EXPECT_EQ (rightSingle->getChannel(), 1);

    // Both meters start at the right screen's quad slot 1; the left one lands on the left screen.
    const auto ownerSlot = rightSingle->getCellBounds (1) + rightScreenOnMainView;
    const auto leftFull = spanned->getSingleBounds() + leftScreenOnMainView;
    const auto rightFull = rightSingle->getSingleBounds() + rightScreenOnMainView;
    EXPECT_EQ (spannedCell.getParentComponent(), mainView.get());
    EXPECT_EQ (rightCell.getParentComponent(), mainView.get());
    EXPECT_EQ (spannedCell.getBounds(), ownerSlot);
    EXPECT_EQ (rightCell.getBounds(), ownerSlot);

    // Leftwards both bend to the right of their way, which is upwards, the spanned one over the frame.
    frameToMidFlight();
    EXPECT_EQ (sideOfVuFlightWay (ownerSlot.getPosition(), leftFull.getPosition(), spannedCell.getPosition()), -1);
    EXPECT_EQ (sideOfVuFlightWay (ownerSlot.getPosition(), rightFull.getPosition(), rightCell.getPosition()), -1);
    EXPECT_NEAR (distanceFromVuFlightWay (ownerSlot.getPosition(), leftFull.getPosition(), spannedCell.getPosition()),
                 vuFlightBow (ownerSlot.getPosition(), leftFull.getPosition()), 2.0);
    EXPECT_NEAR (spannedCell.getX(), (ownerSlot.getX() + leftFull.getX()) / 2, 2);

    ASSERT_TRUE (finishAnimations());
    EXPECT_FALSE (left.isFlightPending());
    EXPECT_EQ (spannedCell.getParentComponent(), spanned);
    EXPECT_EQ (rightCell.getParentComponent(), rightSingle);
    EXPECT_EQ (spannedCell.getBounds(), spanned->getSingleBounds());
    EXPECT_TRUE (spanned->isVisible());

    // Each screen shows its own channel of the stereo source; the left dock names the span.
    EXPECT_EQ (spannedCell.getDescription(), "L");
    EXPECT_EQ (rightCell.getDescription(), "R");
    const auto& description = left.getMetersDock().getDockDescription();
    ASSERT_TRUE (description.has_value());
    EXPECT_EQ (description->sideLetter, "R");
    EXPECT_EQ (description->title, "VU span");
    EXPECT_EQ (description->actionText, "unlink");
    EXPECT_EQ (description->ownerSide, 1);
    EXPECT_EQ (static_cast<int> (na (16)), 13);
    EXPECT_EQ (static_cast<int> (na (17)), 13);

    auto& chip = left.getMetersDock().getSpanChip();
    EXPECT_TRUE (chip.isVisible());
    EXPECT_FALSE (view (1).getMetersDock().getSpanChip().isVisible());
    EXPECT_EQ (chip.getTitle(), "R");
    EXPECT_EQ (chip.getSubtitle(), "VU span");
    EXPECT_EQ (chip.getBoxText(), "unlink");

    // The return, by the chip's unlink box: the spanned meter flies back across to the right
    // screen's slot, fading to 0.4.
    const auto box = chip.getBoxArea().getCentre().toFloat();
    chip.mouseUp (qs::test::makeMouseEvent (chip, box, {}, 1, false, box));
    EXPECT_EQ (static_cast<int> (na (486)), 4);
    ASSERT_TRUE (left.isFlightPending());
    EXPECT_EQ (spannedCell.getParentComponent(), mainView.get());
    EXPECT_EQ (spannedCell.getBounds(), leftFull);
    frameToMidFlight();
    EXPECT_EQ (sideOfVuFlightWay (leftFull.getPosition(), ownerSlot.getPosition(), spannedCell.getPosition()), 1);
    EXPECT_LT (spannedCell.getY(), leftFull.getY());

    ASSERT_TRUE (finishAnimations());
    EXPECT_EQ (left.getScreen (Dwis_ScreenView::spannedSlot), nullptr);
    EXPECT_EQ (right.getScreen (Dwis_ScreenView::ownVuSlot), nullptr);
    EXPECT_FALSE (left.getMetersDock().getDockDescription().has_value());
    EXPECT_FALSE (chip.isVisible());
    EXPECT_TRUE (left.getScreen (Dwis_ScreenView::mainSlot)->getScreenComponent().isVisible());
    EXPECT_EQ (static_cast<int> (na (16)), 14);
    EXPECT_EQ (static_cast<int> (na (17)), 14);
    EXPECT_EQ (mainView->getNumChildComponents(), 3);
}

TEST_F (VuFlightTest, AStateLoadShowsItsLayoutAtOnceAndTheMetersFlyFromThere)
{
    setNa (428 + 2, vuEntry (55, 0));
    setNa (432 + 1, vuEntry (56, 1));
    params().selectScreenMeterType (0, 14);
    params().selectScreenMeterType (1, 14);

    // A state saved with the left side's cell 2 enlarged and the right side's cell 1 spanned over
    // both screens (the right side owns the span, so the left shows its meter).
    switchVu (0, 2);
    ASSERT_TRUE (finishAnimations());
    animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    switchVu (1, 1);
    ASSERT_TRUE (finishAnimations());
    ASSERT_EQ (static_cast<int> (na (509)), 1);
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    const auto load = [&]
    {
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return ! params().isRestoringState(); }));
    };

    const auto expectLoadedLayout = [&]
    {
        auto& left = view (0);
        auto* spanned = vuScreenOf (left, Dwis_ScreenView::spannedSlot);
        auto* rightSingle = vuScreenOf (view (1), Dwis_ScreenView::ownVuSlot);
        ASSERT_NE (spanned, nullptr);
        ASSERT_NE (rightSingle, nullptr);
        EXPECT_FALSE (left.isFlightPending());
        EXPECT_TRUE (spanned->isVisible());
        ASSERT_NE (spanned->getCell (1), nullptr);
        EXPECT_EQ (spanned->getCell (1)->getParentComponent(), spanned);
        EXPECT_EQ (spanned->getCell (1)->getBounds(), spanned->getSingleBounds());
        EXPECT_EQ (spanned->getCell (1)->getDescription(), "L");
        EXPECT_TRUE (spanned->getFeed (1)->isFollowing()); // the right screen's data
        ASSERT_TRUE (left.getMetersDock().getDockDescription().has_value());
        EXPECT_EQ (left.getMetersDock().getDockDescription()->ownerSide, 1);
        EXPECT_TRUE (left.getMetersDock().getSpanChip().isVisible());
        EXPECT_EQ (left.getAppliedVuVariant (1), 1);
        EXPECT_EQ (view (1).getAppliedVuVariant (0), 1);
    };

    // Both sides back to four, then the state: its layout shows at once, without flights. (The
    // span's end fades the left side's own screen back in once the meter has landed.)
    switchVu (1, 4);
    finishAnimations();
    ASSERT_TRUE (finishAnimations());
    animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    switchVu (0, 4);
    ASSERT_TRUE (finishAnimations());
    animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    ASSERT_EQ (mainView->getNumChildComponents(), 3);
    load();
    expectLoadedLayout();

    // The editor opens anew on the loaded state: the same layout.
    mainView = std::make_unique<Dwis_MainView> (processor, *animator);
    mainView->setBounds (0, 0, 1224, 398);
    expectLoadedLayout();

    // From there the span's meter flies back to the right screen's quad slot, and the left side's
    // enlarged cell 2 comes back into view.
    switchVu (1, 4);
    ASSERT_TRUE (view (0).isFlightPending());
    finishAnimations();
    ASSERT_TRUE (finishAnimations());
    EXPECT_EQ (view (0).getScreen (Dwis_ScreenView::spannedSlot), nullptr);
    EXPECT_FALSE (view (0).getMetersDock().getDockDescription().has_value());
    auto* leftSingle = vuScreenOf (view (0), Dwis_ScreenView::ownVuSlot);
    ASSERT_NE (leftSingle, nullptr);
    EXPECT_TRUE (leftSingle->isVisible());
    EXPECT_FLOAT_EQ (leftSingle->getAlpha(), 1.0f);
    EXPECT_EQ (static_cast<int> (na (16)), 13);
    EXPECT_EQ (static_cast<int> (na (17)), 14);
    EXPECT_EQ (mainView->getNumChildComponents(), 3);
}

TEST_F (VuFlightTest, AScreenOrViewDeletedMidFlightTakesItsMeterAlong)
{
    setNa (428 + 3, vuEntry (55, 0));
    setNa (432 + 0, vuEntry (56, 1));
    params().selectScreenMeterType (0, 14);
    params().selectScreenMeterType (1, 14);

    // A type change on the left while its meter flies: the meter goes with its screen.
    switchVu (0, 3);
    ASSERT_TRUE (view (0).isFlightPending());
    frames.frame (16);
    params().selectScreenMeterType (0, 3);
    EXPECT_FALSE (view (0).isFlightPending());
    EXPECT_EQ (mainView->getNumChildComponents(), 3);
    ASSERT_TRUE (finishAnimations());

    // The whole main view goes while a span flies across it (the sanitizer build checks the rest).
    switchVu (1, 0);
    ASSERT_TRUE (view (0).isFlightPending());
    frames.frame (100);
    mainView.reset();
    EXPECT_FALSE (animator->hasRunningAnimations());
    frames.frame (16);
    qs::test::pumpPendingMessages();
}

TEST (VuCellDescription, NamesTheChannelAMeterShowsOnItsSide)
{
    struct Case
    {
        std::uint32_t instanceId;
        int channelMode, side;
        const char* text;
    };

    for (const auto& c : { Case { 0, 1, 0, "mono" }, Case { 9, 0, 1, "mono" }, Case { 9, 1, 0, "L" }, Case { 9, 1, 1, "R" },
                           Case { 9, 2, 1, "L" }, Case { 9, 3, 0, "R" }, Case { 9, 7, 0, "R" } })
    {
        juce::NodeEntry entry;
        entry.instanceId = c.instanceId;
        entry.channelMode = c.channelMode;
        EXPECT_EQ (Dwis_ScreenView::describeVuCell (c.side, entry), c.text) << c.instanceId << " " << c.channelMode << " " << c.side;
    }
}

//==============================================================================
/** A left screen view on its own with cell 2 of its VU screen enlarged; the steps of a removal are
    the test's to run. */
class VuRemovalTest : public ::testing::Test
{
protected:
    VuRemovalTest()
    {
        auto calls = std::make_unique<qs::test::ManualDelayedCalls>();
        animatorCalls = calls.get();
        animator = std::make_unique<Dwis_ScreenAnimator> (frames, std::move (calls));

        juce::NodeEntry entry;
        entry.slot = 4;
        entry.instanceId = 55;
        entry.colour = 0xFF102030;
        entry.channelMode = juce::NodeEntry::leftChannel;
        entry.setName (juce::String::fromUTF8 ("Kick \xc3\xa9"));
        setNa (430, juce::NodeEntry::toNaValue (entry));
        setNa (485, 2);

        view = std::make_unique<Dwis_ScreenView> (*processor, 0, *animator, std::make_unique<qs::test::ManualDelayedCalls>(), removalSteps);
        view->setScreenType (14);
    }

    void setNa (int id, const juce::var& value) { processor->getDwisParamsManager().setNaParam (nullptr, id, value); }
    juce::NodeEntry entryOfCell2() { return juce::NodeEntry::fromNaValue (processor->getDwisParamsManager().getNaValue (430)); }

    QSDW_VuScr::VU_CONTAINER& cell2()
    {
        auto* single = vuScreenOf (*view, Dwis_ScreenView::ownVuSlot);
        EXPECT_NE (single, nullptr);
        EXPECT_NE (single->getCell (2), nullptr);
        return *single->getCell (2);
    }

    std::unique_ptr<Dwis_PluginInstance> processor = std::make_unique<qs::test::QuietProcessor>();
    qs::test::ManualFrameSource frames;
    qs::test::ManualDelayedCalls* animatorCalls = nullptr;
    std::unique_ptr<Dwis_ScreenAnimator> animator;
    std::shared_ptr<qs::test::ManualDelayedCalls> removalSteps = std::make_shared<qs::test::ManualDelayedCalls>();
    std::unique_ptr<Dwis_ScreenView> view;
};

TEST_F (VuRemovalTest, AnEnlargedMeterGoesBackToFourBeforeItsEntryIsCleared)
{
    ASSERT_TRUE (cell2().isAssigned());
    EXPECT_EQ (cell2().getDescription(), "L");

    cell2().getRemoveButton().onClick();
    EXPECT_TRUE (animator->isBusy());
    EXPECT_TRUE (entryOfCell2().isAssigned());
    EXPECT_EQ (static_cast<int> (processor->getDwisParamsManager().getNaValue (485)), 2);

    // While busy, a second click is refused and asks for nothing.
    cell2().getRemoveButton().onClick();
    EXPECT_EQ (removalSteps->numPending(), 2);

    removalSteps->advance (0);
    EXPECT_EQ (static_cast<int> (processor->getDwisParamsManager().getNaValue (485)), 4);
    removalSteps->advance (Dwis_ScreenView::deferredEntryClearMs - 1);
    EXPECT_TRUE (entryOfCell2().isAssigned());

    // 700 ms on, the entry is unassigned but keeps the name the meter showed.
    removalSteps->advance (1);
    const auto cleared = entryOfCell2();
    EXPECT_FALSE (cleared.isAssigned());
    EXPECT_EQ (cleared.slot, -1);
    EXPECT_EQ (cleared.colour, 0xFFE3A018u);
    EXPECT_EQ (cleared.channelMode, juce::NodeEntry::mono);
    EXPECT_EQ (cleared.getName(), juce::String::fromUTF8 ("Kick \xc3\xa9"));
}

TEST_F (VuRemovalTest, WithFourMetersShownTheEntryIsClearedAtOnce)
{
    setNa (485, 4);
    cell2().getRemoveButton().onClick();

    EXPECT_FALSE (entryOfCell2().isAssigned());
    EXPECT_FALSE (cell2().isAssigned());
    EXPECT_EQ (removalSteps->numPending(), 0);
}

TEST_F (VuRemovalTest, TheStepsOfARemovalOutliveTheViewButNotTheParamsManager)
{
    cell2().getRemoveButton().onClick();
    ASSERT_EQ (removalSteps->numPending(), 2);

    // The editor closes: the side still goes back to four and the entry is still cleared.
    view.reset();
    removalSteps->advance (Dwis_ScreenView::deferredEntryClearMs);
    EXPECT_EQ (static_cast<int> (processor->getDwisParamsManager().getNaValue (485)), 4);
    EXPECT_FALSE (entryOfCell2().isAssigned());

    // The plug-in goes too: a pending step finds no params manager and writes nothing.
    view = std::make_unique<Dwis_ScreenView> (*processor, 0, *animator, std::make_unique<qs::test::ManualDelayedCalls>(), removalSteps);
    setNa (430, vuEntry (56, 0));
    setNa (485, 2);
    view->setScreenType (14);
    animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    cell2().getRemoveButton().onClick();
    ASSERT_EQ (removalSteps->numPending(), 2);
    view.reset();
    processor.reset();
    removalSteps->advance (Dwis_ScreenView::deferredEntryClearMs);
    EXPECT_EQ (removalSteps->numPending(), 0);
}

//==============================================================================
class SettingsTabTest : public ::testing::Test, protected qs::test::ScreenRig
{
protected:
    SettingsTabTest()
    {
        view = std::make_unique<Dwis_ScreenView> (processor, 0, *animator, std::make_unique<qs::test::ManualDelayedCalls>());
        view->setBounds (0, 0, 800, 480);
        animator->addActionListener (view.get());
        view->setScreenType (14);
    }

    ~SettingsTabTest() override { animator->removeActionListener (view.get()); }

    void pointerAt (int x, int y) { view->mouseMove (qs::test::makeMouseEvent (*view, { static_cast<float> (x), static_cast<float> (y) })); }

    juce::Rectangle<int> shown() const { return { 0, 140, 32, 200 }; }
    juce::Rectangle<int> hidden() const { return { -33, 140, 32, 200 }; }

    std::unique_ptr<Dwis_ScreenView> view;
};

TEST_F (SettingsTabTest, SlidesInWhileThePointerIsInTheStripAndEndsExactlyInPlace)
{
    auto& tab = view->getSettingsTab();
    ASSERT_TRUE (view->isSettingsTabAvailable());
    EXPECT_EQ (tab.getBounds(), hidden());

    pointerAt (10, 240);
    qs::test::pumpPendingMessages();
    EXPECT_TRUE (tab.isVisible());
    frames.frame (0);
    frames.frame (125);
    EXPECT_GT (tab.getX(), -33);
    EXPECT_LT (tab.getX(), 0);
    frames.frame (125);
    EXPECT_EQ (tab.getBounds(), shown());
    ASSERT_TRUE (finishAnimations());
    EXPECT_TRUE (tab.isEnabled());

    // Moving within the strip starts nothing; leaving it slides the tab out and hides it.
    pointerAt (20, 100);
    EXPECT_FALSE (animator->isAnimating (&tab));
    pointerAt (400, 240);
    ASSERT_TRUE (finishAnimations());
    EXPECT_EQ (tab.getBounds(), hidden());
    EXPECT_FALSE (tab.isVisible());

    // A click on the tab slides the screen's panel in, on the screen's own animator.
    auto* panel = view->getScreen (Dwis_ScreenView::mainSlot)->getSettingsPanel();
    ASSERT_NE (panel, nullptr);
    tab.setToggleState (true, juce::sendNotificationSync);
    frames.frame (0);
    frames.frame (250);
    qs::test::pumpPendingMessages();
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getX(), 0);
    EXPECT_FALSE (animator->hasRunningAnimations());
}

TEST_F (SettingsTabTest, AReversalMidwayTakesAsLongAsTheSlideHadRun)
{
    auto& tab = view->getSettingsTab();
    pointerAt (10, 240);
    frames.frame (0);
    frames.frame (100);
    const auto reached = tab.getX();
    ASSERT_GT (reached, -33);
    ASSERT_LT (reached, 0);

    // Out again after 100 ms: the way back takes 100 ms, not 250.
    pointerAt (400, 240);
    frames.frame (0);
    frames.frame (50);
    EXPECT_LT (tab.getX(), reached);
    EXPECT_GT (tab.getX(), -33);
    frames.frame (50);
    EXPECT_EQ (tab.getBounds(), hidden());
    ASSERT_TRUE (finishAnimations());
    EXPECT_FALSE (tab.isVisible());
}

TEST_F (SettingsTabTest, AScreenWithoutAPanelHasNoTab)
{
    view->setScreenType (16); // a gear panel only
    EXPECT_FALSE (view->isSettingsTabAvailable());
    pointerAt (10, 240);
    EXPECT_FALSE (animator->isAnimating (&view->getSettingsTab()));
    EXPECT_EQ (view->getSettingsTab().getParentComponent(), nullptr);
}

} // namespace
