// The screen view's base on its own: the close button in the top-left corner and what the drag of a
// node channel over the view does.

#include "Dialwise/screens/DragAndDropTarget_Screen.h"

#include "Dialwise/editor/DragAndDropSource_Node.h"
#include "tests/Dialwise/screens/ScreenViewTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

TEST (DragAndDropTarget_Screen, TheCloseButtonShowsInTheTopLeftCornerWhilePresentAndItsClickGoesToTheOwner)
{
    qs::test::ScreenRig rig;
    DragAndDropTarget_Screen target (rig.params(), 1, *rig.animator);
    target.setSize (800, 480);
    auto& button = target.getCloseButton();
    const auto at = [&target] (float x, float y) { return qs::test::makeMouseEvent (target, { x, y }); };

    EXPECT_EQ (button.getName(), "CloseButton");
    EXPECT_TRUE (button.getCaption().isEmpty());
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (8, 8, 30, 30));

    // Absent: the corner shows nothing.
    target.mouseEnter (at (10.0f, 10.0f));
    EXPECT_EQ (button.getParentComponent(), nullptr);
    EXPECT_FALSE (button.isVisible());

    target.setCloseButtonVisible (true);
    EXPECT_EQ (button.getParentComponent(), &target);
    EXPECT_TRUE (button.isEnabled());
    EXPECT_FALSE (button.isVisible()) << "the pointer is not over the view";

    // An exit within the corner keeps the button only while the pointer is over the view's own parts
    // (the screen view's X test moves a real pointer there); here nothing of the view is under the
    // pointer, as when a menu or a window lies over the corner.
    const struct
    {
        const char* what;
        float x, y;
        bool shown;
    } moves[] = {
        { "move", 119.0f, 119.0f, true }, { "move", 120.0f, 60.0f, false }, { "move", 5.0f, 5.0f, true },
        { "exit", 400.0f, 300.0f, false }, { "enter", 50.0f, 50.0f, true }, { "exit", 30.0f, 30.0f, false },
        { "enter", 50.0f, 50.0f, true }, { "enter", 300.0f, 50.0f, true }, { "move", 300.0f, 50.0f, false },
    };

    for (const auto& m : moves)
    {
        const auto e = at (m.x, m.y);
        juce::String what (m.what);

        if (what == "move")
            target.mouseMove (e);
        else if (what == "enter")
            target.mouseEnter (e);
        else
            target.mouseExit (e);

        EXPECT_EQ (button.isVisible(), m.shown) << m.what << " " << m.x << ", " << m.y;
    }

    // The click goes to the owner and ends a tile's hover.
    int closes = 0;
    target.onCloseClicked = [&closes] { ++closes; };
    target.itemDragEnter ({ qs::test::meterTileRecord (3, 2), nullptr, {} });
    ASSERT_TRUE (target.isTileHovering());
    button.onClick();
    EXPECT_EQ (closes, 1);
    EXPECT_FALSE (target.isTileHovering());

    target.setCloseButtonVisible (false);
    EXPECT_EQ (button.getParentComponent(), nullptr);
    EXPECT_FALSE (button.isEnabled());
}

TEST (DragAndDropTarget_Screen, ANodeChannelOverTheViewIsNoTileAndDarkensNothing)
{
    qs::test::ScreenRig rig;
    DragAndDropTarget_Screen target (rig.params(), 0, *rig.animator);
    target.setSize (800, 480);

    juce::NodeEntry node;
    node.instanceId = 0xA1;
    juce::Component chip;
    EXPECT_FALSE (target.isInterestedInDragSource ({ DragAndDropSource_Node::makeDragDescription (node, 1), &chip, {} }));
}
