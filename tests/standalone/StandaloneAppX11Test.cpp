// The built standalone programs of both plug-ins, started as a user starts them, on the test display:
// their window shows the editor, grows by a drag of the editor's corner with the display's pointer,
// and closes through the window manager; the program ends cleanly and a node leaves the segment.
// Under a window manager that frames the window with a title bar of its own (twm), the window stays
// where it is when the editor changes size and comes back where it was at the next start. The
// programs hear their input from the first start: no notice that it is muted shows above the editor.
// "Save current state..." in a home folder without a documents folder writes a file named after the
// program, and the documents folder stays free for the presets.

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/editor/Dwis_PluginEditor.h"
#include "DialwiseNode/DwisNodeNa.h"
#include "DialwiseNode/DwisNodePluginInstance.h"
#include "platform/UserFolders.h"
#include "shared/link/QsSharedMemorySegment.h"
#include "tests/support/ShmTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#if defined(QS_DIALWISE_STANDALONE) && defined(QS_DIALWISE_NODE_STANDALONE)

namespace
{

/** One run of a standalone program in a home folder of its own: its window position, audio settings
    and plug-in state (JUCE's wrapper keeps them in ~/.config), and the plug-in's own settings and
    documents folders stay private to the test, and survive from one run to the next. The segment
    name is the test process's (inherited). Killed when the object goes, so a failing test never
    leaves it behind, nor what it left of its segment: a killed program cannot remove it. */
class StandaloneRun
{
public:
    /** Starts `program` with `home` as its home folder, and `environment` ("NAME=value") on top;
        false when it could not start. The plug-ins' documents folder is the XDG default, "Documents"
        in the home folder, where JUCE's own dialogs start too; it does not exist until something
        makes it. */
    bool start (const juce::String& program, const juce::File& home, const juce::StringArray& environment = {})
    {
        // JUCE's wrapper opens the system's default audio device and prepares the plug-in only when
        // one opens: without one, a node never joins the segment. The home's ALSA settings make the
        // default device a null one (output dropped, input silent), so that every machine runs the
        // program the same way whatever sound hardware it has.
        home.getChildFile (".asoundrc").replaceWithText ("pcm.!default {\n    type null\n}\n");

        // The shell says its process id, which the program keeps (exec), before it starts it.
        juce::StringArray command { "/bin/sh", "-c", "echo $$; exec env \"$@\"", "sh",
                                    "HOME=" + home.getFullPathName(),
                                    "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                    juce::String (qs::platform::configFolderVariable) + "=" + home.getChildFile ("settings").getFullPathName(),
                                    juce::String (qs::platform::documentsFolderVariable) + "=" + home.getChildFile ("Documents").getFullPathName() };
        command.addArray (environment);
        command.add (program);

        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return false;

        juce::String firstLine;

        for (char c = 0; process.readProcessOutput (&c, 1) == 1 && c != '\n';)
            firstLine << c;

        pid = firstLine.getIntValue();
        return pid > 0;
    }

    ~StandaloneRun()
    {
        if (! process.isRunning())
            return;

        // Gone before the segment is looked at, so that it no longer counts as the segment's user.
        process.kill();
        process.waitForProcessToFinish (qs::test::failingWaitMs);

        if (const auto* segment = std::getenv (juce::QsSharedMemorySegment::nameOverrideVariable))
            qs::test::removeSegmentLeftByDeadProcesses (segment);
    }

    /** Waits for the program's one window on the display and returns its id (empty when none came). */
    juce::String waitForWindow()
    {
        juce::StringArray windows;
        qs::test::waitForCondition ([&] { return (windows = qs::test::visibleXWindowsOfProcess (pid)).size() == 1; });
        return windows.size() == 1 ? windows[0] : juce::String();
    }

    /** Waits for the program to end by itself; its exit code, or nothing when it did not end. */
    std::optional<juce::uint32> waitForExit()
    {
        if (! process.waitForProcessToFinish (qs::test::failingWaitMs))
            return std::nullopt;

        return process.getExitCode();
    }

    /** Everything the program wrote to its standard output and error after its process id. */
    juce::String readOutput() { return process.readAllProcessOutput(); }

    int pid = 0;

private:
    juce::ChildProcess process;
};

/** The size an editor opens at in the program's first run, at the factory scale 1.0: the editor of a
    processor of this process at that scale. The scale is a machine-wide setting, which earlier tests
    of this process may have changed. */
juce::Rectangle<int> editorSizeAtScaleOne (juce::AudioProcessor& processor, const std::function<void()>& setScaleOne)
{
    setScaleOne();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    const auto size = editor->getLocalBounds();
    processor.editorBeingDeleted (editor.get());
    return size;
}

juce::Rectangle<int> mainEditorSizeAtScaleOne()
{
    Dwis_PluginInstance main;
    return editorSizeAtScaleOne (main, [&] { main.getDwisParamsManager().setNaParam (nullptr, 7, 1.0); });
}

/** Where the main editor shows the menu bar's chooser button at the factory scale 1.0, in the
    editor's own pixels. */
juce::Point<int> mainEditorChooserButtonAtScaleOne()
{
    Dwis_PluginInstance main;
    main.getDwisParamsManager().setNaParam (nullptr, 7, 1.0);
    std::unique_ptr<juce::AudioProcessorEditor> editor (main.createEditorIfNeeded());
    auto& button = dynamic_cast<Dwis_PluginEditor&> (*editor).getMenuBar().getChooserButton();
    const auto centre = editor->getLocalArea (&button, button.getLocalBounds()).getCentre();
    main.editorBeingDeleted (editor.get());
    return centre;
}

juce::Rectangle<int> nodeEditorSizeAtScaleOne()
{
    DwisNodePluginInstance node;
    return editorSizeAtScaleOne (node, [&] { node.getNodeParamsManager().setNaParam (nullptr, DwisNodeNa::editorSize, 1.0); });
}

/** The first slot in use by a node (an instance id), or -1. */
int findStandaloneNodeSlot (const juce::ShmSegmentAccess& segment)
{
    for (int k = 0; k < juce::ShmLayout::numSlots; ++k)
        if (segment.isInUse (k) && segment.instanceId (k) != 0)
            return k;

    return -1;
}

/** A home folder for the program, in the temporary folder, deleted at the end. */
struct ScratchHome
{
    ScratchHome() { folder.createDirectory(); }
    ~ScratchHome() { folder.deleteRecursively(); }

    const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("qs-standalone-home-" + juce::Uuid().toString()) };
};

/** What a test learnt of one run of the program. */
struct StandaloneWindowRun
{
    juce::Rectangle<int> first, grown; // the window's area on the screen when it came and after the drag
};

/** The program's window while it is open: its id, and the frame around the editor (the border on
    each side, and the border and title bar above it). */
struct StandaloneOpenWindow
{
    juce::String id;
    int frameWidth = 0, frameHeight = 0;

    /** Where the editor's point `inEditor` is on the screen. */
    std::optional<juce::Point<int>> onScreen (juce::Point<int> inEditor) const
    {
        const auto bounds = qs::test::xWindowScreenBounds (id);

        if (! bounds)
            return std::nullopt;

        // The editor fills the window but for the frame: the border on its left, the frame's rest
        // above it.
        const auto border = frameWidth / 2;
        return bounds->getPosition() + juce::Point<int> (border, frameHeight - border) + inEditor;
    }
};

void dragTheEditorsCorner (const juce::String& window, juce::Rectangle<int> editorSize, int frameWidth, int frameHeight,
                           int drag, StandaloneWindowRun& result);

/** Runs `program` once in `home`: its window comes, holds an editor of `editorSize` (the frame around
    it is the window's title bar and border, which stay the same, and no notice that the input is
    muted), grows by
    a drag of the editor's corner with the display's pointer (by `drag` pixels right, and down by the
    editor's proportion) and stays where it was, and closes through the window manager; the program
    then ends with exit code 0, and neither JUCE's assertions nor its leak detector said anything.
    `whileOpen` runs once the window is there. */
void runStandaloneWindow (const juce::String& program, const juce::File& home, juce::Rectangle<int> editorSize, int drag,
                          StandaloneWindowRun& result, const std::function<void (const StandaloneOpenWindow&)>& whileOpen = [] (const auto&) {})
{
    StandaloneRun run;
    ASSERT_TRUE (run.start (program, home));
    const auto window = run.waitForWindow();
    ASSERT_TRUE (window.isNotEmpty()) << "no window of process " << run.pid;

    // The window holds the editor inside a frame: a border on each side (1 or 4 pixels, whether JUCE
    // lets the frame resize the window), and the title bar above the editor.
    // The editor may take its size only after the window came (a restored state applies its values
    // from the message loop): wait until the window holds it at the size expected.
    std::optional<juce::Rectangle<int>> bounds;
    int frameWidth = 0, frameHeight = 0;
    const auto holdsTheEditor = [&]
    {
        bounds = qs::test::xWindowScreenBounds (window);

        if (! bounds)
            return false;

        frameWidth = bounds->getWidth() - editorSize.getWidth();
        frameHeight = bounds->getHeight() - editorSize.getHeight();
        return frameWidth >= 0 && frameWidth <= 8 && frameHeight >= frameWidth + 20 && frameHeight <= frameWidth + 80;
    };

    ASSERT_TRUE (qs::test::waitForCondition (holdsTheEditor))
        << (bounds ? bounds->toString() : juce::String ("no window")) << " for an editor of " << editorSize.toString();
    result.first = *bounds;

    // Above the editor only the title bar: the wrapper's notice that the input is muted against a
    // feedback loop, 30 pixels more, does not show. The program hears its input.
    constexpr int titleBarHeight = 26, mutedInputNoticeHeight = 30;
    EXPECT_LT (frameHeight - frameWidth, titleBarHeight + mutedInputNoticeHeight) << "the notice that the input is muted shows";

    whileOpen ({ window, frameWidth, frameHeight });

    if (::testing::Test::HasFatalFailure())
        return;

    result.grown = result.first;

    if (drag > 0)
    {
        dragTheEditorsCorner (window, editorSize, frameWidth, frameHeight, drag, result);

        if (::testing::Test::HasFatalFailure())
            return;

        EXPECT_EQ (result.grown.getPosition(), result.first.getPosition()) << "the window moved as it grew";
    }

    // Closed by the window manager, the program saves its state and ends.
    ASSERT_TRUE (qs::test::closeXWindowThroughWindowManager (window, [&] { return qs::test::visibleXWindowsOfProcess (run.pid).isEmpty(); }))
        << "the window never closed";
    const auto exitCode = run.waitForExit();
    ASSERT_TRUE (exitCode.has_value()) << "the program did not end";
    EXPECT_EQ (*exitCode, 0u);

    const auto output = run.readOutput();
    EXPECT_FALSE (output.contains ("JUCE Assertion failure")) << output;
    EXPECT_FALSE (output.contains ("Leaked objects detected")) << output;
    EXPECT_TRUE (qs::test::visibleXWindowsOfProcess (run.pid).isEmpty());
}

/** The pointer over the editor shows its corner; it rests on the corner until the corner is drawn
    (red) under it, then drags it `drag` pixels right and down by the editor's proportion. */
void dragTheEditorsCorner (const juce::String& window, juce::Rectangle<int> editorSize, int frameWidth, int frameHeight,
                           int drag, StandaloneWindowRun& result)
{
    const auto border = frameWidth / 2;
    const auto ratio = static_cast<double> (editorSize.getHeight()) / editorSize.getWidth();
    const auto grownWidth = editorSize.getWidth() + drag;
    auto bounds = qs::test::xWindowScreenBounds (window);
    juce::Point<int> grip;

    // The corner goes to where the editor has the grown width, from where it is now.
    const auto plan = [&]() -> std::optional<qs::test::PointerDrag>
    {
        bounds = qs::test::xWindowScreenBounds (window);

        if (! bounds)
            return std::nullopt;

        grip = { bounds->getWidth() - border - 4, bounds->getHeight() - border - 4 };
        const auto gripOnScreen = bounds->getPosition() + grip;
        const auto by = grownWidth - (bounds->getWidth() - frameWidth);
        return qs::test::PointerDrag { gripOnScreen, gripOnScreen, gripOnScreen + juce::Point<int> (by, juce::roundToInt (by * ratio)) };
    };

    const auto cornerShows = [&]
    {
        const auto pixel = qs::test::xWindowPixel (window, grip);
        return pixel && pixel->getRed() > 200 && pixel->getGreen() < 60 && pixel->getBlue() < 60;
    };

    // The editor takes a size of its own proportion at the pointer, and the window follows it with
    // the same frame.
    const auto grown = [&]
    {
        bounds = qs::test::xWindowScreenBounds (window);

        if (! bounds || std::abs (bounds->getWidth() - frameWidth - grownWidth) > 2)
            return false;

        const auto height = bounds->getHeight() - frameHeight;
        return std::abs (height - (bounds->getWidth() - frameWidth) * ratio) <= 1.0;
    };

    ASSERT_TRUE (qs::test::dragPointerUntil (plan, cornerShows, grown)) << (bounds ? bounds->toString() : juce::String ("no window"));
    result.grown = *bounds;
}

/** The editor's size at the end of a run whose editor started at `editorSize`. */
juce::Rectangle<int> grownEditorSize (const StandaloneWindowRun& run, juce::Rectangle<int> editorSize)
{
    const auto frame = run.first.getBottomRight() - run.first.getPosition() - editorSize.getBottomRight();
    return editorSize.withSize (run.grown.getWidth() - frame.x, run.grown.getHeight() - frame.y);
}

/** Clicks the main editor's chooser button (at `button` in the editor) and waits until the window has
    taken the editor's new height, which the chooser opening or closing changes by its own height
    from `height`. Returns the window's area then. */
std::optional<juce::Rectangle<int>> toggleTheChooser (const StandaloneOpenWindow& window, juce::Point<int> button, int height)
{
    std::optional<juce::Rectangle<int>> bounds;

    const auto plan = [&]() -> std::optional<qs::test::PointerDrag>
    {
        const auto at = window.onScreen (button);

        if (! at)
            return std::nullopt;

        return qs::test::PointerDrag { *at, *at, *at };
    };

    const auto resized = [&]
    {
        bounds = qs::test::xWindowScreenBounds (window.id);
        return bounds && std::abs (bounds->getHeight() - height) >= Dwis_PluginEditor::chooserHeight;
    };

    if (! qs::test::dragPointerUntil (plan, [] { return true; }, resized))
        return std::nullopt;

    return bounds;
}

/** The id of a visible window of the program other than `window` (a menu, a dialog), or empty. */
juce::String anotherWindowOf (const StandaloneRun& run, const juce::String& window)
{
    for (const auto& id : qs::test::visibleXWindowsOfProcess (run.pid))
        if (id != window)
            return id;

    return {};
}

/** The wrapper's menu behind the "Options" button: "Audio/MIDI Settings...", a separator, "Save
    current state...", "Load a saved state...", a separator, "Reset to default state". */
constexpr bool optionsMenuSeparators[] { false, true, false, false, true, false };
constexpr std::size_t optionsMenuSaveEntry = 2;

/** Where the entry `index` of the options menu (items and separators, from 0) shows in the menu's
    window, which is `menuSize` large: JUCE's default look, in the window's own pixels, at the right of
    the entry, where no text is drawn. */
juce::Point<int> optionsMenuEntry (std::size_t index, juce::Rectangle<int> menuSize)
{
    juce::LookAndFeel_V4 look;
    int width = 0, itemHeight = 0, separatorHeight = 0;
    look.getIdealPopupMenuItemSize ("Save current state...", false, -1, width, itemHeight);
    look.getIdealPopupMenuItemSize ({}, true, -1, width, separatorHeight);

    int content = 0, top = 0;

    for (std::size_t i = 0; i < std::size (optionsMenuSeparators); ++i)
    {
        if (i == index)
            top = content;

        content += optionsMenuSeparators[i] ? separatorHeight : itemHeight;
    }

    // The border around the entries is what the window has beyond them, the same above and below.
    const auto border = (menuSize.getHeight() - content) / 2;
    const auto height = optionsMenuSeparators[index] ? separatorHeight : itemHeight;
    return { menuSize.getWidth() - border - 8, border + top + height / 2 };
}

/** Opens the wrapper's menu with the "Options" button at the left of the window's own title bar, as
    a hand does that holds the button down until the menu shows, then lets go over the menu's first
    separator. JUCE opens the menu on the press, under the pointer; a release over an item picks that
    item once the menu has been open a moment (a busy program may take that long to see a quick
    click's release), a release over a separator picks nothing. Returns the menu's window id, or
    empty when it never came. */
juce::String openOptionsMenu (const StandaloneRun& run, const juce::String& window)
{
    const auto move = [] (juce::Point<int> p) { qs::test::xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y) }); };

    // A press that a busy window manager lost is made again; a menu that came is never pressed for again.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        std::optional<juce::Rectangle<int>> bounds;

        if (! qs::test::waitForCondition ([&] { return (bounds = qs::test::xWindowScreenBounds (window)).has_value(); }))
            return {};

        // JUCE's wrapper puts the button at (8, 6), 60 pixels wide and 8 lower than the 26-pixel
        // title bar: this is its centre.
        move (bounds->getPosition() + juce::Point<int> (38, 15));
        qs::test::xdotool ({ "mousedown", "1" });

        juce::String menu;
        std::optional<juce::Rectangle<int>> menuBounds;
        const auto shows = [&]
        {
            menu = anotherWindowOf (run, window);
            return menu.isNotEmpty() && (menuBounds = qs::test::xWindowScreenBounds (menu)).has_value();
        };

        const auto came = qs::test::waitForCondition (shows, qs::test::failingWaitMs / 3);

        if (came)
            move (menuBounds->getPosition() + optionsMenuEntry (1, *menuBounds));

        qs::test::xdotool ({ "mouseup", "1" });

        if (came)
            return menu;
    }

    return {};
}

/** Chooses the entry `index` of the options menu `menu` until `done` holds: the pointer rests on the
    entry until the menu shows it highlighted, then Return picks it. (A click would do too, but JUCE
    takes no click in the first quarter second of a menu, and nothing shows when that has passed.) */
bool chooseOptionsMenuEntryUntil (const juce::String& menu, std::size_t index, const std::function<bool()>& done)
{
    const auto highlight = juce::LookAndFeel_V4().findColour (juce::PopupMenu::highlightedBackgroundColourId);
    const auto shows = [] (std::optional<juce::Colour> pixel, juce::Colour colour)
    {
        return pixel && std::abs (pixel->getRed() - colour.getRed()) < 16 && std::abs (pixel->getGreen() - colour.getGreen()) < 16
               && std::abs (pixel->getBlue() - colour.getBlue()) < 16;
    };

    for (int attempt = 0; attempt < 3 && ! done(); ++attempt)
    {
        const auto bounds = qs::test::xWindowScreenBounds (menu);

        if (! bounds)
            return qs::test::waitForCondition (done);

        const auto entry = optionsMenuEntry (index, *bounds);
        const qs::test::PointerStir rest (bounds->getPosition() + entry);
        rest();

        const auto highlighted = [&]
        {
            if (shows (qs::test::xWindowPixel (menu, entry), highlight))
                return true;

            rest();
            return false;
        };

        if (! qs::test::waitForCondition (highlighted, qs::test::failingWaitMs / 3))
            continue;

        qs::test::xdotool ({ "key", "Return" });

        if (qs::test::waitForCondition (done, qs::test::failingWaitMs / 3))
            return true;
    }

    return done();
}

/** Presses Return in the window `windowId` (with the pointer in it, which gives it the focus under
    the test display's window manager) until `done` holds: a key that arrived before the window took
    the focus is lost, and pressed again. */
bool pressReturnInWindowUntil (const juce::String& windowId, const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < 3 && ! done(); ++attempt)
    {
        const auto bounds = qs::test::xWindowScreenBounds (windowId);

        if (! bounds)
            return qs::test::waitForCondition (done);

        qs::test::xdotool ({ "mousemove", juce::String (bounds->getCentreX()), juce::String (bounds->getCentreY()) });

        if (! qs::test::waitForCondition ([&] { return done() || qs::test::xdotool ({ "getwindowfocus" }) == windowId; },
                                          qs::test::failingWaitMs / 3))
            continue;

        if (done())
            return true;

        qs::test::xdotool ({ "key", "Return" });

        if (qs::test::waitForCondition (done, qs::test::failingWaitMs / 3))
            return true;
    }

    return done();
}

} // namespace

TEST (StandaloneAppX11, TheMainProgramsWindowHoldsTheEditorGrowsInPlaceClosesCleanlyAndReopensWhereItWasAtItsSize)
{
    if (! qs::test::hasTestDisplay())
        GTEST_SKIP() << qs::test::noTestDisplayMessage();

    const qs::test::ScopedSegmentName segmentName ("standaloneMain");
    const ScratchHome home;
    const auto editorSize = mainEditorSizeAtScaleOne();
    const auto chooserButton = mainEditorChooserButtonAtScaleOne();

    StandaloneWindowRun first;
    runStandaloneWindow (QS_DIALWISE_STANDALONE, home.folder, editorSize, 240, first, [&] (const StandaloneOpenWindow& window)
    {
        // The chooser below the main view (open in a new state) closes and opens again: the window
        // shrinks and grows back in place.
        const auto toggled = toggleTheChooser (window, chooserButton, first.first.getHeight());
        ASSERT_TRUE (toggled.has_value()) << "the chooser never closed";
        EXPECT_EQ (toggled->getPosition(), first.first.getPosition()) << "the window moved as the chooser closed";

        const auto back = toggleTheChooser (window, chooserButton, toggled->getHeight());
        ASSERT_TRUE (back.has_value()) << "the chooser never opened again";
        EXPECT_EQ (*back, first.first) << "the window moved as the chooser opened";
    });

    if (HasFatalFailure())
        return;

    // The program was the segment's only user: its clean exit removed the segment's objects.
    EXPECT_FALSE (qs::test::segmentObjectsExist (segmentName.name));

    // The next start finds the size the editor had when the program closed.
    StandaloneWindowRun second;
    runStandaloneWindow (QS_DIALWISE_STANDALONE, home.folder, grownEditorSize (first, editorSize), 0, second);
    EXPECT_EQ (second.first.getWidth(), first.grown.getWidth());
    EXPECT_EQ (second.first.getHeight(), first.grown.getHeight());

    // ... where it was when the program closed.
    EXPECT_EQ (second.first.getPosition(), first.grown.getPosition()) << "the window came back elsewhere";
}

TEST (StandaloneAppX11, TheNodeProgramsWindowHoldsTheEditorGrowsInPlaceClosingItReleasesItsSlotAndItReopensWhereItWas)
{
    if (! qs::test::hasTestDisplay())
        GTEST_SKIP() << qs::test::noTestDisplayMessage();

    const qs::test::ScopedSegmentName segmentName ("standaloneNode");
    const ScratchHome home;

    // This test process looks at the segment as a main plug-in does.
    qs::platform::ManualSegmentClock clock { qs::platform::systemSegmentClock().milliseconds() };
    juce::QsSharedMemorySegment observer ("main", qs::platform::systemSharedMemory(), clock);
    ASSERT_TRUE (observer.createOrOpen (segmentName.name));
    const auto segment = observer.access();

    int slot = -1;
    std::uint32_t nodeId = 0;
    StandaloneWindowRun run;
    const auto editorSize = nodeEditorSizeAtScaleOne();
    runStandaloneWindow (QS_DIALWISE_NODE_STANDALONE, home.folder, editorSize, 240, run, [&] (const StandaloneOpenWindow&)
    {
        // The program plays (on the null device) and its node claims a slot.
        ASSERT_TRUE (qs::test::waitForCondition ([&] { return (slot = findStandaloneNodeSlot (segment)) >= 0; }));
        nodeId = segment.instanceId (slot);
    });

    if (HasFatalFailure())
        return;

    // The program ended: its node let go of its slot on the way out.
    ASSERT_GE (slot, 0);
    EXPECT_FALSE (segment.isInUse (slot) && segment.instanceId (slot) == nodeId);

    // The next start finds the window where it was when the program closed, at the editor's size then.
    StandaloneWindowRun second;
    runStandaloneWindow (QS_DIALWISE_NODE_STANDALONE, home.folder, grownEditorSize (run, editorSize), 0, second);
    EXPECT_EQ (second.first, run.grown) << "the window came back elsewhere";
}

TEST (StandaloneAppX11, SaveCurrentStateInAHomeWithoutDocumentsWritesAFileNamedAfterTheProgramAndLeavesTheDocumentsFolderFree)
{
    if (! qs::test::hasTestDisplay())
        GTEST_SKIP() << qs::test::noTestDisplayMessage();

    const qs::test::ScopedSegmentName segmentName ("standaloneSaveState");

    const struct
    {
        const char* program;
        const char* name;
    } programs[] { { QS_DIALWISE_STANDALONE, "QS Dialwise" }, { QS_DIALWISE_NODE_STANDALONE, "QS Dialwise Node" } };

    for (const auto& p : programs)
    {
        SCOPED_TRACE (p.name);
        const ScratchHome home;
        const auto documents = home.folder.getChildFile ("Documents");
        const auto proposed = home.folder.getChildFile (p.name);

        // No program on the path: JUCE would show a desktop's file dialog (zenity, kdialog) where one
        // is installed, and its own everywhere else.
        const auto noPrograms = home.folder.getChildFile ("no-programs");
        ASSERT_TRUE (noPrograms.createDirectory());

        StandaloneRun run;
        ASSERT_TRUE (run.start (p.program, home.folder, { "PATH=" + noPrograms.getFullPathName() }));
        const auto window = run.waitForWindow();
        ASSERT_TRUE (window.isNotEmpty()) << "no window of process " << run.pid;

        const auto menu = openOptionsMenu (run, window);
        ASSERT_TRUE (menu.isNotEmpty()) << "the menu never came";

        juce::String dialog;
        const auto dialogShows = [&]
        {
            const auto named = qs::test::visibleXWindowsNamed ("Save current state");
            dialog = named.size() == 1 ? named[0] : juce::String();
            return dialog.isNotEmpty();
        };

        ASSERT_TRUE (chooseOptionsMenuEntryUntil (menu, optionsMenuSaveEntry, dialogShows)) << "the save dialog never came";

        // The user takes the file the dialog proposes; it is written when the dialog closes.
        const auto written = [&] { return proposed.existsAsFile() || documents.exists(); };
        ASSERT_TRUE (pressReturnInWindowUntil (dialog, [&] { return ! dialogShows() && written(); }))
            << "the dialog never saved";

        EXPECT_TRUE (proposed.existsAsFile()) << "no state file named after the program";
        EXPECT_GT (proposed.getSize(), 0);
        EXPECT_FALSE (documents.exists()) << "the state was written where the documents folder belongs";
        EXPECT_TRUE (qs::platform::presetsFolder (documents).createDirectory());

        ASSERT_TRUE (qs::test::closeXWindowThroughWindowManager (window, [&] { return qs::test::visibleXWindowsOfProcess (run.pid).isEmpty(); }))
            << "the window never closed";
        const auto exitCode = run.waitForExit();
        ASSERT_TRUE (exitCode.has_value()) << "the program did not end";
        EXPECT_EQ (*exitCode, 0u);

        const auto output = run.readOutput();
        EXPECT_FALSE (output.contains ("JUCE Assertion failure")) << output;
        EXPECT_FALSE (output.contains ("Leaked objects detected")) << output;
    }
}

#endif
