#include "Dialwise/editor/Dwis_MainView.h"

#include "tests/Dialwise/screens/ScreenViewTestRig.h"

#include <gtest/gtest.h>

namespace
{

using qs::test::vuEntry;

class MainViewTest : public ::testing::Test, protected qs::test::ScreenRig
{
protected:
    MainViewTest() { view = std::make_unique<Dwis_MainView> (processor, *animator); }

    /** The type the side's view shows in its main slot; -1 without a screen. */
    int shownType (int side)
    {
        auto* screen = view->getScreenView (side).getScreen (Dwis_ScreenView::mainSlot);
        return screen != nullptr ? screen->getScreenType() : -1;
    }

    std::unique_ptr<Dwis_MainView> view;
};

TEST_F (MainViewTest, ScreensKeepTheirFramePlacesAtEveryEditorScale)
{
    for (const auto scale : { 0.5f, 1.0f, 2.0f })
    {
        // The editor gives the main view its full width and 398 × the scale in height.
        const auto width = juce::roundToInt (1224.0f * scale);
        view->setBounds (0, 0, width, juce::roundToInt (398.0f * scale));
        const auto s = static_cast<float> (width) / 1942.0f;

        for (int side = 0; side < 2; ++side)
        {
            const auto expected = juce::Rectangle<float> (side == 0 ? 114.0f : 1030.0f, 48.0f, 800.0f, 480.0f)
                                      .transformedBy (juce::AffineTransform::scale (s));
            auto& screenView = view->getScreenView (side);
            const auto shown = view->getLocalArea (&screenView, screenView.getLocalBounds().toFloat());
            EXPECT_NEAR (shown.getX(), expected.getX(), 1.0f) << scale;
            EXPECT_NEAR (shown.getY(), expected.getY(), 1.0f) << scale;
            EXPECT_NEAR (shown.getWidth(), expected.getWidth(), 1.0f) << scale;
            EXPECT_NEAR (shown.getHeight(), expected.getHeight(), 1.0f) << scale;
        }

        const auto frame = view->getLocalArea (&view->getMetalFrame(), view->getMetalFrame().getLocalBounds().toFloat());
        EXPECT_NEAR (frame.getWidth(), static_cast<float> (width), 1.0f) << scale;
        EXPECT_NEAR (frame.getHeight(), 632.0f * s, 1.0f) << scale;
    }

    // At scale 1.0 each screen is about 504 × 302 pixels.
    view->setBounds (0, 0, 1224, 398);
    const auto left = view->getLocalArea (&view->getScreenView (0), juce::Rectangle<float> (800.0f, 480.0f));
    EXPECT_NEAR (left.getWidth(), 504.0f, 1.0f);
    EXPECT_NEAR (left.getHeight(), 302.0f, 1.0f);
}

TEST_F (MainViewTest, TheFrameLiesOnTopButClicksInAScreenReachTheScreen)
{
    view->setBounds (0, 0, 1224, 398);
    view->setVisible (true);
    params().selectScreenMeterType (1, 3);

    EXPECT_EQ (view->getIndexOfChildComponent (&view->getMetalFrame()), view->getNumChildComponents() - 1);

    // The middle of the right screen: the component hit there belongs to the right view.
    const auto centre = view->getScreenView (1).getBoundsInParent().getCentre();
    auto* hit = view->getComponentAt (centre);
    ASSERT_NE (hit, nullptr);
    EXPECT_TRUE (hit == &view->getScreenView (1) || view->getScreenView (1).isParentOf (hit));

    // The frame outside the screens takes no click either: the main view itself is hit there.
    EXPECT_EQ (view->getComponentAt (juce::Point<int> (5, 5)), view.get());
}

TEST_F (MainViewTest, SavedMeterTypesChooseWhatEachSideShows)
{
    EXPECT_EQ (shownType (0), -1);
    EXPECT_EQ (shownType (1), -1);

    params().selectScreenMeterType (0, 3);
    params().selectScreenMeterType (1, 15);
    EXPECT_EQ (shownType (0), 3);
    EXPECT_EQ (shownType (1), 15);

    params().selectScreenMeterType (0, 9);
    EXPECT_EQ (shownType (0), 9);
    EXPECT_EQ (view->getScreenView (0).getCurrentScreenType(), 9);

    // A view built while a type is saved shows it at once.
    view.reset();
    view = std::make_unique<Dwis_MainView> (processor, *animator);
    EXPECT_EQ (shownType (0), 9);
    EXPECT_EQ (shownType (1), 15);
}

TEST_F (MainViewTest, VuVariantChangesTheLayoutOnlyWhileTheSideShowsQuadVu)
{
    auto& left = view->getScreenView (0);
    setNa (428 + 1, vuEntry (55, 0));

    // Not a VU type: the variant is noted by the manager but the view keeps its layout.
    params().selectScreenMeterType (0, 4);
    setNa (485, 1);
    EXPECT_EQ (left.getAppliedVuVariant (0), 4);

    setNa (485, 4);
    params().selectScreenMeterType (0, 14);
    setNa (485, 1);
    EXPECT_EQ (left.getAppliedVuVariant (0), 1);
    ASSERT_NE (left.getScreen (Dwis_ScreenView::ownVuSlot), nullptr);

    // A cell without a channel is not enlarged.
    setNa (485, 4);
    ASSERT_EQ (left.getAppliedVuVariant (0), 4);
    setNa (485, 2);
    EXPECT_EQ (left.getAppliedVuVariant (0), 4);

    // Clearing the entry of the shown cell leaves the layout as it is.
    setNa (485, 1);
    setNa (428 + 1, vuEntry (0, 0));
    EXPECT_EQ (left.getAppliedVuVariant (0), 1);

    // Away from 14 the registrations go: the variant no longer reaches the view.
    params().selectScreenMeterType (0, 4);
    setNa (428 + 1, vuEntry (55, 0));
    const auto before = left.getAppliedVuVariant (0);
    setNa (485, 3);
    EXPECT_EQ (left.getAppliedVuVariant (0), before);

    // Back on 14 the current variant applies at once.
    setNa (428 + 3, vuEntry (55, 0));
    params().selectScreenMeterType (0, 14);
    ASSERT_EQ (static_cast<int> (na (485)), 3);
    EXPECT_EQ (left.getAppliedVuVariant (0), 3);
    EXPECT_NE (left.getScreen (Dwis_ScreenView::ownVuSlot), nullptr);
}

TEST_F (MainViewTest, AStereoMeterSpansOverTheOtherSide)
{
    params().selectScreenMeterType (0, 14);
    params().selectScreenMeterType (1, 14);
    setNa (432 + 2, vuEntry (55, 1));

    setNa (486, 2);
    ASSERT_EQ (static_cast<int> (na (509)), 1);

    auto& left = view->getScreenView (0);
    EXPECT_EQ (view->getScreenView (1).getAppliedVuVariant (0), 2);
    EXPECT_EQ (left.getAppliedVuVariant (1), 2);
    ASSERT_NE (left.getScreen (Dwis_ScreenView::spannedSlot), nullptr);
    ASSERT_TRUE (left.getMetersDock().getDockDescription().has_value());
    EXPECT_EQ (left.getMetersDock().getDockDescription()->sideLetter, "R");

    setNa (486, 4);
    EXPECT_EQ (left.getScreen (Dwis_ScreenView::spannedSlot), nullptr);
    EXPECT_FALSE (left.getMetersDock().getDockDescription().has_value());
}

TEST_F (MainViewTest, VuSwitchesAnimateAfterTheBusyFlagAndAgainAfterEveryStateLoad)
{
    auto& left = view->getScreenView (0);
    setNa (428 + 2, vuEntry (55, 0));
    params().selectScreenMeterType (0, 14);

    // Without a busy period (a change from outside the screens) the layout jumps.
    setNa (485, 2);
    EXPECT_FALSE (left.isFlightPending());
    setNa (485, 4);

    const auto switchAnimates = [&] (int variant)
    {
        animator->startBusyPeriod ({});
        setNa (485, variant);
        const auto animated = left.isFlightPending();
        finishAnimations();
        return animated;
    };

    EXPECT_TRUE (switchAnimates (2));
    EXPECT_TRUE (switchAnimates (4));

    // A saved state with the VU screen on the left.
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    for (int load = 0; load < 2; ++load)
    {
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        // While the load is applied the layout jumps, busy or not.
        ASSERT_TRUE (params().isRestoringState());
        animator->startBusyPeriod ({});
        setNa (485, 2);
        EXPECT_FALSE (left.isFlightPending()) << load;
        EXPECT_EQ (left.getAppliedVuVariant (0), 2);
        setNa (485, 4);

        ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return ! params().isRestoringState(); }));
        EXPECT_TRUE (switchAnimates (2)) << load;
        EXPECT_TRUE (switchAnimates (4)) << load;
    }
}

TEST_F (MainViewTest, DeletingTheViewDuringAFlightCancelsItsAnimations)
{
    setNa (428 + 2, vuEntry (55, 0));
    params().selectScreenMeterType (0, 14);
    animator->startBusyPeriod ({});
    setNa (485, 2);
    ASSERT_TRUE (view->getScreenView (0).isFlightPending());
    frames.frame (16);

    view.reset();
    EXPECT_FALSE (animator->hasRunningAnimations());
    frames.frame (16);
    qs::test::pumpPendingMessages();
}

} // namespace
