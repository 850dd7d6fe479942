#include "Dialwise/editor/Dwis_MeterTypesPanel.h"

#include "Dialwise/Dwis_ParamsManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

/** Stands in for a screen view: takes drags from meter-type tiles and keeps the record dropped. */
struct StandInScreen final : public juce::Component,
                             public juce::DragAndDropTarget
{
    bool isInterestedInDragSource (const SourceDetails& details) override
    {
        return dynamic_cast<DragAndDropSource_Meter*> (details.sourceComponent.get()) != nullptr;
    }

    void itemDragEnter (const SourceDetails&) override { ++enters; }

    void itemDropped (const SourceDetails& details) override
    {
        dropped = DragDropEntry_Meter::fromDescription (details.description);
        droppedAt = details.localPosition;
        ++drops;
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF0B0909)); }

    int enters = 0, drops = 0;
    std::optional<DragDropEntry_Meter> dropped;
    juce::Point<int> droppedAt;
};

/** A top-level window on the test display with the panel on the left and the stand-in on the right. */
struct TestWindow final : public juce::Component
{
    explicit TestWindow (Dwis_ParamsManager& params) : panel (params)
    {
        setBounds (100, 100, 820, 260);
        panel.setBounds (0, 0, 367, 250);
        screen.setBounds (400, 5, 400, 240);
        addAndMakeVisible (panel);
        addAndMakeVisible (screen);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    Dwis_MeterTypesPanel panel;
    StandInScreen screen;
};

/** Runs xdotool against the test display (DISPLAY is the test display in this program), which moves
    the X server's real pointer and presses its real button, as a user's mouse does. */
::testing::AssertionResult xdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);

    if (! process.start (command, juce::ChildProcess::wantStdErr))
        return ::testing::AssertionFailure() << "xdotool could not be started (Debian package xdotool)";

    if (! process.waitForProcessToFinish (qs::test::failingWaitMs))
        return ::testing::AssertionFailure() << "xdotool did not finish";

    if (process.getExitCode() != 0)
        return ::testing::AssertionFailure() << "xdotool " << arguments.joinIntoString (" ") << " failed";

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult movePointerTo (juce::Point<int> screenPosition)
{
    return xdotool ({ "mousemove", "--sync", juce::String (screenPosition.x), juce::String (screenPosition.y) });
}

TEST (Dwis_MeterTypesPanelX11, DraggingATileOntoAScreenDropsItsMeterRecord)
{
    if (! qs::test::hasTestDisplay())
        GTEST_SKIP() << qs::test::noTestDisplayMessage();

    Dwis_ParamsManager params (nullptr);
    TestWindow window (params);
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return window.isShowing() && window.getPeer() != nullptr; }));

    struct Case
    {
        int tile;
        DragDropEntry_Meter expected;
        double editorScale; // NA 7: the drag image is the tile as a scaled editor shows it
    };

    // The drag image floats in a window of its own; it is the only desktop window beside the test's.
    const auto findDragImage = [&]() -> juce::Component*
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != &window)
                return c;

        return nullptr;
    };

    // The drag image fades out in a window of its own, which must be gone before the test ends.
    const auto dragHasEnded = [&]
    {
        return ! window.panel.isDragAndDropActive() && ! juce::Desktop::getInstance().getAnimator().isAnimating();
    };

    const Case cases[] = { { 5, { 14, 0x0200 }, 1.0 }, { 6, { 1, 0x0001 }, 2.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tile);
        auto& tile = window.panel.getTile (c.tile);
        const auto drops = window.screen.drops, enters = window.screen.enters;
        params.setNaParam (nullptr, 7, c.editorScale);

        // Over the tile first, so that the press lands on it.
        const auto from = qs::test::pointAt (tile, tile.getLocalBounds().getCentre());
        ASSERT_TRUE (from.has_value());

        ASSERT_TRUE (xdotool ({ "mousedown", "1" }));
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return window.panel.isDragAndDropActive(); }));
        EXPECT_EQ (window.panel.getCurrentDragDescription().getBinaryData()->getSize(), 12u);
        ASSERT_NE (findDragImage(), nullptr);
        EXPECT_EQ (findDragImage()->getBounds().getWidth(), juce::roundToInt (tile.getWidth() * c.editorScale));
        EXPECT_EQ (findDragImage()->getBounds().getHeight(), juce::roundToInt (tile.getHeight() * c.editorScale));

        // Across the gap onto the screen, in steps as a hand moves.
        const auto onScreen = qs::test::xScreenPositionOf (window.screen, window.screen.getLocalBounds().getCentre());
        ASSERT_TRUE (onScreen.has_value());
        const auto to = *onScreen;

        for (int step = 1; step <= 6; ++step)
            ASSERT_TRUE (movePointerTo (*from + (to - *from) * step / 6));

        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return window.screen.enters > enters; }));

        ASSERT_TRUE (xdotool ({ "mouseup", "1" }));
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return window.screen.drops > drops; }));
        ASSERT_TRUE (window.screen.dropped.has_value());
        EXPECT_EQ (*window.screen.dropped, c.expected);
        EXPECT_TRUE (window.screen.getLocalBounds().contains (window.screen.droppedAt)); // (the window manager may still move the window)

        ASSERT_TRUE (qs::test::pumpMessagesUntil (dragHasEnded));
    }

    // A press that ends on the tile itself drops nothing anywhere.
    auto& tile = window.panel.getTile (0);
    const auto drops = window.screen.drops;
    const auto onTile = qs::test::pointAt (tile, tile.getLocalBounds().getCentre());
    ASSERT_TRUE (onTile.has_value());
    ASSERT_TRUE (xdotool ({ "mousedown", "1" }));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return window.panel.isDragAndDropActive(); }));
    ASSERT_TRUE (movePointerTo (*onTile + juce::Point<int> (5, 3)));
    ASSERT_TRUE (xdotool ({ "mouseup", "1" }));
    ASSERT_TRUE (qs::test::pumpMessagesUntil (dragHasEnded));
    EXPECT_EQ (window.screen.drops, drops);
}

} // namespace
