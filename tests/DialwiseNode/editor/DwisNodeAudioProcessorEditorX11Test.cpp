#include "DialwiseNode/editor/DwisNodeAudioProcessorEditor.h"

#include "DialwiseNode/DwisNodeNa.h"
#include "DialwiseNode/DwisNodePluginInstance.h"
#include "tests/support/PeerPointer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestTools.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

/** A host's window: a top-level window with a title bar holding the node editor. */
struct NodeEditorHostWindow final : public juce::Component
{
    explicit NodeEditorHostWindow (juce::AudioProcessorEditor& e) : editor (e)
    {
        setBounds (1050, 20, 800, 600);
        addAndMakeVisible (editor);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    ~NodeEditorHostWindow() override { removeChildComponent (&editor); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    juce::AudioProcessorEditor& editor;
};

TEST (DwisNodeAudioProcessorEditorX11, OpensInARealWindowShowsItsCornerUnderThePointerAndResizesByIt)
{
    if (! qs::test::hasTestDisplay())
        GTEST_SKIP() << qs::test::noTestDisplayMessage();

    DwisNodePluginInstance node;
    auto& params = node.getNodeParamsManager();
    std::unique_ptr<juce::AudioProcessorEditor> editor (node.createEditorIfNeeded());
    auto& nodeEditor = dynamic_cast<DwisNodeAudioProcessorEditor&> (*editor);

    {
        NodeEditorHostWindow window (*editor);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return editor->isShowing(); }));
        qs::test::pumpPendingMessages();
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 512, 366));

        // The mouse as the display delivers it; the display's own pointer rests in the window's
        // corner, beyond the editor at every size it takes here.
        qs::test::PeerPointer pointer { window, { 760, 560 } };
        const auto send = [&] (juce::Point<int> position, juce::ModifierKeys mods) { pointer.send (window, position, mods); };

        // The pointer over the main view: the corner shows; outside the editor it hides.
        send ({ 200, 200 }, {});
        EXPECT_TRUE (static_cast<bool> (params.getNaValue (DwisNodeNa::isMouseOverEditor)));
        EXPECT_TRUE (nodeEditor.getCorner().isVisible());
        send ({ 700, 580 }, {});
        EXPECT_FALSE (static_cast<bool> (params.getNaValue (DwisNodeNa::isMouseOverEditor)));
        EXPECT_FALSE (nodeEditor.getCorner().isVisible());

        // Drag the corner about half the editor's size right and down: it grows, its ratio and the
        // size parameter follow.
        const juce::Point<int> grip (507, 361);
        send (grip, {});
        ASSERT_TRUE (nodeEditor.getCorner().isVisible());
        send (grip, juce::ModifierKeys::leftButtonModifier);

        for (int step = 1; step <= 8; ++step)
            send (grip + juce::Point<int> (32 * step, (183 * step) / 8), juce::ModifierKeys::leftButtonModifier);

        send (grip + juce::Point<int> (256, 183), {});
        const auto width = editor->getWidth();
        EXPECT_GT (width, 700);
        EXPECT_LE (width, 1024);
        EXPECT_NEAR (editor->getHeight(), width * 366.0 / 512.0, 1.0);
        EXPECT_DOUBLE_EQ (static_cast<double> (params.getNaValue (DwisNodeNa::editorSize)), width / 512.0);
        EXPECT_EQ (nodeEditor.getCorner().getRight(), width);
    }

    node.editorBeingDeleted (editor.get());
    editor.reset();
    qs::test::pumpPendingMessages();
}

TEST (DwisNodeAudioProcessorEditorX11, TheCornerShowsOnlyWhileTheRealPointerIsOverTheEditorWhateverComesOverIt)
{
    if (! qs::test::hasTestDisplay())
        GTEST_SKIP() << qs::test::noTestDisplayMessage();

    DwisNodePluginInstance node;
    std::unique_ptr<juce::AudioProcessorEditor> editor (node.createEditorIfNeeded());
    auto& nodeEditor = dynamic_cast<DwisNodeAudioProcessorEditor&> (*editor);
    auto& view = nodeEditor.getMainView();
    auto& corner = nodeEditor.getCorner();

    {
        NodeEditorHostWindow window (*editor);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return editor->isShowing(); }));

        // The display's pointer over the main view: the corner shows.
        ASSERT_TRUE (qs::test::pointAt (view, view.getLocalBounds().getCentre()));
        EXPECT_TRUE (corner.isVisible());

        // The colour picker opens over the editor. The pointer on it is on another window, within
        // the editor's bounds: the corner hides, and stays hidden when the pointer leaves the picker
        // for the host window beyond the editor, an exit the editor never hears.
        view.openColourPicker();
        auto* picker = view.getPickerWindow();
        ASSERT_NE (picker, nullptr);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return qs::test::visibleXWindowsNamed ("Dialwise Colour Picker").size() == 1; }));

        const auto editorOrigin = qs::test::xScreenPositionOf (*editor, {});
        const auto pickerOrigin = qs::test::xScreenPositionOf (*picker, {});
        ASSERT_TRUE (editorOrigin && pickerOrigin);
        const auto overlap = editor->getLocalBounds().withPosition (*editorOrigin)
                                 .getIntersection (picker->getLocalBounds().withPosition (*pickerOrigin));
        ASSERT_FALSE (overlap.isEmpty());
        ASSERT_TRUE (qs::test::pointAt (*picker, overlap.getCentre() - *pickerOrigin));
        EXPECT_FALSE (corner.isVisible());

        ASSERT_TRUE (qs::test::pointAt (window, { 700, 580 }));
        EXPECT_FALSE (corner.isVisible());
        EXPECT_FALSE (static_cast<bool> (node.getNodeParamsManager().getNaValue (DwisNodeNa::isMouseOverEditor)));

        // Back over the editor, beside the picker, it shows again.
        const juce::Point<int> besidePicker { 20, 20 };
        const auto besidePickerOnScreen = qs::test::xScreenPositionOf (view, besidePicker);
        ASSERT_TRUE (besidePickerOnScreen && ! overlap.contains (*besidePickerOnScreen));
        ASSERT_TRUE (qs::test::pointAt (view, besidePicker));
        EXPECT_TRUE (corner.isVisible());

        // Other tests send their own events to windows where the display's pointer does not rest.
        qs::test::xdotool ({ "mousemove", "5", "1075" });
        qs::test::pumpPendingMessages();
    }

    node.editorBeingDeleted (editor.get());
    editor.reset();
    qs::test::pumpPendingMessages();
}

TEST (DwisNodeAudioProcessorEditorX11, ThePickerOfAnEditorAtTheDisplaysEdgeOpensInsideTheDisplay)
{
    if (! qs::test::hasTestDisplay())
        GTEST_SKIP() << qs::test::noTestDisplayMessage();

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;

    DwisNodePluginInstance node;
    std::unique_ptr<juce::AudioProcessorEditor> editor (node.createEditorIfNeeded());
    auto& view = dynamic_cast<DwisNodeAudioProcessorEditor&> (*editor).getMainView();

    {
        // The window near the display's right edge, most of the editor beyond it.
        NodeEditorHostWindow window (*editor);
        ASSERT_TRUE (qs::test::moveXWindowTo (window, { area.getRight() - 150, 20 }));
        ASSERT_EQ (editor->getScreenX(), area.getRight() - 150);
        const auto anchor = view.localAreaToGlobal (view.getPickerAnchorBounds());

        view.openColourPicker();
        auto* picker = view.getPickerWindow();
        ASSERT_NE (picker, nullptr);

        // Moved left just far enough. The window comes on the display where it was made, and the
        // window manager may carry out its move a moment later: wait until the display shows it at
        // the edge.
        std::optional<juce::Rectangle<int>> shown;
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&]
        {
            const auto windows = qs::test::visibleXWindowsNamed ("Dialwise Colour Picker");
            shown = windows.size() == 1 ? qs::test::xWindowScreenBounds (windows[0]) : std::nullopt;
            return shown.has_value() && shown->getRight() == area.getRight();
        })) << (shown ? shown->toString() : juce::String ("no picker window"));

        // At its size, inside the display, and where the display shows it still at the height of the
        // spot it is centred on (a window manager that frames it with a title bar of its own keeps it
        // there too).
        EXPECT_EQ (shown->getWidth(), picker->getWidth());
        EXPECT_TRUE (area.contains (*shown)) << shown->toString();
        EXPECT_EQ (shown->getCentreY(), anchor.getCentreY());
        EXPECT_EQ (picker->getBounds().getCentreY(), anchor.getCentreY());
    }

    node.editorBeingDeleted (editor.get());
    editor.reset();
    qs::test::pumpPendingMessages();
}

} // namespace
