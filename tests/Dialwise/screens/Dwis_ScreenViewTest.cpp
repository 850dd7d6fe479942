/*
 * Checks how a single Dwis_ScreenView turns a screen type, stored entries, drags, clicks and
 * pointer moves into the screens, dock and dimming it shows. The tests write numbered entries with
 * setNa or call the view's handlers directly, then read back its screen slots and the side's saved
 * meter type. The fixture's delayed steps are run by hand: viewCalls holds the view's own,
 * animatorCalls the animator's busy period, and finishAnimations brings flights to their end. The
 * two tests at the end use a bare rig instead of the fixture, the first of them with the real
 * message loop.
 */
#include "Dialwise/screens/Dwis_ScreenView.h"

#include "Dialwise/screens/DragAndDropSource_Meter.h"
#include "Dialwise/screens/QSDW_VuScr.h"
#include "Dialwise/screens/QSDW_VuScrCell.h"
#include "tests/Dialwise/screens/ScreenViewTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

using qs::test::meterTileRecord;
using qs::test::vuEntry;

// One 800 x 480 view, for the left side (0) by default, on the rig's processor and animator. Both
// belong to the base class, so they are still alive when the view, a member here, is destroyed.
class ScreenViewTest : public ::testing::Test, protected qs::test::ScreenRig
{
protected:
    explicit ScreenViewTest (int side = 0)
    {
        auto calls = std::make_unique<qs::test::ManualDelayedCalls>();
        // The raw pointer has to be taken before the move: afterwards calls is empty and the view
        // owns the object.
        viewCalls = calls.get();
        view = std::make_unique<Dwis_ScreenView> (processor, side, *animator, std::move (calls));
        view->setBounds (0, 0, 800, 480);
        animator->addActionListener (view.get());
    }

    // The destructor body runs before the members go, so the view still exists while it is
    // unregistered. Without this the animator, which lives longer, would keep a pointer to a
    // deleted listener.
    ~ScreenViewTest() override
    {
        if (view != nullptr)
            animator->removeActionListener (view.get());
    }

    /** The type the main screen slot shows; -1 without one. */
    int mainType() const
    {
        auto* screen = view->getScreen (Dwis_ScreenView::mainSlot);
        return screen != nullptr ? screen->getScreenType() : -1;
    }

    // Goes straight to itemDropped, with no enter and no interest check before it. The source
    // component is null, so a drop that takes effect here does so by its description alone. The
    // position is the middle of the view.
    void drop (const juce::var& description)
    {
        juce::DragAndDropTarget::SourceDetails details (description, nullptr, { 400, 240 });
        view->itemDropped (details);
    }

    // A well-formed tile description; records that break the format come from meterTileRecord
    // instead.
    static juce::var tile (int screenType, int kindBit)
    {
        return DragDropEntry_Meter { screenType, static_cast<std::uint16_t> (kindBit) }.toDescription();
    }

    // Owned by the view: valid only as long as the view is.
    qs::test::ManualDelayedCalls* viewCalls = nullptr;
    std::unique_ptr<Dwis_ScreenView> view;
};

TEST_F (ScreenViewTest, DimmingFollowsBrightnessConnectionAndPower)
{
    // Brightness is in percent and alphaByte runs from 0 to 255. At brightness 0 the overlay has
    // alpha 128, at 50 half of that, 64. With the 40 % cap, 60 % of 128 is 76.8, expected as 76. A
    // brightness of 0.2 gives the same 128 as 0.
    struct Case
    {
        bool connected, dc;
        double brightness;
        bool dimmed;
        int alphaByte;
    };

    // Connected without DC power, the unit caps its brightness at 40 %.
    for (const auto& c : { Case { false, false, 100.0, false, 0 }, Case { true, true, 100.0, false, 0 },
                           Case { true, false, 100.0, true, 76 }, Case { false, false, 0.0, true, 128 },
                           Case { false, false, 0.2, true, 128 }, Case { false, false, 50.0, true, 64 } })
    {
        setNa (0, c.connected);
        setNa (508, c.dc);
        setNa (18, c.brightness);

        EXPECT_EQ (view->isDimmed(), c.dimmed) << c.brightness;
        EXPECT_EQ (view->getDimColour().getAlpha(), c.alphaByte) << c.connected << c.dc << c.brightness;
    }

    // The overlay darkens what the view shows: its frame line (0xFF808080) at alpha 64/255.
    const auto image = qs::test::renderComponent (*view);
    // Alpha 64 is what the last case of the loop leaves behind, so that case has to stay last. The
    // grey 0x80 (128) darkened by 64/255 comes to about 96, and the comparison allows 2 per
    // channel for rounding.
    const auto frameLine = juce::Colour (0xFF808080).interpolatedWith (juce::Colours::black, 64.0f / 255.0f);
    EXPECT_TRUE (qs::test::coloursClose (image.getPixelAt (0, 240), frameLine, 2));
}

TEST_F (ScreenViewTest, EveryTypeBuildsItsScreenAndTheCloseButtonShowsForAllButIntro)
{
    // The types run on the same view one after another, so each one also has to replace the screen
    // before it. The loop ends on 17, which the check after it relies on.
    for (int type = 1; type <= 17; ++type)
    {
        if (type == 13)
            continue;

        view->setScreenType (type);
        EXPECT_EQ (view->getCurrentScreenType(), type);
        EXPECT_EQ (mainType(), type);
        EXPECT_TRUE (view->isCloseButtonPresent());
    }

    // 13 is a layout of 14 that the main view applies; as a type it leaves the view as it is.
    view->setScreenType (13);
    // Still 17, the last type of the loop: the call neither took over 13 nor cleared the view.
    EXPECT_EQ (view->getCurrentScreenType(), 17);

    // None of these has a screen, so the main slot is empty and mainType gives -1. Only 0 takes
    // the close button away; the out-of-range values on either side, -1 and 18, keep it.
    for (const int empty : { 0, -1, 18 })
    {
        view->setScreenType (empty);
        EXPECT_EQ (mainType(), -1) << empty;
        EXPECT_EQ (view->isCloseButtonPresent(), empty != 0) << empty;
    }
}

// Asking for the type already shown must keep the same screen object. The change from 6 to 7 is
// checked by type, because a pointer says little here: a new screen may get the address of a freed
// one.
TEST_F (ScreenViewTest, ALoudnessModeChangeBuildsTheScreenAnew)
{
    view->setScreenType (6);
    auto* first = view->getScreen (Dwis_ScreenView::mainSlot);
    view->setScreenType (6);
    EXPECT_EQ (view->getScreen (Dwis_ScreenView::mainSlot), first);

    view->setScreenType (7);
    EXPECT_EQ (mainType(), 7);
}

// Entry 485 holds the left side's VU variant: 0 to 3 enlarge that cell, 4 shows all four. Entries
// 428 to 431 hold the sources of the left side's cells. The enlarged meter gets a screen of its
// own in ownVuSlot, while the quad screen stays in mainSlot, hidden.
TEST_F (ScreenViewTest, QuadVuTypeShowsTheSingleMeterOfTheVariant)
{
    setNa (428 + 2, vuEntry (55, 0));
    setNa (485, 2);
    view->setScreenType (14);

    auto* single = dynamic_cast<QSDW_VuScr*> (view->getScreen (Dwis_ScreenView::ownVuSlot));
    ASSERT_NE (single, nullptr);
    EXPECT_EQ (single->getVariant(), 2);
    EXPECT_TRUE (single->isVisible());
    EXPECT_FALSE (view->getScreen (Dwis_ScreenView::mainSlot)->getScreenComponent().isVisible());
    // Entry 16 names the layout, 13 for a single meter, although the view was given type 14.
    EXPECT_EQ (static_cast<int> (na (16)), 13);
    EXPECT_EQ (view->getAppliedVuVariant (0), 2);

    setNa (485, 4);
    view->setScreenType (14);
    EXPECT_EQ (view->getScreen (Dwis_ScreenView::ownVuSlot), nullptr);
    EXPECT_TRUE (view->getScreen (Dwis_ScreenView::mainSlot)->getScreenComponent().isVisible());
}

TEST_F (ScreenViewTest, QuadVuStaysHiddenWhileTheOtherSideSpansAMeterOverIt)
{
    // A stereo source enlarged on the right spans both screens: the right side owns the span.
    setNa (432 + 1, vuEntry (55, 1));
    setNa (486, 1);
    // Entry 509 holds the side whose meter spans both screens, 0 or 1, and -1 when there is no
    // span. Writing the variant of a cell with a stereo source is enough to set it.
    ASSERT_EQ (static_cast<int> (na (509)), 1);

    // The left side enlarges its own cell 2 under the span. Its screen must be built, so that it
    // is there when the span ends, but must not show through the right side's meter.
    setNa (485, 2);
    view->setScreenType (14);
    ASSERT_NE (view->getScreen (Dwis_ScreenView::ownVuSlot), nullptr);
    EXPECT_FALSE (view->getScreen (Dwis_ScreenView::ownVuSlot)->getScreenComponent().isVisible());
}

TEST_F (ScreenViewTest, ASavedSpanOwnerThatNamesNoSpanLeavesBothVuScreensShowing)
{
    // A second view for the right side, with its own delayed calls. Unlike the fixture's view it
    // is not registered with the animator.
    Dwis_ScreenView right (processor, 1, *animator, std::make_unique<qs::test::ManualDelayedCalls>());
    right.setBounds (0, 0, 800, 480);

    // Part of the restore finishes from the message loop, so the messages have to be pumped until
    // the flag clears. A result of false means that it did not finish in time.
    const auto loadState = [this] (const juce::ValueTree& state)
    {
        juce::MemoryOutputStream stream;
        state.writeToStream (stream);
        processor.setStateInformation (stream.getData(), static_cast<int> (stream.getDataSize()));
        return qs::test::pumpMessagesUntil ([this] { return ! params().isRestoringState(); });
    };

    // Both sides on four VU meters, the left one with a mono source enlarged: no span anywhere.
    for (const auto owner : { 5, 0, 1 })
    {
        juce::MemoryBlock bytes;
        processor.getStateInformation (bytes);
        auto state = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
        auto settings = state.getChildWithName ("SETTINGS");
        // Changes only entries that the saved state already has: for an unknown id the lookup
        // gives an invalid tree, which takes no property.
        const auto set = [&settings] (int id, const juce::var& value)
        {
            settings.getChildWithProperty ("PARAM_ID", id).setProperty ("VALUE", value, nullptr);
        };

        // Both sides get 14 followed by 3 in their lists, so the dock has a chip for type 3 to
        // click later on.
        set (496, juce::Array<juce::var> { 14, 3 });
        set (497, juce::Array<juce::var> { 14, 3 });
        set (510, 14);
        set (511, 14);
        set (428 + 1, vuEntry (55, 0));
        set (485, owner == 0 ? 1 : 4);
        set (486, 4);
        set (509, owner);
        ASSERT_TRUE (loadState (state)) << owner;
        // Loading has to replace each of the three owners with -1; otherwise a view would hide its
        // VU screen under a span that is not there.
        EXPECT_EQ (static_cast<int> (na (509)), -1) << owner;

        view->setScreenType (14);
        right.setScreenType (14);
        // For owner 0 the left side has cell 1 enlarged, so its visible screen is in ownVuSlot; in
        // the other rounds it is the quad screen.
        auto* left = view->getScreen (owner == 0 ? Dwis_ScreenView::ownVuSlot : Dwis_ScreenView::mainSlot);
        ASSERT_NE (left, nullptr) << owner;
        EXPECT_TRUE (left->getScreenComponent().isVisible()) << owner;
        EXPECT_TRUE (right.getScreen (Dwis_ScreenView::mainSlot)->getScreenComponent().isVisible()) << owner;

        // A chip of the dock switches the type at once: no span has to end first.
        for (auto* side : { view.get(), &right })
        {
            auto& dock = side->getMetersDock();
            const auto chip = dock.getHitArea (3).getCentre();
            dock.mouseUp (qs::test::makeMouseEvent (dock, chip, {}, 1, false, chip));
        }

        EXPECT_EQ (params().getSavedMeterType (0), 3) << owner;
        EXPECT_EQ (params().getSavedMeterType (1), 3) << owner;
        // Takes both views off type 14, so the next round switches to it again from another type.
        view->setScreenType (3);
        right.setScreenType (3);
    }
}

TEST_F (ScreenViewTest, DroppedTilesSelectTheTypeOfTheirKindAndVariant)
{
    // naId is the entry that holds the family's variant, or -1 for a kind without one. The variant
    // counts up from the family's first type: loudness tile 5 with variant 2 gives 7, correlation
    // tile 10 with variant 1 gives 11.
    struct Case
    {
        int kindBit, tileType, naId, naValue, expected;
    };

    // The variants of loudness (489), correlation (487) and VU (485) choose among a family's types.
    for (const auto& c : { Case { 1, 1, -1, 0, 1 }, Case { 2, 3, -1, 0, 3 }, Case { 4, 4, -1, 0, 4 },
                           Case { 16, 5, 489, 2, 7 }, Case { 16, 5, 489, 0, 5 }, Case { 32, 9, -1, 0, 9 },
                           Case { 256, 10, 487, 2, 12 }, Case { 128, 10, 487, 0, 10 }, Case { 64, 10, 487, 1, 11 },
                           Case { 512, 14, 485, 4, 14 }, Case { 1024, 15, -1, 0, 15 } })
    {
        // The variant must be stored before the question is asked, since screenTypeForTile reads
        // it from the entry and not from the tile.
        if (c.naId >= 0)
            setNa (c.naId, c.naValue);

        EXPECT_EQ (view->screenTypeForTile (c.kindBit, c.tileType), c.expected) << c.kindBit;

        // The tiles carry the first correlation bit only; the rule takes all three.
        if (! DragDropEntry_Meter { c.tileType, static_cast<std::uint16_t> (c.kindBit) }.isValid())
            continue;

        drop (tile (c.tileType, c.kindBit));
        EXPECT_EQ (params().getSavedMeterType (0), c.expected) << c.kindBit;
    }

    // A VU tile while one meter is enlarged asks for the single VU (13), which shows as 14.
    setNa (485, 2);
    EXPECT_EQ (view->screenTypeForTile (512, 14), 13);
    // Kind 8 belongs to no meter family, so the answer is 0, the type without a screen.
    EXPECT_EQ (view->screenTypeForTile (8, 0), 0);
}

TEST_F (ScreenViewTest, MalformedTileRecordsAreIgnoredButClearTheOverlay)
{
    params().selectScreenMeterType (0, 9);
    // The stored entry is compared as well as the shown type, so a bad record that was added to it
    // without being selected would be noticed too.
    const auto before = na (496);

    DragAndDropSource_Meter kMeterTile (params(), 2, 3, "K-METER");
    // A good tile, used only to switch the hover overlay on. Every round enters with it first, so
    // that the bad drop has an overlay to clear.
    juce::DragAndDropTarget::SourceDetails enter (tile (3, 2), &kMeterTile, {});

    // Another magic, a cut or a padded record, a type beyond the 18, a kind no tile carries.
    for (const auto& record : { meterTileRecord (3, 2, 0x4D545222), meterTileRecord (3, 2, DragDropEntry_Meter::magic, 11),
                                meterTileRecord (3, 2, DragDropEntry_Meter::magic, 13), meterTileRecord (18, 1),
                                meterTileRecord (3, 8) })
    {
        view->itemDragEnter (enter);
        EXPECT_TRUE (view->isTileHovering());
        drop (juce::var (record));
        EXPECT_FALSE (view->isTileHovering());
        EXPECT_EQ (params().getSavedMeterType (0), 9);
        EXPECT_EQ (na (496), before);
    }

    // Only tiles interest the view: a node channel's entry is for the meters inside the screens.
    EXPECT_TRUE (view->isInterestedInDragSource (enter));
    juce::Component nodeChip;
    juce::DragAndDropTarget::SourceDetails node (vuEntry (5, 1), &nodeChip, {});
    EXPECT_FALSE (view->isInterestedInDragSource (node));
}

TEST_F (ScreenViewTest, DropsAndCloseClicksWaitForTheBusyPeriod)
{
    params().selectScreenMeterType (0, 9);
    animator->startBusyPeriod ({});

    drop (tile (3, 2));
    view->getCloseButton().onClick();
    EXPECT_EQ (params().getSavedMeterType (0), 9);

    // The busy period runs on the animator's delayed calls, so advancing viewCalls would not end
    // it.
    animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    drop (tile (3, 2));
    EXPECT_EQ (params().getSavedMeterType (0), 3);

    // The close button takes the shown type out of the side's list.
    view->getCloseButton().onClick();
    // With 3 taken out, the side falls back to 9, the type selected before it.
    EXPECT_EQ (params().getSavedMeterType (0), 9);
}

// A stereo source enlarged on the left makes side 0 the span owner. The tile that enters is used
// up by ending the span: the side returns to four meters, the animator becomes busy, and no hover
// overlay appears.
TEST_F (ScreenViewTest, ATileEnteringDuringASpanEndsTheSpan)
{
    setNa (428 + 1, vuEntry (55, 1));
    params().selectScreenMeterType (0, 14);
    setNa (485, 1);
    ASSERT_EQ (static_cast<int> (na (509)), 0);

    juce::DragAndDropTarget::SourceDetails enter (tile (3, 2), nullptr, {});
    view->itemDragEnter (enter);

    EXPECT_FALSE (view->isTileHovering());
    EXPECT_TRUE (animator->isBusy());
    EXPECT_EQ (static_cast<int> (na (485)), 4);
    EXPECT_EQ (static_cast<int> (na (509)), -1);
}

TEST_F (ScreenViewTest, AClickBlocksDockTrackingForASecondFromTheLastClick)
{
    view->setScreenType (3);
    auto& mouse = *view;

    mouse.mouseDown (qs::test::makeMouseEvent (mouse, { 400, 240 }));
    EXPECT_TRUE (view->isInputBlocked());
    viewCalls->advance (600);
    mouse.mouseDown (qs::test::makeMouseEvent (mouse, { 400, 240 }));
    // Now 1000 ms after the first click but only 400 after the second, so the view must still be
    // blocked: a new click restarts the wait. The next 600 ms complete the second click's 1000.
    viewCalls->advance (400);
    EXPECT_TRUE (view->isInputBlocked());
    viewCalls->advance (600);
    EXPECT_FALSE (view->isInputBlocked());

    // While blocked, the bottom band starts no dock reveal.
    mouse.mouseDown (qs::test::makeMouseEvent (mouse, { 400, 240 }));
    // At y 470 of 480 the pointer is in the bottom band that reveals the dock; y 200 is well
    // outside it.
    mouse.mouseMove (qs::test::makeMouseEvent (mouse, { 400, 470 }));
    EXPECT_EQ (view->getDockState(), Dwis_ScreenView::dockIdle);
    viewCalls->advance (Dwis_ScreenView::clickBlockMs);
    mouse.mouseMove (qs::test::makeMouseEvent (mouse, { 400, 470 }));
    EXPECT_EQ (view->getDockState(), Dwis_ScreenView::dockRevealPending);

    // Leaving the band before the delay cancels the reveal.
    mouse.mouseMove (qs::test::makeMouseEvent (mouse, { 400, 200 }));
    EXPECT_EQ (view->getDockState(), Dwis_ScreenView::dockIdle);
}

TEST_F (ScreenViewTest, TheDockRisesToPeekAfterItsDelayAndSinksAgain)
{
    view->setScreenType (3);
    view->mouseMove (qs::test::makeMouseEvent (*view, { 400, 470 }));
    ASSERT_EQ (view->getDockState(), Dwis_ScreenView::dockRevealPending);

    // Calls the timer by hand instead of waiting for the delay. The same timer id serves both
    // directions: the pending state decides whether the dock rises or, further down, sinks.
    view->timerCallback (0);
    EXPECT_TRUE (view->isDockShown());
    EXPECT_EQ (view->getDockState(), Dwis_ScreenView::dockRevealing);
    ASSERT_TRUE (finishAnimations());
    // At its peek position the holder starts at 480 - 32 = 448, so 32 of its 132 pixels show and
    // the rest hangs below the view. Hidden, it sits at y 480, just under the lower edge.
    EXPECT_EQ (view->getDockHolder().getBounds(), juce::Rectangle<int> (0, 448, 800, 132));
    EXPECT_EQ (view->getDockState(), Dwis_ScreenView::dockIdle);
    EXPECT_TRUE (view->getDockHolder().isVisible());

    view->mouseMove (qs::test::makeMouseEvent (*view, { 400, 200 }));
    EXPECT_EQ (view->getDockState(), Dwis_ScreenView::dockHidePending);
    view->timerCallback (0);
    ASSERT_TRUE (finishAnimations());
    EXPECT_FALSE (view->isDockShown());
    EXPECT_FALSE (view->getDockHolder().isVisible());
    EXPECT_EQ (view->getDockHolder().getY(), 480);
}

TEST_F (ScreenViewTest, UnanimatedVuSwitchAndSpanDescription)
{
    view->setScreenType (14);

    // The first argument is the variant, the last the side that owns the meter. Side 0 is this
    // view's own and fills ownVuSlot; side 1 fills spannedSlot, so both can exist at the same
    // time.
    view->applyVuVariant (3, false, true, 0);
    ASSERT_NE (view->getScreen (Dwis_ScreenView::ownVuSlot), nullptr);
    EXPECT_FALSE (view->getScreen (Dwis_ScreenView::mainSlot)->getScreenComponent().isVisible());

    // A meter of the other side spanned over this one names its owner in the dock.
    view->applyVuVariant (1, false, true, 1);
    ASSERT_NE (view->getScreen (Dwis_ScreenView::spannedSlot), nullptr);
    ASSERT_TRUE (view->getMetersDock().getDockDescription().has_value());
    EXPECT_EQ (view->getMetersDock().getDockDescription()->sideLetter, "R");
    EXPECT_EQ (view->getMetersDock().getDockDescription()->title, "VU span");
    EXPECT_EQ (view->getMetersDock().getDockDescription()->actionText, "unlink");
    EXPECT_EQ (view->getMetersDock().getDockDescription()->ownerSide, 1);

    // It shows the right side's cell 1, stereo: the left channel here; a new style keeps it so.
    setNa (432 + 1, vuEntry (55, 1));
    // The first round (-1) leaves the style alone, the second sets style 1. The screen is looked
    // up again in each round because the style change replaces it, and a pointer from the round
    // before would dangle.
    for (const int style : { -1, 1 })
    {
        if (style >= 0)
            setNa (346, style);

        auto* spanned = dynamic_cast<QSDW_VuScr*> (view->getScreen (Dwis_ScreenView::spannedSlot));
        ASSERT_NE (spanned, nullptr);
        ASSERT_NE (spanned->getCell (1), nullptr);
        EXPECT_EQ (spanned->getSide(), 1);
        EXPECT_EQ (spanned->getChannel(), 0);
        // The right side's cells start at entry 432, so its cell 1 is 433, even though this view
        // belongs to the left side.
        EXPECT_EQ (spanned->getCell (1)->getNodeEntryId(), 433);
        EXPECT_TRUE (spanned->getCell (1)->isVisible());
        EXPECT_EQ (spanned->getCell (1)->getBounds(), spanned->getSingleBounds());

        if (style >= 0)
        {
            EXPECT_EQ (spanned->getStyle(), style);
            EXPECT_EQ (spanned->getCell (1)->getDescription(), "L");
        }
    }

    // Variant 4 from side 1 ends only the span. The left side's own meter, enlarged at the start
    // with variant 3, comes back into sight until side 0 is given variant 4 as well.
    view->applyVuVariant (4, false, true, 1);
    EXPECT_EQ (view->getScreen (Dwis_ScreenView::spannedSlot), nullptr);
    EXPECT_FALSE (view->getMetersDock().getDockDescription().has_value());
    EXPECT_TRUE (view->getScreen (Dwis_ScreenView::ownVuSlot)->getScreenComponent().isVisible());

    view->applyVuVariant (4, false, true, 0);
    EXPECT_EQ (view->getScreen (Dwis_ScreenView::ownVuSlot), nullptr);
    EXPECT_TRUE (view->getScreen (Dwis_ScreenView::mainSlot)->getScreenComponent().isVisible());
}

TEST_F (ScreenViewTest, AVuStyleChangeRebuildsTheVuScreensLaterWhileAnAnimationRuns)
{
    setNa (428 + 1, vuEntry (55, 0));
    setNa (485, 1);
    view->setScreenType (14);

    const auto styleOf = [this] (Dwis_ScreenView::ScreenSlot slot)
    {
        auto* vu = dynamic_cast<QSDW_VuScr*> (view->getScreen (slot));
        return vu != nullptr ? vu->getStyle() : -1;
    };

    // With nothing moving, the new style rebuilds both VU screens within this call. The rebuild
    // has to keep which of them is hidden.
    setNa (346, 2);
    EXPECT_EQ (styleOf (Dwis_ScreenView::mainSlot), 2);
    EXPECT_EQ (styleOf (Dwis_ScreenView::ownVuSlot), 2);
    EXPECT_TRUE (view->getScreen (Dwis_ScreenView::ownVuSlot)->getScreenComponent().isVisible());
    EXPECT_FALSE (view->getScreen (Dwis_ScreenView::mainSlot)->getScreenComponent().isVisible());

    // While anything moves, the rebuild waits a second.
    juce::Component mover;
    // A component unrelated to the view is enough: the rebuild is put off while the animator has
    // anything running.
    animator->animateComponent (&mover, { 10, 0, 10, 10 }, 1.0f, 100, false, 0.0, 0.0, 0.0f, true);
    setNa (346, 1);
    EXPECT_EQ (styleOf (Dwis_ScreenView::ownVuSlot), 2);
    viewCalls->advance (Dwis_ScreenView::deferredStyleRebuildMs);
    EXPECT_EQ (styleOf (Dwis_ScreenView::ownVuSlot), 1);
    EXPECT_EQ (dynamic_cast<QSDW_VuScr*> (view->getScreen (Dwis_ScreenView::ownVuSlot))->getVariant(), 1);
    // Ends the mover's animation, so that the next style change is applied at once again.
    animator->cancelAllAnimations();

    // A stored style no meter has shows as the nearest one, once: the same style later rebuilds nothing.
    setNa (346, 9);
    // Styles go up to 3, so 9 is shown as 3. Writing 3 afterwards changes the stored entry but not
    // the style shown, and the screen object must stay the same.
    EXPECT_EQ (styleOf (Dwis_ScreenView::ownVuSlot), 3);
    const auto* shown = view->getScreen (Dwis_ScreenView::ownVuSlot);
    setNa (346, 3);
    view->setScreenType (14);
    EXPECT_EQ (view->getScreen (Dwis_ScreenView::ownVuSlot), shown);
}

TEST_F (ScreenViewTest, ACorrelationVariantSelectsItsTypeThroughAPostedCall)
{
    params().selectScreenMeterType (0, 10);
    view->setScreenType (10);

    setNa (487, 2);
    // The entry has changed but the type has not yet: the selection is posted and runs only when
    // the delayed calls are advanced, for which 0 ms is enough. Variant 2 then gives 10 + 2 = 12.
    EXPECT_EQ (params().getSavedMeterType (0), 10);
    viewCalls->advance (0);
    EXPECT_EQ (params().getSavedMeterType (0), 12);
}

TEST (ScreenViewLifetime, DelayedStepsOfADeletedViewNeverRun)
{
    // The message loop's own delayed calls: a view deleted with its steps pending leaves nothing
    // behind that touches it (the sanitizer build checks the accesses).
    qs::test::ScreenRig rig;
    // No delayed calls are handed in, unlike in the fixture, so the view uses its real ones.
    auto view = std::make_unique<Dwis_ScreenView> (rig.processor, 0, *rig.animator);
    view->setBounds (0, 0, 800, 480);
    rig.params().selectScreenMeterType (0, 10);
    view->setScreenType (10);

    view->mouseDown (qs::test::makeMouseEvent (*view, { 10, 10 }));  // unblock after 1000 ms
    rig.setNa (487, 1);                                                  // posted type selection
    rig.animator->startBusyPeriod ({});
    rig.setNa (346, 2);                                                  // style rebuild, maybe deferred
    view.reset();

    // A second view's own steps run; the deleted one's would have run before them.
    Dwis_ScreenView other (rig.processor, 1, *rig.animator);
    // Starts the same wait later than the deleted view did. Once this view is unblocked, the steps
    // left pending by the other one have come due as well.
    other.mouseDown (qs::test::makeMouseEvent (other, { 10, 10 }));
    ASSERT_TRUE (other.isInputBlocked());
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&other] { return ! other.isInputBlocked(); }));
    // The posted selection would have turned 10 into 11 for correlation variant 1.
    EXPECT_EQ (rig.params().getSavedMeterType (0), 10);
}

// The search starts at the parent of the given component, so the view does not find itself. A
// component without a parent and a null pointer both give null.
TEST (FindParentScreenHolder, FindsTheViewFromANestedChildOnly)
{
    qs::test::ScreenRig rig;
    Dwis_ScreenView view (rig.processor, 1, *rig.animator);
    juce::Component outer, inner, loose;
    view.addAndMakeVisible (outer);
    outer.addAndMakeVisible (inner);

    EXPECT_EQ (findParentScreenHolder (&inner), &view);
    EXPECT_EQ (findParentScreenHolder (&outer), &view);
    EXPECT_EQ (findParentScreenHolder (&view), nullptr);
    EXPECT_EQ (findParentScreenHolder (&loose), nullptr);
    EXPECT_EQ (findParentScreenHolder (nullptr), nullptr);
}

} // namespace
