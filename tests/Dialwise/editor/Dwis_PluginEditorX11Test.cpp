#include "Dialwise/editor/Dwis_PluginEditor.h"

#include "Dialwise/editor/Dwis_MeterTypesPanel.h"

#include "tests/Dialwise/QuietProcessor.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestTools.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

/** A host's window around a plug-in editor: it takes the editor's size whenever the editor changes
    it, as hosts do when an editor resizes itself. */
struct EditorHostWindow final : public juce::Component,
                          private juce::ComponentListener
{
    explicit EditorHostWindow (juce::Component& editorToHold) : editor (editorToHold)
    {
        addAndMakeVisible (editor);
        editor.addComponentListener (this);
        setSize (editor.getWidth(), editor.getHeight());
        setTopLeftPosition (60, 60);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }

    ~EditorHostWindow() override
    {
        editor.removeComponentListener (this);
        removeChildComponent (&editor);
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            setSize (editor.getWidth(), editor.getHeight());
    }

    juce::Component& editor;
};

} // namespace

TEST (MainEditorX11, OpensInARealWindowIsResizedFromItsCornerAndClosesCleanly)
{
    if (! qs::test::hasTestDisplay())
        GTEST_SKIP() << qs::test::noTestDisplayMessage();

    qs::test::QuietProcessor processor;
    auto& params = processor.getDwisParamsManager();
    params.setNaParam (nullptr, 7, 1.0);
    params.setNaParam (nullptr, 468, false);
    std::unique_ptr<Dwis_PluginEditor> editor (dynamic_cast<Dwis_PluginEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);

    auto window = std::make_unique<EditorHostWindow> (*editor);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return editor->isShowing() && editor->getPeer() != nullptr; }, 20000));

    const auto startWidth = editor->getWidth();
    ASSERT_EQ (startWidth, 1224);

    // The corner shows once the pointer is over the editor; drag it right and down by a quarter,
    // from where the editor is when the drag starts (the window manager may move the window when it
    // frames it).
    const auto plan = [&]() -> std::optional<qs::test::PointerDrag>
    {
        auto& grip = editor->getCorner();
        const auto centre = qs::test::xScreenPositionOf (*editor, editor->getLocalBounds().getCentre());
        const auto corner = qs::test::xScreenPositionOf (grip, grip.getLocalBounds().getCentre() + juce::Point<int> (4, 4));

        if (! centre || ! corner)
            return std::nullopt;

        const auto by = 1530 - editor->getWidth();
        return qs::test::PointerDrag { *centre, *corner, *corner + juce::Point<int> (by, juce::roundToInt (by * 423.0 / 1224.0)) };
    };
    ASSERT_TRUE (qs::test::dragPointerUntil (plan, [&] { return editor->getCorner().isVisible(); }, [&] { return editor->getWidth() >= 1500; }))
        << editor->getScreenBounds().toString();
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! static_cast<bool> (editor->getEditorParam (Dwis_PluginEditor::cornerDragParam)); }, 20000));

    EXPECT_NEAR (static_cast<double> (params.getNaValue (7)), editor->getWidth() / 1224.0, 1.0e-6);
    EXPECT_NEAR (editor->getHeight(), editor->getWidth() * 423.0 / 1224.0, 1.0);
    EXPECT_EQ (editor->getCorner().getRight(), editor->getWidth());
    EXPECT_EQ (editor->getMenuBar().getWidth(), editor->getWidth());

    // Closed as a host closes it; the leak detector watches what it leaves behind. The pointer goes
    // out of the way of the next test's windows.
    qs::test::xdotool ({ "mousemove", "0", "0" });
    window.reset();
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    qs::test::pumpPendingMessages();
}

TEST (MainEditorX11, ATileDraggedFromTheChooserOntoAScreenGivesThatSideItsType)
{
    if (! qs::test::hasTestDisplay())
        GTEST_SKIP() << qs::test::noTestDisplayMessage();

    qs::test::QuietProcessor processor;
    auto& params = processor.getDwisParamsManager();
    params.setNaParam (nullptr, 7, 1.0);
    params.setNaParam (nullptr, 8, false);
    params.setNaParam (nullptr, 10, false);
    params.setNaParam (nullptr, 468, true); // the chooser with the meter types is open
    std::unique_ptr<Dwis_PluginEditor> editor (dynamic_cast<Dwis_PluginEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);

    auto window = std::make_unique<EditorHostWindow> (*editor);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return editor->isShowing() && editor->getPeer() != nullptr; }, 20000));

    auto* panel = dynamic_cast<Dwis_MeterTypesPanel*> (&editor->getChooser().getMeterTypesPanel());
    ASSERT_NE (panel, nullptr);
    auto& tile = panel->getTile (1); // "K-METER"
    ASSERT_EQ (tile.getScreenType(), 3);
    ASSERT_NE (static_cast<int> (params.getNaValue (510)), 3);

    // Over the tile, press, and carry it in steps onto the left screen, through the frame over it.
    const auto onTile = qs::test::pointAt (tile, tile.getLocalBounds().getCentre());
    ASSERT_TRUE (onTile.has_value());
    const auto from = *onTile;
    qs::test::xdotool ({ "mousedown", "1" });
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return panel->isDragAndDropActive(); }, 20000));

    auto& screenView = editor->getMainView().getScreenView (0);
    const auto onScreenView = qs::test::xScreenPositionOf (screenView, screenView.getLocalBounds().getCentre());
    ASSERT_TRUE (onScreenView.has_value());
    const auto to = *onScreenView;

    for (int step = 1; step <= 6; ++step)
    {
        const auto p = from + (to - from) * step / 6;
        qs::test::xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y) });
        qs::test::pumpPendingMessages();
    }

    // The button comes up once the screen shows the tile over it, as a hand lets go: the drag asks
    // the X server which buttons are held once it looks as if it left the program's windows, and a
    // release the server had already taken would end it on the way.
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return screenView.isTileHovering(); }, 20000));
    qs::test::xdotool ({ "mouseup", "1" });
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return static_cast<int> (params.getNaValue (510)) == 3; }, 20000))
        << static_cast<int> (params.getNaValue (510));
    EXPECT_NE (static_cast<int> (params.getNaValue (511)), 3); // the other side keeps its type

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! panel->isDragAndDropActive() && ! juce::Desktop::getInstance().getAnimator().isAnimating(); }, 20000));
    qs::test::xdotool ({ "mousemove", "0", "0" });
    window.reset();
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    qs::test::pumpPendingMessages();
}
