#include "Dialwise/editor/Dwis_NodesListViewPort.h"

#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using qs::test::NodesManagerRig;
using Group = Dwis_NodesListPanel::Dwis_GroupComponent;

namespace
{

/** The nodes list of a main plug-in whose nodes the test plays in the rig's segment; the list follows
    the manager's one-second tick, which the test runs by hand. */
struct ListFixture
{
    explicit ListFixture (const std::string& testName, int width = 450, int height = 700) : rig (testName)
    {
        rig.manager().cancelDefaultRouting();
        list = std::make_unique<Dwis_NodesListViewPort> (context);
        list->setSize (width, height);
    }

    /** The manager's tick with every node alive. */
    void tick()
    {
        rig.heartbeats();
        rig.manager().timerCallback();
    }

    Dwis_NodesListPanel& panel() { return list->getPanel(); }

    static std::vector<juce::String> names (const Group* group)
    {
        std::vector<juce::String> result;

        for (int i = 0; group != nullptr && i < group->getNumRows(); ++i)
            result.push_back (group->getRow (i)->getDisplayedName());

        return result;
    }

    static std::vector<DragAndDropSource_Node*> rowsOf (const Group* group)
    {
        std::vector<DragAndDropSource_Node*> result;

        for (int i = 0; group != nullptr && i < group->getNumRows(); ++i)
            result.push_back (group->getRow (i));

        return result;
    }

    NodesManagerRig rig;
    Dwis_NodesListContext context { rig.manager(), rig.params() };
    std::unique_ptr<Dwis_NodesListViewPort> list;
};

using Names = std::vector<juce::String>;

/** Hovers the row's grip and presses it, as the group sees it. */
void pressGrip (Group& group, DragAndDropSource_Node& row)
{
    const auto grip = row.getGripBounds().getCentre().toFloat();
    row.mouseMove (qs::test::makeMouseEvent (row, grip));
    ASSERT_TRUE (row.isGripHovered());
    group.mouseDown (qs::test::makeMouseEvent (row, grip, juce::ModifierKeys::leftButtonModifier));
}

/** A drag of the pressed grip by `offset`, reported in the group's space (its rows may be gone). */
void dragBy (Group& group, juce::Point<float> pressedAt, juce::Point<float> offset)
{
    group.mouseDrag (qs::test::makeMouseEvent (group, pressedAt + offset, juce::ModifierKeys::leftButtonModifier, 1, true, pressedAt));
}

} // namespace

//==============================================================================
TEST (Dwis_NodesListPanel, RowsFollowTheNodesManagerTouchingOnlyTheRowOfTheNodeThatChanged)
{
    ListFixture f ("ListFollows");
    auto& panel = f.panel();
    EXPECT_EQ (panel.getMainGroup().getNumRows(), 1);
    EXPECT_EQ (panel.getStereoGroup(), nullptr);
    EXPECT_EQ (panel.getMonoGroup(), nullptr);

    f.rig.main->updateTrackProperties ({ "Master bus", {} });
    const auto kick = f.rig.addNode (0xA1, "Kick", false, 0xFF0000FF);
    f.rig.addNode (0xB2, "Vocals", true);
    f.rig.addNode (0xC3, "Piano", true);
    f.tick();

    // This instance under MAIN SOURCE, the nodes in their groups in the order they came.
    EXPECT_EQ (panel.getMainGroup().getRow (0)->getDisplayedName(), "Master bus");
    EXPECT_EQ (panel.getMainGroup().getRow (0)->getInstanceId(), f.rig.manager().getOwnInstanceId());
    ASSERT_NE (panel.getStereoGroup(), nullptr);
    ASSERT_NE (panel.getMonoGroup(), nullptr);
    EXPECT_EQ (panel.getStereoGroup()->getTitle().getText(), "STEREO");
    EXPECT_EQ (panel.getMonoGroup()->getTitle().getText(), "MONO");
    EXPECT_EQ (ListFixture::names (panel.getStereoGroup()), (Names { "Vocals", "Piano" }));
    EXPECT_EQ (ListFixture::names (panel.getMonoGroup()), (Names { "Kick" }));

    const auto stereoRows = ListFixture::rowsOf (panel.getStereoGroup());
    auto* kickRow = panel.getMonoGroup()->getRow (0);

    // A node that appears: one new row at the end of its group; the others are the same rows.
    f.rig.addNode (0xD4, "Bass", true);
    f.tick();
    auto now = ListFixture::rowsOf (panel.getStereoGroup());
    ASSERT_EQ (now.size(), 3u);
    EXPECT_EQ (now[0], stereoRows[0]);
    EXPECT_EQ (now[1], stereoRows[1]);
    EXPECT_EQ (now[2]->getDisplayedName(), "Bass");
    EXPECT_EQ (panel.getMonoGroup()->getRow (0), kickRow);

    // A rename and a new colour update the node's row in place.
    f.rig.nodeSide.access().setLabel (kick, "Kick in");
    f.rig.nodeSide.access().setColour (kick, 0xFF00FF00);
    f.tick();
    ASSERT_EQ (panel.getMonoGroup()->getRow (0), kickRow);
    EXPECT_EQ (kickRow->getDisplayedName(), "Kick in");
    EXPECT_EQ (kickRow->getLastColour(), 0xFF00FF00u);
    EXPECT_EQ (ListFixture::rowsOf (panel.getStereoGroup()), now);

    // Vocals turns mono: its row leaves STEREO and a row for it is appended to MONO.
    f.rig.nodeSide.access().setStereo (1, false);
    f.tick();
    EXPECT_EQ (ListFixture::names (panel.getStereoGroup()), (Names { "Piano", "Bass" }));
    EXPECT_EQ (panel.getStereoGroup()->getRow (0), now[1]);
    EXPECT_EQ (ListFixture::names (panel.getMonoGroup()), (Names { "Kick in", "Vocals" }));
    EXPECT_EQ (panel.getMonoGroup()->getRow (0), kickRow);

    // Nodes that stop ticking leave after 10 s: their rows go, an emptied group goes with them.
    f.rig.segmentClock.advanceSeconds (10);
    auto access = f.rig.nodeSide.access();
    access.storeHeartbeat (2); // Piano
    access.storeHeartbeat (3); // Bass
    f.rig.manager().timerCallback();
    EXPECT_EQ (panel.getMonoGroup(), nullptr);
    EXPECT_EQ (ListFixture::rowsOf (panel.getStereoGroup()), (std::vector<DragAndDropSource_Node*> { now[1], now[2] }));

    // A list with only this instance leaves MAIN SOURCE alone.
    f.rig.segmentClock.advanceSeconds (10);
    f.rig.manager().timerCallback();
    EXPECT_EQ (panel.getStereoGroup(), nullptr);
    EXPECT_EQ (panel.getMainGroup().getNumRows(), 1);
    EXPECT_EQ (panel.getChildren().size(), 1);
}

TEST (Dwis_NodesListPanel, AListOpenedBetweenTheManagersTicksShowsTheSourcesAsTheyAreAtOnce)
{
    // The editor opens in a new instance's first second, or a second after the last tick: this
    // instance is named and its channels shown, and the nodes playing are there, before any tick.
    NodesManagerRig rig ("ListOpenedBetweenTicks");
    rig.manager().cancelDefaultRouting();
    rig.main->updateTrackProperties ({ "Master bus", {} });
    rig.addNode (0xA1, "Kick", false);
    rig.addNode (0xB2, "Vocals", true);

    Dwis_NodesListContext context { rig.manager(), rig.params() };
    Dwis_NodesListViewPort list (context);
    list.setSize (450, 700);

    auto& mainRow = *list.getPanel().getMainGroup().getRow (0);
    EXPECT_EQ (mainRow.getDisplayedName(), "Master bus");
    EXPECT_EQ (mainRow.getInstanceId(), rig.manager().getOwnInstanceId());
    EXPECT_EQ (mainRow.getEntry().channelMode, juce::NodeEntry::stereo);
    EXPECT_EQ (ListFixture::names (list.getPanel().getStereoGroup()), (Names { "Vocals" }));
    EXPECT_EQ (ListFixture::names (list.getPanel().getMonoGroup()), (Names { "Kick" }));
}

TEST (Dwis_NodesListPanel, TheIndicatorShowsWhetherASourceFeedsAMeter)
{
    ListFixture f ("ListIndicator");
    const auto slot = f.rig.addNode (0xA1, "Kick", true);
    f.rig.addNode (0xB2, "Snare", true);
    f.tick();

    auto* stereo = f.panel().getStereoGroup();
    ASSERT_NE (stereo, nullptr);
    EXPECT_EQ (stereo->getRow (0)->getIndicatorColour(), DragAndDropSource_Node::unconnectedColour);

    f.rig.params().setNaParam (nullptr, 400, NodesManagerRig::entryFor (0xA1, slot));
    f.tick();
    EXPECT_EQ (stereo->getRow (0)->getIndicatorColour(), DragAndDropSource_Node::connectedColour);
    EXPECT_EQ (stereo->getRow (1)->getIndicatorColour(), DragAndDropSource_Node::unconnectedColour);

    // This instance feeds a meter when one of its own meters is routed.
    auto& mainRow = *f.panel().getMainGroup().getRow (0);
    EXPECT_EQ (mainRow.getIndicatorColour(), DragAndDropSource_Node::unconnectedColour);
    f.rig.route (401, f.rig.manager().getOwnInstanceId());
    f.tick();
    EXPECT_EQ (mainRow.getIndicatorColour(), DragAndDropSource_Node::connectedColour);

    // The indicator is drawn in the row's bottom-right corner.
    const auto picture = qs::test::renderComponent (mainRow);
    EXPECT_EQ (picture.getPixelAt (mainRow.getWidth() - 12, mainRow.getHeight() - 12), juce::Colour (DragAndDropSource_Node::connectedColour));

    // A cleared meter lets its node go once its release has run.
    f.rig.clear (400);
    f.rig.calls.advance (Dwis_NodesManager::removalDelayMs);
    f.tick();
    EXPECT_EQ (stereo->getRow (0)->getIndicatorColour(), DragAndDropSource_Node::unconnectedColour);
}

TEST (Dwis_NodesListPanel, GroupsStandSideBySideFromOneHundredThirtyPixelsEachAndStackBelow)
{
    ListFixture f ("ListLayout");

    for (std::uint32_t id = 1; id <= 5; ++id)
        f.rig.addNode (0x100 + id, "Stereo " + std::to_string (id), true);

    f.rig.addNode (0x200, "Mono", false);
    f.tick();
    auto& panel = f.panel();
    auto* stereo = panel.getStereoGroup();
    ASSERT_NE (stereo, nullptr);

    // A group of 5 rows in 2 columns: 45 + 90 per grid row.
    EXPECT_EQ (stereo->getColumnsForWidth (30), 0);
    EXPECT_EQ (stereo->getColumnsForWidth (250), 2);
    EXPECT_EQ (stereo->getColumnsForWidth (10000), 5);
    EXPECT_EQ (stereo->getHeightForColumns (2), 315);
    EXPECT_EQ (stereo->getHeightForColumns (5), 135);

    // (450 - 60) / 3 = 130: side by side, in one row of groups.
    panel.setSize (450, panel.getHeightForWidth (450));
    const auto main = panel.getMainGroup().getBounds();
    EXPECT_EQ (stereo->getY(), main.getY());
    EXPECT_GT (stereo->getX(), main.getRight());
    EXPECT_EQ (stereo->getForcedColumns(), 1);
    EXPECT_EQ (panel.getHeightForWidth (450), 4 * 90 + 135 + 20);

    // At 449 they stack: MAIN SOURCE, then STEREO, then MONO, each as wide as the panel allows.
    panel.setSize (449, panel.getHeightForWidth (449));
    EXPECT_EQ (panel.getMainGroup().getBounds(), juce::Rectangle<int> (10, 10, 429, 135));
    EXPECT_EQ (stereo->getBounds(), juce::Rectangle<int> (10, 165, 429, (5 - 1) / 3 * 90 + 135));
    EXPECT_EQ (stereo->getForcedColumns(), 0);
    EXPECT_EQ (panel.getMonoGroup()->getY(), stereo->getBottom() + 20);
    EXPECT_EQ (panel.getHeightForWidth (449), 135 + 225 + 135 + 60);

    // Rows sit on the cells of a three-column grid of 80-pixel rows under the title.
    const auto first = stereo->getRow (0)->getBounds();
    const auto fourth = stereo->getRow (3)->getBounds();
    EXPECT_EQ (first.getPosition(), juce::Point<int> (15, 40));
    EXPECT_EQ (first.getHeight(), 80);
    EXPECT_EQ (fourth.getY(), 40 + 90);
    EXPECT_EQ (fourth.getX(), 15);

    // The view port gives the panel the visible width and the height it needs, the bar the bottom.
    f.list->setSize (449, 300);
    EXPECT_EQ (panel.getHeight(), panel.getHeightForWidth (panel.getWidth()));
    EXPECT_EQ (f.list->getBar().getBounds(), juce::Rectangle<int> (6, 270, 437, 30));
}

TEST (Dwis_NodesListPanel, ThePanelFillsTheViewsWidthAndLeavesRoomForTheScrollBarOnlyWhileItScrolls)
{
    ListFixture f ("ListWidth", 560, 300);
    const auto& viewport = f.list->getViewport();
    const auto scrollBar = viewport.getScrollBarThickness();
    ASSERT_GT (scrollBar, 0);

    // This instance alone fits the view, from the first layout on.
    EXPECT_EQ (f.panel().getWidth(), 560);

    // Twelve nodes scroll: the bar takes its room.
    for (std::uint32_t id = 1; id <= 12; ++id)
        f.rig.addNode (0x300 + id, "Stereo " + std::to_string (id), true);

    f.tick();
    EXPECT_EQ (f.panel().getWidth(), 560 - scrollBar);
    EXPECT_GT (f.panel().getHeight(), viewport.getHeight());

    // They leave: the panel fits again and takes the whole width back, no empty strip on the right.
    f.rig.segmentClock.advanceSeconds (10);
    f.rig.manager().timerCallback();
    EXPECT_EQ (f.panel().getStereoGroup(), nullptr);
    EXPECT_EQ (f.panel().getWidth(), 560);
}

TEST (Dwis_NodesListPanel, SortingByNameIgnoresCaseThenTakesCodePointsKeepsEqualNamesInOrderAndLastsWhileNodesJoin)
{
    ListFixture f ("ListSort");
    const char* names[] = { "b", "abc", "Banana", "ABC", "dup", "apple", "dup" };
    std::uint32_t id = 0x10;

    for (const auto* name : names)
        f.rig.addNode (++id, name, true);

    f.tick();
    auto& bar = f.list->getBar();
    auto* stereo = f.panel().getStereoGroup();
    const auto firstDup = stereo->getRow (4);
    ASSERT_EQ (firstDup->getDisplayedName(), "dup");

    bar.getUpButton().triggerClick();
    qs::test::pumpPendingMessages();
    EXPECT_EQ (ListFixture::names (stereo), (Names { "ABC", "abc", "apple", "b", "Banana", "dup", "dup" }));
    EXPECT_EQ (stereo->getRow (5), firstDup);
    EXPECT_EQ (f.rig.params().getNaValue (492), juce::var (1));
    EXPECT_TRUE (bar.getUpButton().getToggleState());

    bar.getDownButton().triggerClick();
    qs::test::pumpPendingMessages();
    EXPECT_EQ (ListFixture::names (stereo), (Names { "dup", "dup", "Banana", "b", "apple", "abc", "ABC" }));
    EXPECT_EQ (stereo->getRow (0), firstDup);
    EXPECT_FALSE (bar.getUpButton().getToggleState());
    EXPECT_EQ (f.rig.params().getNaValue (492), juce::var (2));

    // A node that joins takes its place in the sorted order.
    f.rig.addNode (0x99, "Cello", true);
    f.tick();
    EXPECT_EQ (ListFixture::names (stereo), (Names { "dup", "dup", "Cello", "Banana", "b", "apple", "abc", "ABC" }));

    // Switching the sort off keeps the order.
    bar.getDownButton().triggerClick();
    qs::test::pumpPendingMessages();
    EXPECT_EQ (f.rig.params().getNaValue (492), juce::var (0));
    EXPECT_EQ (stereo->getSortMode(), 0);
    EXPECT_EQ (ListFixture::names (stereo).front(), "dup");

    // The buttons show NA 492 whoever writes it.
    f.rig.params().setNaParam (nullptr, 492, 1);
    EXPECT_TRUE (bar.getUpButton().getToggleState());
    EXPECT_FALSE (bar.getDownButton().getToggleState());
}

TEST (Dwis_NodesListPanel, TheListSortsAsTheStoredSortSaysWhenTheStoreTakesItAfterTheListCame)
{
    ListFixture f ("ListSortFollowsStore");

    for (const auto* name : { "Cello", "alto", "Bass" })
        f.rig.addNode (static_cast<std::uint32_t> (name[0]), name, true);

    // A saved state that sorts descending.
    f.rig.params().setNaParam (nullptr, 492, 2);
    juce::MemoryBlock state;
    f.rig.main->getStateInformation (state);
    f.rig.params().setNaParam (nullptr, 492, 0);

    // As the program starts again: the state loads, the editor's list comes, and the store takes the
    // loaded values from the message loop, before the nodes manager hands the list its nodes.
    f.list.reset();
    f.rig.main->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    f.list = std::make_unique<Dwis_NodesListViewPort> (f.context);
    f.list->setSize (450, 700);
    qs::test::pumpPendingMessages();
    ASSERT_EQ (f.rig.params().getNaValue (492), juce::var (2));
    f.tick();

    auto* stereo = f.panel().getStereoGroup();
    ASSERT_NE (stereo, nullptr);
    EXPECT_TRUE (f.list->getBar().getDownButton().getToggleState());
    EXPECT_EQ (f.panel().getSortMode(), 2);
    EXPECT_EQ (ListFixture::names (stereo), (Names { "Cello", "Bass", "alto" }));

    // Whoever writes the stored sort later (a preset, a host's project) sorts the rows the list shows;
    // none keeps their order.
    f.rig.params().setNaParam (nullptr, 492, 1);
    EXPECT_EQ (stereo->getSortMode(), 1);
    EXPECT_EQ (ListFixture::names (stereo), (Names { "alto", "Bass", "Cello" }));

    f.rig.params().setNaParam (nullptr, 492, 0);
    EXPECT_EQ (f.panel().getSortMode(), 0);
    EXPECT_EQ (ListFixture::names (stereo), (Names { "alto", "Bass", "Cello" }));
    EXPECT_FALSE (f.list->getBar().getUpButton().getToggleState());
}

TEST (Dwis_NodesListPanel, ARowDraggedByItsGripMovesToTheCellUnderItsCentreClearsTheSortAndGlidesHome)
{
    ListFixture f ("ListReorder", 449);

    for (const auto* name : { "A", "B", "C", "D" })
        f.rig.addNode (static_cast<std::uint32_t> (name[0]), name, true);

    f.tick();
    f.list->getBar().getUpButton().triggerClick();
    qs::test::pumpPendingMessages();
    ASSERT_EQ (f.rig.params().getNaValue (492), juce::var (1));

    auto& stereo = *f.panel().getStereoGroup();
    auto& rowA = *stereo.getRow (0);
    ASSERT_TRUE (rowA.isReorderable());
    const auto home = rowA.getPosition();
    const auto pressedAt = (rowA.getGripBounds().getCentre() + rowA.getPosition()).toFloat();

    pressGrip (stereo, rowA);
    EXPECT_EQ (stereo.getDraggedRow(), &rowA);
    EXPECT_TRUE (rowA.isBeingMoved());

    // A small move keeps the order; the row follows the pointer.
    dragBy (stereo, pressedAt, { 10.0f, 5.0f });
    EXPECT_EQ (rowA.getPosition(), home + juce::Point<int> (10, 5));
    EXPECT_EQ (ListFixture::names (&stereo), (Names { "A", "B", "C", "D" }));
    EXPECT_EQ (f.rig.params().getNaValue (492), juce::var (1));

    // Its centre over the third cell: A goes there, B and C move up one.
    const auto third = stereo.getCell (2)->getBounds();
    dragBy (stereo, pressedAt, (third.getCentre() - rowA.getBounds().getCentre() + rowA.getPosition() - home).toFloat());
    EXPECT_EQ (ListFixture::names (&stereo), (Names { "B", "C", "A", "D" }));
    EXPECT_EQ (f.rig.params().getNaValue (492), juce::var (0));
    EXPECT_FALSE (f.list->getBar().getUpButton().getToggleState());
    EXPECT_EQ (stereo.getSortMode(), 0);
    EXPECT_TRUE (stereo.getAnimator().isAnimating (stereo.getRow (0)));

    // Let go: the row glides into its new cell.
    stereo.mouseUp (qs::test::makeMouseEvent (stereo, {}));
    EXPECT_FALSE (rowA.isBeingMoved());
    EXPECT_EQ (stereo.getDraggedRow(), nullptr);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! stereo.getAnimator().isAnimating(); }));
    EXPECT_EQ (rowA.getBounds(), third);

    // The hand-made order survives a rename and a node joining.
    f.rig.nodeSide.access().setLabel (0, "A2");
    f.rig.addNode ('E', "E", true);
    f.tick();
    EXPECT_EQ (ListFixture::names (&stereo), (Names { "B", "C", "A2", "D", "E" }));
}

TEST (Dwis_NodesListPanel, ANodeListArrivingWhileARowIsDraggedEndsTheDragSafely)
{
    ListFixture f ("ListRebuildDuringDrag", 449);

    for (const auto* name : { "A", "B", "C" })
        f.rig.addNode (static_cast<std::uint32_t> (name[0]), name, true);

    f.tick();
    auto& stereo = *f.panel().getStereoGroup();
    auto& rowC = *stereo.getRow (2);
    const auto pressedAt = (rowC.getGripBounds().getCentre() + rowC.getPosition()).toFloat();
    pressGrip (stereo, rowC);
    dragBy (stereo, pressedAt, { 3.0f, 3.0f });

    // Another node joins: the dragged row is kept and can still be moved.
    f.rig.addNode ('D', "D", true);
    f.tick();
    EXPECT_EQ (stereo.getDraggedRow(), &rowC);
    dragBy (stereo, pressedAt, { 6.0f, 6.0f });

    // The dragged node leaves (it stops ticking): its row goes and the drag with it; the events that
    // follow find nothing to move.
    f.rig.segmentClock.advanceSeconds (10);
    auto access = f.rig.nodeSide.access();

    for (const auto slot : { 0, 1, 3 })
        access.storeHeartbeat (slot);

    f.rig.manager().timerCallback();
    EXPECT_EQ (ListFixture::names (&stereo), (Names { "A", "B", "D" }));
    EXPECT_EQ (stereo.getDraggedRow(), nullptr);

    dragBy (stereo, pressedAt, { 200.0f, 0.0f });
    stereo.mouseUp (qs::test::makeMouseEvent (stereo, pressedAt));
    EXPECT_EQ (ListFixture::names (&stereo), (Names { "A", "B", "D" }));

    // The whole group goes while one of its rows is dragged.
    auto& rowA = *stereo.getRow (0);
    const auto pressedOnA = (rowA.getGripBounds().getCentre() + rowA.getPosition()).toFloat();
    pressGrip (stereo, rowA);
    f.rig.segmentClock.advanceSeconds (10);
    f.rig.manager().timerCallback();
    EXPECT_EQ (f.panel().getStereoGroup(), nullptr);
    juce::ignoreUnused (pressedOnA);
}

TEST (Dwis_NodesListPanel, ResetHubShowsWithCtrlAndAltOverTheBarAndAsksTheManagerForAReset)
{
    ListFixture f ("ListResetHub");
    f.tick();
    auto& bar = f.list->getBar();
    auto& label = bar.getResetLabel();
    const auto ctrlAlt = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);
    const auto onLabel = label.getBounds().getCentre().toFloat();

    EXPECT_EQ (label.getText(), "Reset HUB");
    EXPECT_FALSE (label.isVisible());

    // Without the keys the label stays hidden and its place does nothing.
    bar.mouseEnter (qs::test::makeMouseEvent (bar, onLabel));
    EXPECT_FALSE (label.isVisible());
    bar.mouseDown (qs::test::makeMouseEvent (bar, onLabel, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (f.rig.manager().getTimerPhase(), 0);

    // Entering with ctrl and alt shows it; a click elsewhere on the bar does nothing.
    bar.mouseEnter (qs::test::makeMouseEvent (bar, onLabel, ctrlAlt));
    EXPECT_TRUE (label.isVisible());
    bar.mouseDown (qs::test::makeMouseEvent (bar, { 2.0f, 2.0f }, ctrlAlt.withFlags (juce::ModifierKeys::leftButtonModifier)));
    EXPECT_EQ (f.rig.manager().getTimerPhase(), 0);

    // Releasing the keys hides it, and a hidden label does nothing.
    bar.modifierKeysChanged ({});
    EXPECT_FALSE (label.isVisible());
    bar.mouseDown (qs::test::makeMouseEvent (bar, onLabel, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (f.rig.manager().getTimerPhase(), 0);

    bar.mouseEnter (qs::test::makeMouseEvent (bar, onLabel, ctrlAlt));
    bar.mouseDown (qs::test::makeMouseEvent (bar, onLabel, ctrlAlt.withFlags (juce::ModifierKeys::leftButtonModifier)));
    EXPECT_EQ (f.rig.manager().getTimerPhase(), 1);

    // No list arrives while the reset runs; leaving the bar hides the label.
    bar.mouseExit (qs::test::makeMouseEvent (bar, { -1.0f, -1.0f }));
    EXPECT_FALSE (label.isVisible());
}

TEST (Dwis_NodesListPanel, AListGoneNoLongerHearsTheManager)
{
    ListFixture f ("ListGone");
    f.rig.addNode (0xA1, "Kick", true);
    f.tick();
    ASSERT_NE (f.panel().getStereoGroup(), nullptr);

    f.list.reset();
    f.rig.addNode (0xB2, "Snare", true);
    f.tick(); // would reach the deleted panel if it had kept its callback
    EXPECT_EQ (f.rig.manager().getNodeList().size(), 3u);
}

TEST (Dwis_NodesListPanel, AColourPickedAfterTheListWasRebuiltReachesNoRowThatIsGone)
{
    ListFixture f (::testing::UnitTest::GetInstance()->current_test_info()->name());
    DwisColourPicker picker (nullptr, false);

    // The editor's picker serves the chip that opened it.
    f.context.openColourPicker = [&picker] (DwisColourPicker::ColourSwatchButton& chip, DwisColourPicker::Listener& owner,
                                            std::uint32_t colour)
    {
        picker.clearPickerSwatches();
        picker.setPickerColour (colour, false);
        picker.registerSwatch (chip, owner);
    };

    const auto slot = f.rig.addNode (0xA1, "Kick", false, 0xFFEF4206);
    f.tick();
    auto* row = f.panel().getMonoGroup()->getRow (0);
    row->getSwatch().onClick();
    ASSERT_EQ (picker.getNumRegisteredSwatches(), 1);

    // The node turns stereo: its row goes and a new one stands in the STEREO group.
    f.rig.nodeSide.access().setStereo (slot, true);
    f.tick();
    ASSERT_EQ (f.panel().getMonoGroup(), nullptr);
    ASSERT_NE (f.panel().getStereoGroup(), nullptr);
    EXPECT_EQ (picker.getNumRegisteredSwatches(), 0);

    // A pick now reaches no one (under AddressSanitizer a call into the old row fails here).
    picker.setPickerColour (0xFF26E853, true);
    qs::test::pumpPendingMessages();
    EXPECT_EQ (f.rig.manager().getInstanceColour (0xA1) | 0xFF000000u, 0xFFEF4206u);
    EXPECT_FALSE (f.panel().getStereoGroup()->getRow (0)->getSwatch().isSelected());
}
