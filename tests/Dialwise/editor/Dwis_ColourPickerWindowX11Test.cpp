// The main editor's colour picker in real windows on the display: opened from a row of the nodes list,
// a top-level window of its own at the editor's scale, one at a time; a
// click on a swatch gives the row's node that colour through the segment, and its close button
// closes it.

#include "Dialwise/editor/Dwis_NodesListViewPort.h"
#include "Dialwise/editor/Dwis_PluginEditor.h"
#include "shared/kit/DwisColourPickerWindow.h"

#include "tests/Dialwise/link/NodesManagerTestRig.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestTools.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace
{

/** A host's window around the main editor, at the display's top left. */
struct PickerTestHostWindow final : public juce::Component
{
    explicit PickerTestHostWindow (juce::Component& editorToHold) : editor (editorToHold)
    {
        addAndMakeVisible (editor);
        setBounds (40, 40, editor.getWidth(), editor.getHeight());
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    ~PickerTestHostWindow() override { removeChildComponent (&editor); }

    juce::Component& editor;
};

/** The picker windows the display shows now. */
int countPickerWindowsOnDisplay()
{
    return qs::test::visibleXWindowsNamed ("Dialwise Colour Picker").size();
}

class ColourPickerWindowX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qs::test::hasTestDisplay())
            GTEST_SKIP() << qs::test::noTestDisplayMessage();

        // The pointer rests where no window of the test comes, even the editor at scale 2: a window
        // that appears under it would take the keyboard focus from the window manager, and the
        // picker closes once it loses the focus.
        qs::test::xdotool ({ "mousemove", "5", "1075" });

        rig = std::make_unique<qs::test::NodesManagerRig> (::testing::UnitTest::GetInstance()->current_test_info()->name());
        rig->manager().cancelDefaultRouting();
        auto& params = rig->params();
        params.setNaParam (nullptr, 7, 1.0);
        params.setNaParam (nullptr, 8, false);
        params.setNaParam (nullptr, 10, false);
        params.setNaParam (nullptr, 468, true); // the chooser with the nodes list is open

        overheadsSlot = rig->addNode (0xA1, "Overheads", true, 0xFF0BAFEC);
        rig->addNode (0xB2, "Kick", true, 0xFFEF4206);

        created.reset (rig->main->createEditorIfNeeded()); // the processor's active editor, which the picker follows
        editor = dynamic_cast<Dwis_PluginEditor*> (created.get());
        ASSERT_NE (editor, nullptr);
        window = std::make_unique<PickerTestHostWindow> (*editor);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }));

        auto* list = dynamic_cast<Dwis_NodesListViewPort*> (&editor->getChooser().getNodesListView());
        ASSERT_NE (list, nullptr);
        // The nodes manager's next look at the segment lists the nodes.
        rig->heartbeats();
        rig->manager().timerCallback();
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([list] {
            const auto* stereo = list->getPanel().getStereoGroup();
            return stereo != nullptr && stereo->getRow (1) != nullptr;
        }));
        stereo = list->getPanel().getStereoGroup();
    }

    void TearDown() override
    {
        qs::test::xdotool ({ "mousemove", "5", "1075" });
        window.reset();

        if (editor != nullptr)
            rig->main->editorBeingDeleted (editor);

        created.reset();
        qs::test::pumpPendingMessages();
    }

    /** A row's colour swatch opens the picker (its click handler, as a press calls it): the picker
        window it opens, once it is on the display. */
    DwisColourPickerWindow* openPickerFromRow (int row)
    {
        auto& swatch = stereo->getRow (row)->getSwatch();
        swatch.onClick();

        DwisColourPickerWindow* picker = nullptr;
        qs::test::pumpMessagesUntil ([&]
        {
            picker = dynamic_cast<DwisColourPickerWindow*> (editor->getPickerWindow());
            return picker != nullptr && picker->getPicker() != nullptr && picker->isShowing() && swatch.isSelected();
        });

        return picker;
    }

    /** Where the display shows the one picker window, once there is one, `placed` holds for its
        place (the window comes on the display where it was made, and the window manager may carry
        out its move a moment later) and the picker knows of that place (JUCE learns it from the X
        server's events, which a busy program reads late; a user's click waits for the picker to be
        drawn there); nothing otherwise. */
    std::optional<juce::Rectangle<int>> pickerWindowOnDisplay (
        const std::function<bool (juce::Rectangle<int>)>& placed = [] (juce::Rectangle<int>) { return true; }) const
    {
        std::optional<juce::Rectangle<int>> shown;

        const auto isPlaced = [&]
        {
            const auto windows = qs::test::visibleXWindowsNamed ("Dialwise Colour Picker");
            shown = windows.size() == 1 ? qs::test::xWindowScreenBounds (windows[0]) : std::nullopt;
            const auto* picker = editor->getPickerWindow();
            return shown.has_value() && placed (*shown) && picker != nullptr && picker->getScreenBounds() == *shown;
        };

        if (! qs::test::pumpMessagesUntil (isPlaced))
            return std::nullopt;

        return shown;
    }

    /** The index of the row of the node "Overheads" in the stereo group. */
    int overheadsRow() const
    {
        for (int i = 0; stereo->getRow (i) != nullptr; ++i)
            if (stereo->getRow (i)->getInstanceId() == 0xA1u)
                return i;

        return -1;
    }

    std::unique_ptr<qs::test::NodesManagerRig> rig;
    std::unique_ptr<juce::AudioProcessorEditor> created;
    Dwis_PluginEditor* editor = nullptr;
    std::unique_ptr<PickerTestHostWindow> window;
    Dwis_NodesListPanel::Dwis_GroupComponent* stereo = nullptr;
    int overheadsSlot = -1;
};

} // namespace

TEST_F (ColourPickerWindowX11, ARowsSwatchOpensOneRealWindowWhoseSwatchRecoloursTheNodeAndWhoseButtonClosesIt)
{
    const auto row = overheadsRow();
    auto* picker = openPickerFromRow (row);
    ASSERT_NE (picker, nullptr);

    // A top-level window of its own, of 769 x 150 on the display.
    const auto shown = pickerWindowOnDisplay();
    ASSERT_TRUE (shown.has_value());
    EXPECT_EQ (shown->getWidth(), 769);
    EXPECT_EQ (shown->getHeight(), 150);
    EXPECT_TRUE (picker->isOnDesktop());

    // A click on a swatch: the colour reaches the row and the node's slot in the segment.
    auto* palette = picker->getPicker();
    constexpr int chosen = 24 * 1 + 5;
    const auto colour = DwisColourPicker::getPaletteColour (chosen);
    ASSERT_NE (colour & 0x00FFFFFFu, 0x000BAFECu);
    ASSERT_TRUE (qs::test::clickAt (*palette, palette->getSwatchHitBounds (chosen).getCentre()));

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return (stereo->getRow (row)->getLastColour() & 0x00FFFFFFu) == (colour & 0x00FFFFFFu); }));
    EXPECT_EQ (rig->nodeSide.access().colour (overheadsSlot) & 0x00FFFFFFu, colour & 0x00FFFFFFu);
    EXPECT_EQ (palette->getCurrentColour(), colour);

    // Its close button closes it: the window leaves the display and the row's swatch is let go.
    auto* closeButton = palette->getCloseButton();
    ASSERT_NE (closeButton, nullptr);
    ASSERT_TRUE (qs::test::clickAt (*closeButton, closeButton->getLocalBounds().getCentre()));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return editor->getPickerWindow() == nullptr; }));
    EXPECT_FALSE (stereo->getRow (row)->getSwatch().isSelected());
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([] { return countPickerWindowsOnDisplay() == 0; }));
}

TEST_F (ColourPickerWindowX11, AtScaleTwoTheWindowIsTwiceAsLargeAndOnlyOneIsOpenAtATime)
{
    rig->params().setNaParam (nullptr, 7, 2.0);
    qs::test::pumpPendingMessages();

    // The editor at scale 2 is wider than the display: the rows open the picker as a click would.
    stereo->getRow (0)->getSwatch().onClick();
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([] { return countPickerWindowsOnDisplay() == 1; }));
    const auto first = qs::test::visibleXWindowsNamed ("Dialwise Colour Picker")[0];
    const auto shown = qs::test::xWindowScreenBounds (first);
    ASSERT_TRUE (shown.has_value());
    EXPECT_EQ (shown->getWidth(), 1538);
    EXPECT_EQ (shown->getHeight(), 300);

    // The other row's swatch: its window replaces the first one.
    stereo->getRow (1)->getSwatch().onClick();
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] {
        const auto windows = qs::test::visibleXWindowsNamed ("Dialwise Colour Picker");
        return windows.size() == 1 && windows[0] != first;
    }));
    EXPECT_FALSE (stereo->getRow (0)->getSwatch().isSelected());
    EXPECT_TRUE (stereo->getRow (1)->getSwatch().isSelected());

    // Its close button, at the picker's scale, closes it.
    auto* picker = dynamic_cast<DwisColourPickerWindow*> (editor->getPickerWindow());
    ASSERT_NE (picker, nullptr);
    ASSERT_NE (picker->getPicker(), nullptr);
    auto* closeButton = picker->getPicker()->getCloseButton();
    ASSERT_NE (closeButton, nullptr);
    EXPECT_EQ (closeButton->getWidth(), 36);
    ASSERT_TRUE (qs::test::clickAt (*closeButton, closeButton->getLocalBounds().getCentre()))
        << closeButton->getScreenBounds().toString() << " " << picker->getBounds().toString() << " "
        << juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toString();
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([this] { return editor->getPickerWindow() == nullptr; }));
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([] { return countPickerWindowsOnDisplay() == 0; }));
}

TEST_F (ColourPickerWindowX11, APickerOpenedFromAnEditorAtTheDisplaysEdgeStaysOnTheDisplayWithEverySwatchInReach)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;

    // The host's window so far right that the editor's centre is 100 pixels from the display's edge
    // (most of the editor beyond it, as a user may leave a window).
    const auto centreX = area.getRight() - 100;
    ASSERT_TRUE (qs::test::moveXWindowTo (*window, { centreX - editor->getWidth() / 2, 40 }));
    ASSERT_EQ (editor->getScreenBounds().getCentreX(), centreX);
    const auto editorCentreY = editor->getScreenBounds().getCentreY();

    const auto row = overheadsRow();
    auto* picker = openPickerFromRow (row);
    ASSERT_NE (picker, nullptr);
    // Moved left just far enough.
    const auto shown = pickerWindowOnDisplay ([&] (juce::Rectangle<int> bounds) { return bounds.getRight() == area.getRight(); });
    ASSERT_TRUE (shown.has_value()) << "the picker never reached the display's edge";

    // At its size, and where the display shows it still at the editor's height (a window manager
    // that frames it with a title bar of its own keeps it there too).
    EXPECT_EQ (shown->getWidth(), 769);
    EXPECT_EQ (shown->getHeight(), 150);
    EXPECT_EQ (shown->getCentreY(), editorCentreY);
    EXPECT_EQ (picker->getBounds().getCentreY(), editorCentreY);

    // The last column's swatch takes a click.
    auto* palette = picker->getPicker();
    constexpr int last = DwisColourPicker::numColumns - 1;
    const auto colour = DwisColourPicker::getPaletteColour (last);
    ASSERT_NE (colour & 0x00FFFFFFu, 0x000BAFECu);
    ASSERT_TRUE (qs::test::clickAt (*palette, palette->getSwatchHitBounds (last).getCentre()));
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return (stereo->getRow (row)->getLastColour() & 0x00FFFFFFu) == (colour & 0x00FFFFFFu); }));
}
