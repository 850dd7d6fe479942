/*
 * Drives the node editor without a real window: the tests set the node's parameters, call mouse
 * handlers directly, and compare what the view shows with the parameters and with the node's slot
 * as the main side reads it. Changes run both ways, so a parameter must reach the view and an edit
 * in the view must reach the parameter and the slot. Work that is posted rather than done at once
 * needs the message queue pumped before it is checked. Each editor is announced to its processor
 * as closing before it is deleted, and it goes before the node it belongs to.
 */
#include "DialwiseNode/editor/DwisNodeAudioProcessorEditor.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "DialwiseNode/editor/DwisNode_Background.h"
#include "tests/DialwiseNode/NodeTestRig.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{

namespace Na = DwisNodeNa;
using qs::test::makeMouseEvent;
using qs::test::NodeRig;

/** A node on the test's segment with its editor open, as the host opens it. */
class NodeEditorTest : public ::testing::Test
{
protected:
    // The segment takes the name of the running test. The rig has to exist before the node, since
    // addNode() attaches the node to the rig's segment.
    NodeEditorTest() : rig (::testing::UnitTest::GetInstance()->current_test_info()->name()), node (rig.addNode())
    {
        // createEditorIfNeeded() hands the caller a raw pointer to own, while the processor keeps
        // its own pointer to the active editor.
        editor.reset (dynamic_cast<DwisNodeAudioProcessorEditor*> (node.createEditorIfNeeded()));
        view().setPickerWindowsOnDesktop (false);
    }

    ~NodeEditorTest() override
    {
        // The processor must drop its active editor pointer while the editor still exists; JUCE
        // asserts in the editor's destructor otherwise.
        node.editorBeingDeleted (editor.get());
        editor.reset();
    }

    DwisNode_MainView& view() { return editor->getMainView(); }
    int slot() const { return NodeRig::slotOf (node); }

    /** The picker window the chip opens, with a palette swatch clicked. */
    void pick (int paletteIndex)
    {
        // The handlers are called directly, so no pointer or display is involved. If the picker is
        // already open, the click on the chip leaves that window in place and the swatch click
        // goes to it.
        auto& swatch = view().getSwatch();
        swatch.mouseDown (makeMouseEvent (swatch, { 5.0f, 5.0f }));
        // A fatal assertion returns only from this helper, which is why it must return void; the
        // calling test carries on after it.
        ASSERT_NE (view().getPickerWindow(), nullptr);
        auto* picker = view().getPickerWindow()->getPicker();
        ASSERT_NE (picker, nullptr);
        picker->mouseDown (makeMouseEvent (*picker, picker->getSwatchHitBounds (paletteIndex).getCentre().toFloat()));
        qs::test::pumpPendingMessages();
    }

    // Member order matters: the rig is built before the node reference is bound and is destroyed
    // after the editor.
    NodeRig rig;
    // Refers to the object held by the rig's unique_ptr, so it stays valid when a later addNode()
    // makes the vector grow.
    DwisNodePluginInstance& node;
    std::unique_ptr<DwisNodeAudioProcessorEditor> editor;
};

TEST_F (NodeEditorTest, ShowsTheNodesNameAndColourWithItsTexts)
{
    ASSERT_NE (editor, nullptr) << "createEditor returns the node editor";
    EXPECT_EQ (view().getNameLabel().getText(), node.getShmWriter().getDisplayName());

    NodeRig::setNa (node, Na::instanceLabel, "Kick In");
    NodeRig::setNa (node, Na::instanceColour, 0x00E3A018); // no alpha: shown opaque

    EXPECT_EQ (view().getNameLabel().getText(), "Kick In");
    EXPECT_EQ (view().getNodeColour(), 0xFFE3A018u);
    EXPECT_EQ (view().getSwatch().colour, 0xFFE3A018u);
    EXPECT_EQ (view().getHexLabel().getText(), "# E3A018");
    // The same three bytes in decimal: 0xE3 is 227, 0xA0 is 160 and 0x18 is 24.
    EXPECT_EQ (view().getRgbLabel().getText(), "RGB (227, 160, 24)");

    struct Case
    {
        juce::uint32 colour;
        const char* hex;
        const char* rgb;
    };

    // The hex text pads each byte to two digits and leaves the alpha out, so 0xFF0A0B0C gives
    // 0A0B0C; the RGB text is not padded and gives 10, 11, 12.
    for (const auto& c : { Case { 0xFF000000, "# 000000", "RGB (0, 0, 0)" }, Case { 0xFF0A0B0C, "# 0A0B0C", "RGB (10, 11, 12)" },
                           Case { 0xFFFFFFFF, "# FFFFFF", "RGB (255, 255, 255)" } })
    {
        EXPECT_EQ (DwisNode_MainView::makeHexText (c.colour), c.hex);
        EXPECT_EQ (DwisNode_MainView::makeRgbText (c.colour), c.rgb);
    }

    // The colour dot beside the RGB text is drawn in the node's colour.
    const auto picture = qs::test::renderComponent (view());
    EXPECT_TRUE (qs::test::coloursClose (picture.getPixelAt (364, 205), juce::Colour (0xFFE3A018u), 4));
}

TEST_F (NodeEditorTest, AnEditedNameReachesTheNodeAndItsSlotCutAtAWholeCharacter)
{
    auto& label = view().getNameLabel();
    // A synchronous notification runs the label's listeners before setText returns, so the checks
    // below need no message pumping.
    label.setText ("Snare Top", juce::sendNotificationSync);

    EXPECT_EQ (NodeRig::na (node, Na::instanceLabel).toString(), "Snare Top");
    EXPECT_EQ (rig.main.access().label (slot()), "Snare Top");
    EXPECT_EQ (label.getText(), "Snare Top");

    // 30 ASCII bytes and a two-byte character that would end at byte 32: the name keeps 30 bytes.
    const auto longName = juce::String ("Overheads-Left-Room-Far-Mic-A") + juce::String (" ") + juce::String::fromUTF8 ("\xc3\xa9") + "xyz";
    // Guards the input itself: 30 + 2 + 3 makes 35 bytes. A plain cut at 31 bytes would keep half
    // of the two-byte character.
    ASSERT_GT (longName.getNumBytesAsUTF8(), 31u);
    label.setText (longName, juce::sendNotificationSync);

    const auto stored = rig.main.access().label (slot());
    // The trailing space stays: the name is cut but not trimmed.
    EXPECT_EQ (stored, "Overheads-Left-Room-Far-Mic-A ");
    EXPECT_EQ (label.getText(), juce::String::fromUTF8 (stored.c_str())) << "the label shows the name the node really has";
    EXPECT_EQ (NodeRig::na (node, Na::instanceLabel).toString(), label.getText());

    // A name another node carries gets a suffix, and the label shows it.
    auto& other = rig.addNode();
    NodeRig::setNa (other, Na::instanceLabel, "Bass");
    label.setText ("Bass", juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "Bass-2");
    EXPECT_EQ (rig.main.access().label (slot()), "Bass-2");
}

TEST_F (NodeEditorTest, AColourChosenInThePickerReachesTheNodeAndItsSlot)
{
    // The colour travels as a signed int, so an opaque one is negative; reading it back needs the
    // cast to an unsigned value.
    NodeRig::setNa (node, Na::instanceColour, static_cast<int> (0xFFE3A018u));
    pick (24 + 16); // 0xFF116DC4

    EXPECT_EQ (static_cast<juce::uint32> (juce::QsParamsManager::naValueAsInt (NodeRig::na (node, Na::instanceColour))), 0xFF116DC4u);
    EXPECT_EQ (rig.main.access().colour (slot()), 0xFF116DC4u);
    EXPECT_EQ (view().getSwatch().colour, 0xFF116DC4u);
    EXPECT_EQ (view().getHexLabel().getText(), "# 116DC4");

    // The window stays open for more picks; a second click on the chip opens no second window.
    auto* window = view().getPickerWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (view().getSwatch().isSelected());
    view().getSwatch().mouseDown (makeMouseEvent (view().getSwatch(), { 5.0f, 5.0f }));
    EXPECT_EQ (view().getPickerWindow(), window);

    // Picking the colour the node has sends nothing.
    qs::test::NodeParamSpy spy (node.getNodeParamsManager());
    pick (24 + 16);
    EXPECT_TRUE (spy.changes.empty());

    // Escape closes the window; the chip is released.
    window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // The window goes only once messages run, so the test pumps until the view no longer has one.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return view().getPickerWindow() == nullptr; }));
    EXPECT_FALSE (view().getSwatch().isSelected());
}

TEST_F (NodeEditorTest, ThePickerWindowFollowsTheEditorsScaleAndGoesWithTheEditor)
{
    NodeRig::setNa (node, Na::editorSize, 2.0);
    pick (0);
    auto* window = view().getPickerWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), 1538);
    EXPECT_EQ (window->getHeight(), 300);
    EXPECT_FLOAT_EQ (window->getPicker()->getScale(), 2.0f);

    // Closing the editor with the window open, and its close posted, leaves nothing behind.
    window->closeAsync();
    // No messages may run between closeAsync() and the reset: the posted close has to be still
    // waiting when its window is destroyed, and the pump below then delivers it.
    node.editorBeingDeleted (editor.get());
    // The fixture's destructor later finds a null editor, which matches the processor's already
    // cleared pointer.
    editor.reset();
    qs::test::pumpPendingMessages();
}

TEST_F (NodeEditorTest, TheVersionPopupHasOneGreyedItem)
{
    auto& bar = editor->getMenuBar();
    const juce::PopupMenu* shown = nullptr;
    // Takes the place of the real popup: it keeps the menu's address and opens nothing. The menu
    // is read after this call returns, so the bar has to keep it alive until then.
    bar.showMenu = [&] (juce::PopupMenu& menu, juce::Component& target)
    {
        shown = &menu;
        EXPECT_EQ (&target, &bar.getButton (juce::QsMainMenu::logoButton));
    };

    bar.getButton (juce::QsMainMenu::logoButton).triggerClick();
    // JUCE's triggerClick() posts the click, so the menu arrives only when messages are pumped.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return shown != nullptr; }));

    juce::PopupMenu::MenuItemIterator items (*shown);
    // The iterator starts before the first item, so next() must succeed before getItem() is used.
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, DwisNode_MenuBar::versionItemId);
    EXPECT_EQ (items.getItem().text, "Plugin version: 1.0.4 build-11-30");
    EXPECT_FALSE (items.getItem().isEnabled);
    EXPECT_FALSE (items.getItem().isTicked);
    EXPECT_EQ (items.getItem().action, nullptr);
    EXPECT_FALSE (items.next());

    // Only the emblem stays in the bar.
    int visibleChildren = 0;

    for (auto* child : bar.getChildren())
        visibleChildren += child->isVisible() ? 1 : 0;

    EXPECT_EQ (visibleChildren, 1);
    EXPECT_EQ (bar.getButton (juce::QsMainMenu::logoButton).getBounds(), juce::Rectangle<int> (0, 0, 25, 25));
}

TEST_F (NodeEditorTest, SizeFollowsTheEditorSizeParameterAndTheHost)
{
    struct Case
    {
        double scale;
        int width, height, corner;
    };

    // Everything scales from 512 by 366 with a corner of 20. At 2.0 the corner is 40 wide and
    // starts at 1024 - 40 = 984 across and 732 - 40 = 692 down.
    for (const auto& c : { Case { 0.5, 256, 183, 10 }, Case { 1.0, 512, 366, 20 }, Case { 2.0, 1024, 732, 40 } })
    {
        NodeRig::setNa (node, Na::editorSize, c.scale);
        EXPECT_EQ (editor->getWidth(), c.width) << c.scale;
        EXPECT_EQ (editor->getHeight(), c.height) << c.scale;
        EXPECT_EQ (editor->getCorner().getBounds(), juce::Rectangle<int> (c.width - c.corner, c.height - c.corner, c.corner, c.corner));
        EXPECT_FLOAT_EQ (editor->getScaleFactor(), static_cast<float> (c.scale));
        // The view is laid out unscaled, 341 high below the 25 pixel bar, and enlarged by a
        // transform; at 2.0 it covers (0, 50, 1024, 682) in the editor.
        EXPECT_EQ (editor->getMainView().getBoundsInParent(),
                   juce::Rectangle<int> (0, 25, 512, 341).transformedBy (juce::AffineTransform::scale (static_cast<float> (c.scale))));
    }

    // A host resize to 768 wide sets the size parameter and the corner.
    editor->setSize (768, 549);
    // 768 / 512 is 1.5, and 549 is 366 * 1.5, so the host's size already has the editor's ratio.
    EXPECT_DOUBLE_EQ (static_cast<double> (NodeRig::na (node, Na::editorSize)), 1.5);
    EXPECT_EQ (editor->getCorner().getWidth(), 30);
    EXPECT_EQ (editor->getEditorParam (2), juce::var (15.0f));
}

TEST_F (NodeEditorTest, TheCornerShowsWhileThePointerIsOverTheEditorAndResizesIt)
{
    // Set through the parameter alone, with no mouse event: the corner's visibility follows the
    // parameter, which the enter and exit handlers write.
    NodeRig::setNa (node, Na::isMouseOverEditor, false);
    EXPECT_FALSE (editor->getCorner().isVisible());

    editor->mouseEnter (makeMouseEvent (*editor, { 100.0f, 100.0f }));
    EXPECT_TRUE (static_cast<bool> (NodeRig::na (node, Na::isMouseOverEditor)));
    EXPECT_TRUE (editor->getCorner().isVisible());

    // Dragging the corner 256 pixels right makes the editor 1.5 times as large, the ratio kept.
    auto& corner = editor->getCorner();
    const juce::Point<float> start (10.0f, 10.0f);
    corner.mouseDown (makeMouseEvent (corner, start));
    // Editor parameter 0 is true from the press on the corner until its release.
    EXPECT_EQ (editor->getEditorParam (0), juce::var (true));
    // Called through the base class, where mouseDrag is public; virtual dispatch still reaches the
    // corner's own handler. The drag adds 256 to 512 and 183 to 366, giving 768 by 549.
    static_cast<juce::Component&> (corner).mouseDrag (makeMouseEvent (corner, start + juce::Point<float> (256.0f, 183.0f), {}, 1, true, start));
    corner.mouseUp (makeMouseEvent (corner, start));
    EXPECT_EQ (editor->getEditorParam (0), juce::var (false));
    EXPECT_EQ (editor->getWidth(), 768);
    EXPECT_EQ (editor->getHeight(), 549);
    EXPECT_DOUBLE_EQ (static_cast<double> (NodeRig::na (node, Na::editorSize)), 1.5);

    // Far beyond the limits: 2.0 at most.
    corner.mouseDown (makeMouseEvent (corner, start));
    static_cast<juce::Component&> (corner).mouseDrag (makeMouseEvent (corner, start + juce::Point<float> (3000.0f, 3000.0f), {}, 1, true, start));
    corner.mouseUp (makeMouseEvent (corner, start));
    EXPECT_EQ (editor->getWidth(), 1024);
    EXPECT_EQ (editor->getHeight(), 732);

    editor->mouseExit (makeMouseEvent (*editor, { -5.0f, 10.0f }));
    EXPECT_FALSE (static_cast<bool> (NodeRig::na (node, Na::isMouseOverEditor)));
    EXPECT_FALSE (editor->getCorner().isVisible());
}

// Does not use the fixture, whose constructor would create the node before the wrapper type could
// be chosen.
TEST (NodeEditorWrapper, InTheStandaloneProgramOnlyTheCornerResizesTheEditorInAHostTheHostMayToo)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool hostMayResize;
    };

    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_Standalone, false }, Case { juce::AudioProcessor::wrapperType_VST3, true } })
    {
        NodeRig rig ("nodeEditorWrapper");

        // JUCE names the wrapper while the processor is constructed.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        auto& node = rig.addNode();
        // The type stays set for processors constructed later on this thread, so it is put back at
        // once.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (node.wrapperType, c.wrapper);
        std::unique_ptr<DwisNodeAudioProcessorEditor> editor (dynamic_cast<DwisNodeAudioProcessorEditor*> (node.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->isResizable(), c.hostMayResize) << c.hostMayResize;

        // The window around the editor lays it out to a size the window system reported earlier
        // (the window's first, 128 by 128): a host's resize is taken within the limits, the
        // standalone window's is not, and the editor keeps its size and its scale.
        juce::Component window;
        window.setSize (2000, 2000);
        // Added by reference, so the window does not own the editor. It is declared after the
        // editor and is therefore destroyed first, which only detaches the child.
        window.addAndMakeVisible (*editor);
        editor->setBoundsConstrained ({ 0, 0, 128, 128 });
        // In a host, 128 is raised to the smallest width, 256, at scale 0.5. With the origin at
        // (0, 0) the bottom right point checks position and size together.
        EXPECT_EQ (editor->getBounds().getBottomRight(), c.hostMayResize ? juce::Point<int> (256, 183) : juce::Point<int> (512, 366));
        EXPECT_DOUBLE_EQ (static_cast<double> (NodeRig::na (node, Na::editorSize)), c.hostMayResize ? 0.5 : 1.0);

        // The corner resizes it in both; the window's layout while the corner is held is no drag.
        NodeRig::setNa (node, Na::editorSize, 1.0);
        auto& corner = editor->getCorner();
        const juce::Point<float> start (10.0f, 10.0f);
        corner.mouseDown (makeMouseEvent (corner, start));

        // Only for the standalone case: in a host the same call would be taken as a real resize
        // and spoil the drag's starting size.
        if (! c.hostMayResize)
        {
            editor->setBoundsConstrained ({ 0, 0, 128, 128 });
            EXPECT_EQ (editor->getBounds().getBottomRight(), juce::Point<int> (512, 366));
        }

        static_cast<juce::Component&> (corner).mouseDrag (makeMouseEvent (corner, start + juce::Point<float> (256.0f, 183.0f), {}, 1, true, start));
        corner.mouseUp (makeMouseEvent (corner, start));
        EXPECT_EQ (editor->getBounds().getBottomRight(), juce::Point<int> (768, 549)) << c.hostMayResize;
        EXPECT_DOUBLE_EQ (static_cast<double> (NodeRig::na (node, Na::editorSize)), 1.5);

        // The editor is deleted at the end of this pass, before the rig and its node, which were
        // declared earlier.
        node.editorBeingDeleted (editor.get());
    }
}

TEST_F (NodeEditorTest, ASecondEditorReusesTheCachedBackground)
{
    // The count is shared by all editors in the process, so the test compares it before and after
    // instead of expecting a fixed number. The fixture's editor accounts for at least one build.
    const auto builds = DwisNode_Background::getBuildCount();
    EXPECT_GE (builds, 1);

    auto& second = rig.addNode();
    std::unique_ptr<juce::AudioProcessorEditor> other (second.createEditorIfNeeded());
    EXPECT_EQ (DwisNode_Background::getBuildCount(), builds);
    // The second editor needs its own closing call, on its own node; the fixture only takes care
    // of the first.
    second.editorBeingDeleted (other.get());
}

} // namespace
