/*
 * Checks one meter screen template in its three variants, screen types 10 to 12, on both sides of
 * the display. Bare screens on a rig are tested for layout and ids, and for parameter changes
 * reaching the chart, the bars and the panel. The fixture then puts the screens into a main view,
 * where a press on the panel's bar count swaps one variant for another. That path runs from the
 * switch through the stored count and the channel entry to the message loop, so a test must pump
 * messages before it looks for the new screen.
 */
#include "Dialwise/screens/QSDW_CorrScrMB.h"

#include "Dialwise/editor/Dwis_MainView.h"
#include "Dialwise/screens/Dwis_ScreenFactory.h"
#include "Dialwise/screens/Dwis_ScreenView.h"
#include "tests/Dialwise/screens/MeterScreenTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using Rig = qs::test::WidgetRig;
using qs::test::meterScreenOptionCentre;
using qs::test::meterScreenPressAt;

// A failed ASSERT returns from this function only, so the calling test still goes on to the next
// variant. The cast after createScreen proves that the factory maps type 10 + Variant to this very
// instance of the template.
template <int Variant>
void corrScrTestLayoutAndIds()
{
    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE (juce::String (Variant) + " " + juce::String (side));
        Rig rig ("CorrScrLayout");
        auto built = createScreen (10 + Variant, side, rig.context());
        auto* screen = dynamic_cast<QSDW_CorrScrMB<Variant>*> (built.get());
        ASSERT_NE (screen, nullptr);
        screen->setBounds (0, 0, 800, 480);

        EXPECT_EQ (screen->getName(), "CORR window");
        EXPECT_EQ (screen->getScreenType(), 10 + Variant);
        // Each variant has its own pair of node entries, one per side: 422/423, 424/425 and
        // 426/427. Variant 1 on side 1 gives 422 + 2 + 1 = 425. The name and colour ids below
        // depend on the side alone, so the variants share them.
        EXPECT_EQ (screen->getNodeEntryId(), 422 + 2 * Variant + side);
        EXPECT_EQ (screen->getNameId(), 475 + side);
        EXPECT_EQ (screen->getColourId(), 483 + side);
        EXPECT_EQ (screen->getMeterKind(), 64 << Variant);
        EXPECT_EQ (screen->getFeed().getNodeEntryParamId(), screen->getNodeEntryId());
        EXPECT_EQ (screen->getFeed().getBandCount(), QSDW_CorrScrMB<Variant>::numBands);

        EXPECT_EQ (screen->getChart().getBounds(), juce::Rectangle<int> (115, 90, 560, 360));
        EXPECT_EQ (screen->getBarsView().getBounds(), juce::Rectangle<int> (15, 15, 770, 370));

        auto& panel = screen->getPanel();
        // With x at -801 and a width of 800 the right edge is at -1, so the closed panel lies
        // wholly outside the screen.
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (-801, 0, 800, 480));
        EXPECT_EQ (panel.getShowPhaseSwitch().getBounds(), juce::Rectangle<int> (560, 110, 50, 40));
        EXPECT_EQ (panel.getStandardColoursSwitch().getBounds(), juce::Rectangle<int> (560, 160, 50, 40));
        EXPECT_EQ (panel.getBarsSwitch().getBounds(), juce::Rectangle<int> (460, 210, 150, 40));
        EXPECT_EQ (panel.getContentArea(), juce::Rectangle<float> (170.0f, 10.0f, 460.0f, 250.0f));

        // The feed runs while the screen shows, and stops while it is hidden.
        EXPECT_FALSE (screen->getFeed().isRunning());
        screen->setVisible (true);
        EXPECT_TRUE (screen->getFeed().isRunning());

        // The bars take presses themselves; the chart's strip under them takes none.
        EXPECT_EQ (screen->getComponentAt (juce::Point<int> (400, 200)), &screen->getBarsView());
        // The bars end at y = 15 + 370 = 385 and the chart at 90 + 360 = 450, so y = 430 hits the
        // chart alone. Getting the screen itself back shows that the chart lets the press through.
        EXPECT_EQ (screen->getComponentAt (juce::Point<int> (400, 430)), screen);

        screen->setVisible (false);
        EXPECT_FALSE (screen->getFeed().isRunning());
    }
}

TEST (CorrScrMB, EachVariantOnEachSideLaysOutItsWidgetsAndTakesItsIds)
{
    corrScrTestLayoutAndIds<0>();
    corrScrTestLayoutAndIds<1>();
    corrScrTestLayoutAndIds<2>();
}

TEST (CorrScrMB, ThePanelShowsOrHidesThePhaseChartAndSwitchesTheBarColours)
{
    Rig rig ("CorrScrRows");
    QSDW_CorrScrMB<2> screen (rig.context(), 1);
    screen.setBounds (0, 0, 800, 480);
    screen.setVisible (true);
    // Fixes the starting point for the presses below, which toggle: 328 goes from true to false,
    // 329 from false to true.
    rig.params().setNaParam (nullptr, 328, true);
    rig.params().setNaParam (nullptr, 329, false);
    ASSERT_TRUE (screen.getChart().isVisible());
    ASSERT_FALSE (screen.getBarsView().usesStandardColours());

    qs::test::meterScreenSlideIn (screen, rig);
    auto& panel = screen.getPanel();
    meterScreenPressAt (panel, meterScreenOptionCentre (panel, panel.getShowPhaseSwitch(), 0));
    EXPECT_FALSE (static_cast<bool> (rig.params().getNaValue (328)));
    EXPECT_FALSE (screen.getChart().isVisible());
    EXPECT_TRUE (static_cast<bool> (rig.params().getNaValue (315))) << "the other side's chart stays";

    meterScreenPressAt (panel, meterScreenOptionCentre (panel, panel.getStandardColoursSwitch(), 0));
    EXPECT_TRUE (static_cast<bool> (rig.params().getNaValue (329)));
    EXPECT_TRUE (screen.getBarsView().usesStandardColours());

    // Written elsewhere (a preset, the unit): the screen and the panel follow.
    rig.params().setNaParam (nullptr, 328, true);
    EXPECT_TRUE (screen.getChart().isVisible());
    EXPECT_EQ (panel.getShowPhaseSwitch().getValue(), 1);

    // Stored band counts beyond the three show "30".
    for (const auto& c : { std::pair<juce::var, int> { 2, 2 }, { 1, 1 }, { 7, 0 }, { -1, 0 }, { "ten", 0 } })
    {
        // The order of the cases counts: 7 follows a valid 1, so index 0 is a real fall back to
        // "30" there and not just the value left from before.
        rig.params().setNaParam (nullptr, 488, c.first);
        EXPECT_EQ (panel.getBarsSwitch().getSelectedIndex(), c.second) << c.first.toString();
    }
}

//==============================================================================
/** Both screen views of a main view, on the rig's processor; the views' own delayed calls run from
    the message loop. */
class CorrScrMBInView : public ::testing::Test
{
protected:
    CorrScrMBInView() : view (*rig.main, rig.animator) { view.setBounds (0, 0, 1944, 576); }

    // Null when the slot is empty or holds another variant. The view replaces the screen on a
    // change of type, so fetch the pointer again after one.
    template <int Variant>
    QSDW_CorrScrMB<Variant>* screenOf (int side)
    {
        return dynamic_cast<QSDW_CorrScrMB<Variant>*> (view.getScreenView (side).getScreen (Dwis_ScreenView::mainSlot));
    }

    // Gives -1 for an empty slot, so it can be polled while the view swaps screens.
    int typeShown (int side)
    {
        auto* screen = view.getScreenView (side).getScreen (Dwis_ScreenView::mainSlot);
        return screen != nullptr ? screen->getScreenType() : -1;
    }

    /** Opens the panel as the settings tab does. */
    void openPanel (QSDW_MeterScreen& screen, int side)
    {
        // Sets the toggle without notifying listeners, since the helper below slides the panel in.
        // Tests read this toggle later to see whether the panel was closed again.
        view.getScreenView (side).getSettingsTab().setToggleState (true, juce::dontSendNotification);
        qs::test::meterScreenSlideIn (screen, rig);
    }

    juce::NodeEntry entryAt (int id) { return juce::NodeEntry::fromNaValue (rig.params().getNaValue (id)); }

    // Must stay declared before the view, which is built from the rig's processor and animator and
    // has to be destroyed first.
    Rig rig { "CorrScrInView" };
    Dwis_MainView view;
};

TEST_F (CorrScrMBInView, ANewNumberOfBarsShowsThatScreenWithTheSameChannel)
{
    rig.show (0, 10);
    rig.params().setNaParam (nullptr, 487, 0);
    auto* thirty = screenOf<0> (0);
    ASSERT_NE (thirty, nullptr);

    // The node's stereo chip dropped on the 30-band screen.
    juce::DragAndDropTarget::SourceDetails chip (rig.nodeEntry(), nullptr, { 400, 240 });
    // On the left side the 30-band screen stores its channel in entry 422; the 10-band screen that
    // comes next reads 424.
    thirty->itemDropped (chip);
    ASSERT_EQ (entryAt (422).instanceId, Rig::nodeId);
    const auto dropped = entryAt (422);

    openPanel (*thirty, 0);
    auto& panel = thirty->getPanel();
    meterScreenPressAt (panel, meterScreenOptionCentre (panel, panel.getBarsSwitch(), 1)); // "10"

    EXPECT_EQ (static_cast<int> (rig.params().getNaValue (487)), 1);
    EXPECT_EQ (entryAt (424), dropped) << "the channel goes along to the 10-band meter";
    EXPECT_EQ (entryAt (422), dropped);
    EXPECT_FALSE (view.getScreenView (0).getSettingsTab().getToggleState());
    EXPECT_FALSE (view.getScreenView (0).getSettingsTab().isVisible());

    // The view replaces the screen from the message loop.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return typeShown (0) == 11; }));
    auto* ten = screenOf<1> (0);
    ASSERT_NE (ten, nullptr);
    EXPECT_EQ (ten->getCurrentNode().instanceId, Rig::nodeId);
    EXPECT_EQ (ten->getFeed().getSource(), QSDW_MeterSource::node);
    EXPECT_EQ (ten->getDescriptionLabel().getText(), dropped.getName());
    EXPECT_FALSE (ten->isPanelShown());
    EXPECT_EQ (ten->getPanel().getBarsSwitch().getSelectedIndex(), 1);

    // Another channel on the 10-band screen, then back to 30 bars: that channel goes along.
    rig.params().setNaParam (nullptr, 424, rig.ownEntry());
    openPanel (*ten, 0);
    meterScreenPressAt (ten->getPanel(), meterScreenOptionCentre (ten->getPanel(), ten->getPanel().getBarsSwitch(), 0));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return typeShown (0) == 10; }));
    EXPECT_EQ (entryAt (422).instanceId, rig.main->getOwnInstanceId());
    EXPECT_EQ (screenOf<0> (0)->getFeed().getSource(), QSDW_MeterSource::local);

    // The right side was never touched.
    EXPECT_EQ (static_cast<int> (rig.params().getNaValue (488)), 0);
    EXPECT_FALSE (entryAt (425).isAssigned());
}

// Presses the option that is already selected, which must neither rebuild the screen nor copy its
// channel.
TEST_F (CorrScrMBInView, TheStoredNumberOfBarsChangesNothing)
{
    rig.show (1, 11);
    rig.params().setNaParam (nullptr, 488, 1);
    rig.params().setNaParam (nullptr, 425, rig.nodeEntry());
    auto* ten = screenOf<1> (1);
    ASSERT_NE (ten, nullptr);
    openPanel (*ten, 1);

    auto& panel = ten->getPanel();
    meterScreenPressAt (panel, meterScreenOptionCentre (panel, panel.getBarsSwitch(), 1));
    // Runs whatever the press may have queued, as a swap of screens would only show after that.
    qs::test::pumpPendingMessages();

    EXPECT_EQ (screenOf<1> (1), ten);
    EXPECT_TRUE (ten->isPanelShown());
    EXPECT_TRUE (view.getScreenView (1).getSettingsTab().getToggleState());
    // 423 and 427 are the right side's entries of the other two variants; either would be assigned
    // if the channel had been copied.
    EXPECT_FALSE (entryAt (423).isAssigned());
    EXPECT_FALSE (entryAt (427).isAssigned());
}

} // namespace
