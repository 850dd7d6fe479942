// Meter drop targets beside the nodes list in a real window on the display: a chip dragged through
// JUCE's own drag and drop (its drag image a window of its own) lands on a meter, a chip the meter
// cannot take is refused with a message, the busy screen animator takes nothing, and the remove
// button clears the meter. The pointer's events reach the window through its peer, the path the
// display's events take, in the order the gesture makes them.

#include "Dialwise/editor/Dwis_NodesListViewPort.h"
#include "Dialwise/widgets/DragAndDropTarget_Meter.h"

#include "tests/Dialwise/widgets/MeterTargetTestRig.h"
#include "tests/support/TestSupport.h"
#include "tests/support/PeerPointer.h"

#include <gtest/gtest.h>

using qs::test::MeterTargetRig;
using qs::test::NaWriteCounter;
using qs::test::PeerPointer;

namespace
{

constexpr std::uint32_t meterTargetX11Stereo = 0xA1, meterTargetX11Mono = 0xB2;

/** The nodes list and two meters (a correlation meter and a level meter) in one window, and two
    siblings that come over the correlation meter as a screen's parts do: a tab over its left edge and
    a panel over all of it, both hidden at first. */
struct MeterTargetX11Window final : public juce::Component
{
    MeterTargetX11Window (MeterTargetRig& rig, Dwis_NodesListContext& context)
        : list (context), correlation (rig.makeTarget (424)), level (rig.makeTarget (400))
    {
        addAndMakeVisible (list);
        addAndMakeVisible (*correlation);
        addAndMakeVisible (*level);
        addChildComponent (tab);
        addChildComponent (panel);
        setBounds (40, 40, 920, 560);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    void resized() override
    {
        list.setBounds (0, 0, 460, getHeight());
        correlation->setBounds (480, 20, 420, 250);
        level->setBounds (480, 290, 120, 250);
        tab.setBounds (correlation->getX(), correlation->getY() + 60, 32, 120);
        panel.setBounds (correlation->getBounds());
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF0B0909)); }

    Dwis_NodesListViewPort list;
    std::unique_ptr<DragAndDropTarget_Meter> correlation, level;
    juce::Component tab, panel;
};

class MeterTargetX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qs::test::hasTestDisplay())
            GTEST_SKIP() << qs::test::noTestDisplayMessage();

        rig = std::make_unique<MeterTargetRig> (::testing::UnitTest::GetInstance()->current_test_info()->name());
        rig->nodes.addNode (meterTargetX11Stereo, "Overheads", true, 0xFF0BAFEC);
        rig->nodes.addNode (meterTargetX11Mono, "Kick", false, 0xFFEF4206);
        rig->tick();
        openWindow();
    }

    void TearDown() override
    {
        window.reset();
        // A drag image that snaps back fades out in a window of its own: let it go first.
        EXPECT_TRUE (qs::test::pumpMessagesUntil ([] { return juce::Desktop::getInstance().getNumComponents() == 0; }));
    }

    void openWindow()
    {
        context = std::make_unique<Dwis_NodesListContext> (Dwis_NodesListContext { rig->nodes.manager(), rig->params() });
        window = std::make_unique<MeterTargetX11Window> (*rig, *context);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));

        rig->tick(); // the list shows the nodes; its rows glide to their cells
        auto& panel = window->list.getPanel();
        ASSERT_NE (panel.getStereoGroup(), nullptr);
        ASSERT_NE (panel.getMonoGroup(), nullptr);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&panel] {
            return ! panel.getStereoGroup()->getAnimator().isAnimating() && ! panel.getMonoGroup()->getAnimator().isAnimating()
                && ! panel.getMainGroup().getAnimator().isAnimating();
        }));
    }

    DragAndDropSource_Node::DraggableChannel& chip (std::uint32_t node, int index)
    {
        auto& panel = window->list.getPanel();
        auto* group = node == meterTargetX11Mono ? panel.getMonoGroup() : panel.getStereoGroup();
        return group->findRow (node)->getChip (index);
    }

    /** Drags the chip onto the target's centre and lets go; `whileOver` runs with the button still
        down over the target. Returns once the drag has ended and its image is gone. */
    void dragAndDrop (juce::Component& from, DragAndDropTarget_Meter& onto, const std::function<void()>& whileOver = {})
    {
        auto& panel = window->list.getPanel();
        PeerPointer pointer { *window };
        ASSERT_TRUE (pointer.drag (from, from.getLocalBounds().getCentre(), onto, onto.getLocalBounds().getCentre(), whileOver));

        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] {
            return ! panel.isDragAndDropActive() && ! juce::Desktop::getInstance().getAnimator().isAnimating();
        }));
    }

    std::unique_ptr<MeterTargetRig> rig;
    std::unique_ptr<Dwis_NodesListContext> context;
    std::unique_ptr<MeterTargetX11Window> window;
};

} // namespace

TEST_F (MeterTargetX11, AChipDraggedOntoAMeterAssignsItsNodeAndTheLabelKeepsItsNameAcrossASavedState)
{
    auto& target = *window->correlation;

    // A mono channel cannot feed a correlation meter: the meter says why and takes nothing.
    {
        NaWriteCounter writes (rig->params(), { 424, 475, 483 });
        dragAndDrop (chip (meterTargetX11Mono, 3), target, [&] {
EXPECT_TRUE (target.isDragHovering());
            EXPECT_EQ (target.getDropMessage(), DragAndDropTarget_Meter::correlationNeedsStereoMessage);
        });
        EXPECT_EQ (writes.writes, 0);
        EXPECT_TRUE (target.getDropMessage().isEmpty());
        EXPECT_FALSE (target.isDragHovering());
        EXPECT_FALSE (target.isAssigned());
    }

    // The stereo chip of a stereo node: the entry, its name and colour, and the label.
    dragAndDrop (chip (meterTargetX11Stereo, 1), target);
    auto entry = rig->entryAt (424);
    EXPECT_EQ (entry.instanceId, meterTargetX11Stereo);
    EXPECT_EQ (entry.channelMode, juce::NodeEntry::stereo);
    EXPECT_EQ (rig->params().getNaValue (475).toString(), "Overheads");
    EXPECT_EQ (static_cast<juce::uint32> (static_cast<int> (rig->params().getNaValue (483))), 0xFF0BAFEC);
    EXPECT_EQ (target.getDescriptionLabel().getText(), "Overheads");
    EXPECT_FALSE (target.isDragHovering());

    // The same chip again changes nothing.
    {
        NaWriteCounter writes (rig->params(), { 424 });
        dragAndDrop (chip (meterTargetX11Stereo, 1), target);
        EXPECT_EQ (writes.writes, 0);
    }

    // The level meter takes the left channel; its stereo flag says the node has two.
    dragAndDrop (chip (meterTargetX11Stereo, 0), *window->level);
    EXPECT_EQ (rig->entryAt (400).channelMode, juce::NodeEntry::leftChannel);
    EXPECT_EQ (rig->params().getNaValue (68).toString(), "Overheads");
    EXPECT_TRUE (static_cast<bool> (rig->params().getNaValue (84)));

    // A new main plug-in loads the saved state with the window open: the label shows the node again.
    juce::MemoryBlock state;
    rig->processor().getStateInformation (state);
    window.reset();
    rig->nodes.makeMain();
    rig->nodes.manager().cancelDefaultRouting();
    openWindow();
    ASSERT_EQ (window->correlation->getDescriptionLabel().getText(), "---");

    rig->processor().setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return ! rig->params().isRestoringState(); }));
    EXPECT_EQ (rig->entryAt (424).instanceId, meterTargetX11Stereo);
    EXPECT_EQ (window->correlation->getDescriptionLabel().getText(), "Overheads");
    EXPECT_EQ (window->level->getDescriptionLabel().getText(), "Overheads");
}

TEST_F (MeterTargetX11, TheBusyAnimatorTakesNoChipAndTheRemoveButtonClearsTheMeter)
{
    auto& target = *window->correlation;
    const auto ids = qs::test::meterTargetIdsFor (424);
    rig->animator->startBusyPeriod ([] {});

    {
        NaWriteCounter writes (rig->params(), { ids.entry, ids.name, ids.colour });
        dragAndDrop (chip (meterTargetX11Stereo, 1), target, [&] { EXPECT_FALSE (target.isDragHovering()); });
        EXPECT_EQ (writes.writes, 0);
    }

    // Once the period has run out the same drag assigns the node.
    rig->animatorCalls->advance (Dwis_ScreenAnimator::busyPeriodMs);
    dragAndDrop (chip (meterTargetX11Stereo, 1), target);
    ASSERT_EQ (rig->entryAt (ids.entry).instanceId, meterTargetX11Stereo);

    // The remove button shows while the pointer is over the assigned meter; a click clears it.
    auto& button = target.getRemoveButton();
    PeerPointer pointer { *window };
    pointer.move (*window, target.getBounds().getCentre());
    ASSERT_TRUE (button.isShowing());
    pointer.move (button, button.getLocalBounds().getCentre());
    pointer.press (button, button.getLocalBounds().getCentre());
    pointer.release (button, button.getLocalBounds().getCentre());
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! rig->entryAt (ids.entry).isAssigned(); }));

    juce::NodeEntry unassigned;
    unassigned.setName ("---");
    EXPECT_EQ (rig->entryAt (ids.entry), unassigned);
    EXPECT_EQ (rig->params().getNaValue (ids.name).toString(), "---");
    EXPECT_EQ (target.getDescriptionLabel().getText(), "---");
    EXPECT_EQ (button.getParentComponent(), nullptr);
    EXPECT_EQ (rig->nodes.manager().getAssignment (ids.entry).second, 0u);
}

TEST_F (MeterTargetX11, TheLabelAndRemoveButtonShowOnlyWhileThePointerIsOverTheMeterWhateverComesOverIt)
{
    auto& target = *window->correlation;
    dragAndDrop (chip (meterTargetX11Stereo, 1), target);
    ASSERT_TRUE (target.isAssigned());

    auto& label = target.getDescriptionLabel();
    auto& button = target.getRemoveButton();
    const auto chromeShows = [&] { return label.isVisible() && button.isVisible(); };
    const auto chromeHidden = [&] { return ! label.isVisible() && ! button.isVisible(); };

    PeerPointer pointer { *window };
    const auto centre = target.getBounds().getCentre();
    pointer.move (*window, centre);
    ASSERT_TRUE (chromeShows());

    // Onto the meter's own label it stays over the meter.
    pointer.move (label, label.getLocalBounds().getCentre());
    EXPECT_TRUE (chromeShows());

    // A tab that came over the meter's edge: the pointer on it is on the tab, within the meter's
    // bounds, and leaving the tab outward is no exit the meter hears.
    window->tab.setVisible (true);
    pointer.move (*window, centre);
    ASSERT_TRUE (chromeShows());
    pointer.move (window->tab, window->tab.getLocalBounds().getCentre());
    EXPECT_TRUE (chromeHidden());
    pointer.move (*window, { target.getX() - 10, window->tab.getBounds().getCentreY() });
    EXPECT_TRUE (chromeHidden());
    window->tab.setVisible (false);

    // A panel opening over the meter under a pointer that does not move; the pointer leaves while it
    // is open; the panel closes.
    pointer.move (*window, centre);
    ASSERT_TRUE (chromeShows());
    window->panel.setVisible (true);
    ASSERT_TRUE (qs::test::pumpMessagesUntil (chromeHidden));
    pointer.move (*window, { target.getX() - 10, centre.y });
    window->panel.setVisible (false);
    qs::test::pumpPendingMessages();
    EXPECT_TRUE (chromeHidden());

    // A panel closing under the pointer: the meter is under it again.
    pointer.move (*window, centre);
    window->panel.setVisible (true);
    ASSERT_TRUE (qs::test::pumpMessagesUntil (chromeHidden));
    window->panel.setVisible (false);
    EXPECT_TRUE (qs::test::pumpMessagesUntil (chromeShows));
}
