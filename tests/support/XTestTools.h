#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace qs::test
{

// The X server's own command-line tools (xdotool, xwininfo, ImageMagick's import) on the test display
// (this process's DISPLAY, which child processes inherit). What they send reaches the windows as a
// user's input would, through the X server and its window manager; what they read is what the server
// knows, whichever process owns the window. Message thread of an X test (they block on a child
// process for a moment).

/** Runs an X tool and returns its standard output, trimmed (empty when it cannot start, fails or has
    not ended after 20 s: then it is ended). */
juce::String runXTool (const juce::StringArray& command);

/** Runs xdotool on the test display: the pointer moves and buttons it sends reach the windows as a
    user's would, through the X server. Returns its output, trimmed. Message thread of an X test. */
juce::String xdotool (const juce::StringArray& arguments);

/** A drag of the display's pointer with button 1, in screen coordinates. */
struct PointerDrag
{
    juce::Point<int> hover; // where the pointer rests first, until the target shows that it sees it
    juce::Point<int> from;  // where the button goes down
    juce::Point<int> to;    // where it comes up
};

/** Drags the display's pointer as `plan` says until `done` holds, for up to the suite's deadline.
    The pointer rests on the plan's hover point, stirring, until `ready` holds (the target shows that
    it sees the pointer: a grip drawn under it); then the button goes down at `from`, the pointer goes
    to `to` in steps and the button comes up; while `done` does not hold, the pointer stirs at `to`
    with the button up.
    A window manager or a program busy elsewhere may lose a gesture: a press that reached a window
    the window manager was still framing, a drag that never started. A try that has not brought `done`
    about within a share of the deadline is made again, from where `plan` says the drag starts then,
    so `plan` must say it from what the target shows now (a try that got half way is finished, not
    repeated). A target that never gets there fails every try. `plan` gives nothing while the target
    has no place on the screen (a window still being mapped, or gone): a try waits for one. Runs
    the message loop while it waits (for windows of this process). Returns whether
    `done` held. */
bool dragPointerUntil (const std::function<std::optional<PointerDrag>()>& plan, const std::function<bool()>& ready,
                       const std::function<bool()>& done);

/** Where the X server shows `position` of `component` (on a window of this process) on the screen:
    from the place the server gives the component's window, which a window manager may have moved
    since JUCE last heard of it. Nothing while the window is not on the screen. */
std::optional<juce::Point<int>> xScreenPositionOf (juce::Component& component, juce::Point<int> position);

/** Whether the X server shows `component` (showing on a window of this process) where JUCE places
    it, give or take a window manager's frame (up to 40 pixels each way). JUCE reads its windows'
    places back from the server, and a busy window manager may not yet have carried out a window's
    latest move: JUCE may then take the window's old place back. A test that moved a window waits
    for this before it uses the window's place. */
bool xServerAgreesOnPlaceOf (juce::Component& component);

/** Moves `window` (a window of this process) to `topLeft` on the screen and waits until JUCE has it
    there (or lower by a window manager's title bar) and the X server agrees (xServerAgreesOnPlaceOf). A busy window manager may carry out the
    move after JUCE has read the window's old place back, and JUCE may then send that old place again:
    whenever the window has settled elsewhere the move is made again. */
bool moveXWindowTo (juce::Component& window, juce::Point<int> topLeft);

/** Moves the display's pointer to `position` of `target`, a component on a window of this process,
    and waits (running the message loop, for up to the suite's deadline) until the target has seen it
    there. The window's place comes from the X server: a window manager frames a window (twm puts it
    lower than JUCE asked) and may still be framing it when the place is first read, so the pointer
    follows the place the server gives, and stirs until the target sees it. Returns where on the
    screen the pointer is then, or nothing when the target never saw it. */
std::optional<juce::Point<int>> pointAt (juce::Component& target, juce::Point<int> position);

/** Rests the display's pointer on `position` of `target`, a component on a window of this process,
    where the X server shows it, and waits (running the message loop, for up to the suite's
    deadline) until the program has handled every report the display made of that pointer. Reports
    that Xlib reads while the program waits for an answer of the server stay queued, unhandled,
    until the connection has news; a gesture that the test hands to a window's peer (PeerPointer)
    would meet them half way. Each try moves the pointer a pixel further aside than the try before
    and back, so that no report of an earlier try can pass for this try's: once the last two places
    the target's window has handled are this try's, nothing of the display's pointer is left to
    come. Returns whether that happened. */
bool restPointerAt (juce::Component& target, juce::Point<int> position);

/** Clicks button 1 on `position` of `target` (pointAt, then a click) and waits until the target has
    had the press and the release, stirring the pointer meanwhile. A click that a busy window manager
    or program lost (no press ever reached the target) is made again, up to three times, each try with
    a third of the suite's deadline; a press that arrived is never repeated, so a click that toggles
    something cannot undo itself. The target may be gone after the click (a close button). Returns
    whether the whole click reached it. */
bool clickAt (juce::Component& target, juce::Point<int> position);

/** Moves the pointer one pixel to the right of `at` and back to `at` on each call. A program may
    leave X events that it has already read, or a request of its own, waiting until its connection
    has news (a user's hand never rests on the mouse); a wait for what a pointer gesture brings about
    stirs with this, so that the gesture always reaches its end, and ends at `at`. */
class PointerStir
{
public:
    explicit PointerStir (juce::Point<int> at) : place (at) {}

    void operator()() const;

private:
    juce::Point<int> place;
};

/** A window as the X server knows it, whichever client made it. */
struct XWindowState
{
    juce::Rectangle<int> onScreen; // its position on the root window and its size
    bool viewable = false;         // mapped, and so are all its ancestors
};

/** The window's state, or nothing when the server knows no such window (xwininfo). */
std::optional<XWindowState> xWindowState (unsigned long window);

/** The ids of the window's children, bottom to top; empty when it has none or does not exist. */
std::vector<unsigned long> xChildWindows (unsigned long window);

/** The colour the X server shows at `position` of a window (relative to its top left), read back
    from the server (ImageMagick's import), or nothing when that fails. */
std::optional<juce::Colour> xPixelOf (unsigned long window, juce::Point<int> position);

/** The ids of the mapped windows whose _NET_WM_PID is `pid` (as xdotool prints them). */
juce::StringArray visibleXWindowsOfProcess (int pid);

/** The ids of the mapped windows named exactly `name` (letters, digits and spaces only). */
juce::StringArray visibleXWindowsNamed (const juce::String& name);

/** Where the window with this id (as xdotool prints it) is on the screen, inside whatever frame the
    window manager puts around it; nothing when the window is gone. */
std::optional<juce::Rectangle<int>> xWindowScreenBounds (const juce::String& windowId);

/** xPixelOf for a window id as xdotool prints it. */
std::optional<juce::Colour> xWindowPixel (const juce::String& windowId, juce::Point<int> position);

/** Asks a window to close as its window manager does when the user closes it, until `closed` holds:
    the pointer goes into the window, which the window manager then focuses, and the display's close
    key (Alt+F4, bound to twm's f.delete in tools/test-display.twmrc) makes the window manager send
    the window a WM_DELETE_WINDOW message. A busy window manager may lose the key, as it may lose a
    pointer gesture: while the window still has the focus and `closed` has not come about within a
    share of the suite's deadline, the key is pressed again, as a user would. False when `closed`
    never held. */
bool closeXWindowThroughWindowManager (const juce::String& windowId, const std::function<bool()>& closed);

} // namespace qs::test
