// The editors of the built bundles as a Linux host shows them: the controller's view embedded by its
// X window id in a real top-level window of the host, the plug-in's toolkit run from the host's run
// loop, the view resizing itself from its corner through the host's frame, and closing so that
// nothing of it is left: no registration on the run loop, no X window, no reference to the view.
//
// Everything the plug-in does here it does when the host's message thread calls it back (a readable
// descriptor, a timer), so every wait pumps the test's messages until a condition holds. What the
// test checks through the X server it asks the X tools (xwininfo, xdotool, import).

#include "tests/hosted/HostedBundles.h"
#include "tests/hosted/Vst3TestHost.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{

using qs::test::Vst3EditorFrame;
using qs::test::Vst3TestHost;

/** What a host sees of one bundle's editor. */
struct HostedEditorCase
{
    qs::test::HostedBundle bundle;
    juce::Rectangle<int> defaultSize;  // of a new instance's editor
    int editorSizeNaId;                // the saved parameter that holds the editor's scale
    int baseWidth;                     // the width at scale 1.0
    juce::Point<int> dragBy;           // a drag of the corner by this grows the editor by an eighth or a quarter
    int grownWidth;                    // about the width it grows to
};

// A new main's editor has the chooser open and the snapshot and hint bars hidden (layout code 2).
const HostedEditorCase hostedMainEditor { qs::test::mainBundle, { 1224, 673 }, 7, 1224, { 153, 84 }, 1377 };
const HostedEditorCase hostedNodeEditor { qs::test::nodeBundle, { 512, 366 }, 1, 512, { 128, 92 }, 640 };

std::string hostedEditorCaseName (const ::testing::TestParamInfo<HostedEditorCase>& info)
{
    return info.param.bundle.shortName;
}

/** The plug-in's window inside the host's window, once there is exactly one, mapped, of `size`;
    0 when that does not come. */
unsigned long waitForPluginWindow (const Vst3EditorFrame& frame, juce::Rectangle<int> size)
{
    unsigned long found = 0;

    qs::test::pumpMessagesUntil ([&]
    {
        const auto children = qs::test::xChildWindows (frame.getWindowId());
        const auto state = children.size() == 1 ? qs::test::xWindowState (children.front()) : std::nullopt;
        found = state && state->viewable && state->onScreen.getWidth() == size.getWidth() && state->onScreen.getHeight() == size.getHeight()
                    ? children.front()
                    : 0;
        return found != 0;
    });

    return found;
}

/** The size the view says it has. */
juce::Rectangle<int> viewSizeOf (const Vst3TestHost& host)
{
    Steinberg::ViewRect rect {};

    if (host.getEditorView() == nullptr || host.getEditorView()->getSize (&rect) != Steinberg::kResultTrue)
        return {};

    return { rect.getWidth(), rect.getHeight() };
}

/** A NA parameter's value in the state the plug-in saves with a project, as a host reads it back. */
juce::var savedEditorSize (Vst3TestHost& host, int naId)
{
    const auto bytes = host.getState();
    const auto state = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    return state.getChildWithName ("SETTINGS").getChildWithProperty ("PARAM_ID", naId).getProperty ("VALUE");
}

/** Opens the editor and waits for the plug-in's window to show at `size` in the host's window;
    returns that window (0, with a failure, when it does not come). */
unsigned long openHostedEditor (Vst3TestHost& host, juce::Rectangle<int> size)
{
    auto* frame = host.openEditor();

    if (frame == nullptr)
    {
        ADD_FAILURE() << host.error();
        return 0;
    }

    // A new window at the size the view reports, which the view keeps once attached.
    EXPECT_EQ (frame->getWindow()->getLocalBounds(), size);
    EXPECT_EQ (viewSizeOf (host), size);
    EXPECT_GT (frame->getNumEventHandlerRegistrations(), 0); // the plug-in's toolkit runs from the host's loop

    const auto pluginWindow = waitForPluginWindow (*frame, size);
    EXPECT_NE (pluginWindow, 0u) << "no mapped plug-in window of " << size.toString() << " in the host's window";
    return pluginWindow;
}

/** Closes the editor and checks that it leaves nothing behind; the host's window goes last. */
void closeHostedEditor (Vst3TestHost& host, unsigned long pluginWindow)
{
    auto* frame = host.getEditorFrame();
    ASSERT_NE (frame, nullptr);
    const auto hostWindow = frame->getWindowId();
    const auto closing = host.closeEditor();

    EXPECT_TRUE (closing.leftovers.removedAccepted);
    EXPECT_EQ (closing.leftovers.eventHandlers, 0) << "descriptor registrations left after the view was removed";
    EXPECT_EQ (closing.leftovers.timers, 0) << "timers left after the view was removed";
    EXPECT_EQ (closing.viewReferencesLeft, 0u) << "the view outlives the host's reference";

    // The plug-in took its own window away; the host's is still there, and empty.
    EXPECT_FALSE (qs::test::xWindowState (pluginWindow).has_value());
    EXPECT_TRUE (qs::test::xWindowState (hostWindow).has_value());
    EXPECT_TRUE (qs::test::xChildWindows (hostWindow).empty());

    host.closeEditorWindow();
    EXPECT_FALSE (qs::test::xWindowState (hostWindow).has_value());
}

class HostedEditorX11 : public ::testing::TestWithParam<HostedEditorCase>
{
protected:
    void SetUp() override
    {
        if (! qs::test::hasTestDisplay())
            GTEST_SKIP() << qs::test::noTestDisplayMessage();

        // Out of the way of the windows to come, so that only the moves a test makes reach them.
        qs::test::xdotool ({ "mousemove", "0", "0" });
    }

    void TearDown() override
    {
        if (qs::test::hasTestDisplay())
            qs::test::xdotool ({ "mousemove", "0", "0" });
    }
};

TEST_P (HostedEditorX11, OpensInARealWindowAtItsSizeAndClosesTwiceLeavingNothing)
{
    const auto& param = GetParam();

    {
        Vst3TestHost host (juce::File (param.bundle.bundlePath));
        ASSERT_TRUE (host.isLoaded()) << host.error();

        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE ("opening " + std::to_string (round + 1));
            const auto pluginWindow = openHostedEditor (host, param.defaultSize);
            ASSERT_NE (pluginWindow, 0u);

            EXPECT_TRUE (host.getEditorFrame()->getResizeRequests().empty() || host.getEditorFrame()->getResizeRequests().back() == param.defaultSize);
            EXPECT_GT (host.getEditorFrame()->getNumDescriptorCalls(), 0);

            closeHostedEditor (host, pluginWindow);
        }
    }

    // The component and the controller terminated and the module was left: the process goes on.
    qs::test::pumpPendingMessages();
}

TEST_P (HostedEditorX11, IsResizedFromItsCornerByAPointerDragAndOpensAgainAtTheKeptSize)
{
    const auto& param = GetParam();
    Vst3TestHost host (juce::File (param.bundle.bundlePath));
    ASSERT_TRUE (host.isLoaded()) << host.error();

    const auto pluginWindow = openHostedEditor (host, param.defaultSize);
    ASSERT_NE (pluginWindow, 0u);
    auto& frame = *host.getEditorFrame();
    const auto placed = qs::test::xWindowState (pluginWindow);
    ASSERT_TRUE (placed.has_value());

    // The red corner shows only while the pointer is over the editor.
    const auto size = param.defaultSize;
    const juce::Point<int> cornerPixel (size.getWidth() - 2, size.getHeight() - 2);
    ASSERT_NE (qs::test::xPixelOf (pluginWindow, cornerPixel), juce::Colour (0xffff0000)) << "the corner shows before the pointer came";

    // The window manager frames and places the host's window after it came: each try of the drag
    // starts from the place and the size the window has then, and drags the corner by what is left
    // of the way to the grown size.
    const auto lastAsked = [&frame] { return frame.getResizeRequests().empty() ? juce::Rectangle<int>() : frame.getResizeRequests().back(); };
    std::optional<qs::test::XWindowState> settled;
    const auto plan = [&]() -> std::optional<qs::test::PointerDrag>
    {
        settled = qs::test::xWindowState (pluginWindow);

        if (! settled)
            return std::nullopt;

        const auto grip = settled->onScreen.getBottomRight() - juce::Point<int> (4, 4);
        const auto by = param.dragBy - juce::Point<int> (settled->onScreen.getWidth() - size.getWidth(), settled->onScreen.getHeight() - size.getHeight());
        return qs::test::PointerDrag { settled->onScreen.getCentre(), grip, grip + by };
    };

    // The drag starts once the X server shows the corner under the pointer.
    const auto cornerShows = [&]
    {
        const juce::Point<int> corner (settled->onScreen.getWidth() - 2, settled->onScreen.getHeight() - 2);
        return qs::test::xPixelOf (pluginWindow, corner) == juce::Colour (0xffff0000);
    };

    // The view asks the host for every size it passes through; it ends near the grown size (the
    // editor keeps its aspect ratio), which the host's window, the view and the plug-in's own window
    // all keep. The last step of the drag is the only one that reaches that far.
    ASSERT_TRUE (qs::test::dragPointerUntil (plan, cornerShows, [&] { return lastAsked().getWidth() >= param.grownWidth - 4; }))
        << "last size asked: " << lastAsked().toString() << "; placed " << placed->onScreen.toString() << ", then "
        << (settled ? settled->onScreen.toString() : juce::String ("gone"));
    qs::test::pumpPendingMessages();

    const auto grown = lastAsked();
    EXPECT_NEAR (grown.getWidth(), param.grownWidth, 2);
    EXPECT_NEAR (grown.getHeight(), grown.getWidth() * double (size.getHeight()) / size.getWidth(), 1.0);
    EXPECT_GE (frame.getResizeRequests().size(), 2u) << "the editor followed the drag in one step";
    // The host's window and the view follow the last size asked as the plug-in's thread gets to it.
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return frame.getWindow()->getLocalBounds() == grown && viewSizeOf (host) == grown; }))
        << frame.getWindow()->getLocalBounds().toString() << " / " << viewSizeOf (host).toString() << " for " << grown.toString();
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&]
    {
        const auto hostWindow = qs::test::xWindowState (frame.getWindowId());
        const auto plugin = qs::test::xWindowState (pluginWindow);
        return hostWindow && plugin && hostWindow->onScreen.getWidth() == grown.getWidth() && plugin->onScreen.getWidth() == grown.getWidth()
               && plugin->onScreen.getHeight() == grown.getHeight();
    })) << "the X windows did not take the new size";

    // The pointer rests on the moved corner: the editor draws it there, at its new size.
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&]
    {
        return qs::test::xPixelOf (pluginWindow, { grown.getWidth() - 2, grown.getHeight() - 2 }) == juce::Colour (0xffff0000);
    })) << "the corner is not drawn at the new size";

    // The scale the editor was left at is what the plug-in saves with the project.
    const auto scale = grown.getWidth() / double (param.baseWidth);
    EXPECT_NEAR (static_cast<double> (savedEditorSize (host, param.editorSizeNaId)), scale, 1.0e-6);

    qs::test::xdotool ({ "mousemove", "0", "0" });
    closeHostedEditor (host, pluginWindow);

    // Opened again, the editor comes at the size it was left at.
    const auto again = openHostedEditor (host, grown);
    ASSERT_NE (again, 0u);
    closeHostedEditor (host, again);
}

/** A main's component state with the given NA parameters set, the format wrapper's bytes kept after
    the plug-in's tree. */
juce::MemoryBlock hostedMainStateWith (const juce::MemoryBlock& componentState, const std::vector<std::pair<int, juce::var>>& values)
{
    const auto tree = juce::ValueTree::readFromData (componentState.getData(), componentState.getSize());
    const auto bytesOfTree = [] (const juce::ValueTree& t)
    {
        juce::MemoryOutputStream stream;
        t.writeToStream (stream);
        return stream.getMemoryBlock();
    };

    auto edited = tree.createCopy();

    for (const auto& [id, value] : values)
        edited.getChildWithName ("SETTINGS").getChildWithProperty ("PARAM_ID", id).setProperty ("VALUE", value, nullptr);

    const auto ownSize = bytesOfTree (tree).getSize();
    auto bytes = bytesOfTree (edited);
    bytes.append (static_cast<const char*> (componentState.getData()) + ownSize, componentState.getSize() - ownSize);
    return bytes;
}

TEST (HostedMainEditorX11, OpensAtTheSizeOfTheLayoutTheProjectKeeps)
{
    if (! qs::test::hasTestDisplay())
        GTEST_SKIP() << qs::test::noTestDisplayMessage();

    Vst3TestHost host (juce::File (qs::test::mainBundle.bundlePath));
    ASSERT_TRUE (host.isLoaded()) << host.error();

    // A project that shows the snapshot bar as well as the chooser (layout code 3; the hint bar
    // follows the machine-wide setting, not the project). The plug-in takes a loaded state over on
    // its own message thread and then tells the host.
    const auto dirtyCalls = [&host]
    {
        const auto calls = host.getTakenCalls();
        return std::count_if (calls.begin(), calls.end(), [] (const qs::test::HostHandlerCall& call)
                              { return call.kind == qs::test::HostHandlerCall::Kind::setDirty && call.value != 0.0; });
    };
    const auto before = dirtyCalls();
    ASSERT_TRUE (host.setState (hostedMainStateWith (host.getState(), { { 8, true } })));
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return dirtyCalls() > before; }));

    const auto pluginWindow = openHostedEditor (host, { 1224, 773 });
    ASSERT_NE (pluginWindow, 0u);
    EXPECT_NEAR (static_cast<double> (savedEditorSize (host, 7)), 1.0, 1.0e-6);
    closeHostedEditor (host, pluginWindow);
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostedEditorX11, ::testing::Values (hostedMainEditor, hostedNodeEditor), hostedEditorCaseName);

} // namespace
