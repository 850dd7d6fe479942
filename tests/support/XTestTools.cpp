#include "tests/support/XTestTools.h"

#include "tests/support/TestSupport.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace qs::test
{

namespace
{

// How many times a pointer gesture is made before a test fails: each try has its share of the
// suite's deadline.
constexpr int pointerGestureTries = 3;

juce::String xWindowIdText (unsigned long window)
{
    return "0x" + juce::String::toHexString (static_cast<juce::int64> (window));
}

/** The number after `label` on a line of xwininfo's report, or nothing. */
std::optional<int> xwininfoNumber (const juce::StringArray& lines, const juce::String& label)
{
    for (const auto& line : lines)
        if (line.trim().startsWith (label))
            return line.fromFirstOccurrenceOf (label, false, false).trim().getIntValue();

    return std::nullopt;
}

/** A window id as xdotool prints it (decimal). */
unsigned long xWindowIdOf (const juce::String& windowId)
{
    return static_cast<unsigned long> (windowId.getLargeIntValue());
}

} // namespace

juce::String runXTool (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    // A tool may never end: import waits for a window that was unmapped while it started (a menu
    // that just closed). Such a run is ended and read as a failure, which the caller's wait retries;
    // the tools' short reports fit in the pipe, so they are read once the tool has ended.
    if (! process.waitForProcessToFinish (20000))
    {
        process.kill();
        return {};
    }

    const auto output = process.readAllProcessOutput();
    return process.getExitCode() == 0 ? output.trim() : juce::String();
}

juce::String xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    return runXTool (command);
}

bool dragPointerUntil (const std::function<std::optional<PointerDrag>()>& plan, const std::function<bool()>& ready,
                       const std::function<bool()>& done)
{
    const auto move = [] (juce::Point<int> p) { xdotool ({ "mousemove", juce::String (p.x), juce::String (p.y) }); };
    const auto tryMs = failingWaitMs / pointerGestureTries;

    for (int attempt = 0; attempt < pointerGestureTries; ++attempt)
    {
        if (done())
            return true;

        // A window still being mapped or framed has no place on the screen yet: wait for one.
        std::optional<PointerDrag> drag;

        if (! pumpMessagesUntil ([&] { drag = plan(); return drag.has_value(); }, tryMs))
            continue;

        const PointerStir hover (drag->hover);
        move (drag->hover);

        const auto seesThePointer = [&]
        {
            if (ready())
                return true;

            hover();
            return false;
        };

        if (! pumpMessagesUntil (seesThePointer, tryMs))
            continue;

        move (drag->from);
        xdotool ({ "mousedown", "1" });

        for (int step = 1; step <= 6; ++step)
            move (drag->from + (drag->to - drag->from) * step / 6);

        xdotool ({ "mouseup", "1" });

        // The button is up: a stir only makes the program read on, and never drags.
        const PointerStir atEnd (drag->to);

        const auto isDone = [&]
        {
            if (done())
                return true;

            atEnd();
            return false;
        };

        if (pumpMessagesUntil (isDone, tryMs))
            return true;
    }

    return done();
}

std::optional<juce::Point<int>> xScreenPositionOf (juce::Component& component, juce::Point<int> position)
{
    auto* const window = component.getTopLevelComponent();
    auto* const peer = window->getPeer();

    if (peer == nullptr)
        return std::nullopt;

    const auto area = xWindowState (reinterpret_cast<unsigned long> (peer->getNativeHandle()));

    if (! area || ! area->viewable)
        return std::nullopt;

    return area->onScreen.getPosition() + window->getLocalPoint (&component, position.toFloat()).roundToInt();
}

bool xServerAgreesOnPlaceOf (juce::Component& component)
{
    if (! component.isShowing())
        return false;

    const auto onServer = xScreenPositionOf (component, {});

    if (! onServer)
        return false;

    const auto offset = *onServer - component.getScreenPosition();
    return std::abs (offset.x) <= 40 && std::abs (offset.y) <= 40;
}

bool moveXWindowTo (juce::Component& window, juce::Point<int> topLeft)
{
    window.setTopLeftPosition (topLeft);

    return pumpMessagesUntil ([&]
    {
        if (! xServerAgreesOnPlaceOf (window))
            return false;

        // twm may hold the window lower than asked, by its title bar.
        if (window.getX() == topLeft.x && std::abs (window.getY() - topLeft.y) <= 40)
            return true;

        window.setTopLeftPosition (topLeft);
        return false;
    });
}

std::optional<juce::Point<int>> pointAt (juce::Component& target, juce::Point<int> position)
{
    std::optional<juce::Point<int>> onScreen;

    const auto seen = pumpMessagesUntil ([&]
    {
        if (onScreen && target.isMouseOver (true) && target.getMouseXYRelative() == position)
            return true;

        onScreen = xScreenPositionOf (target, position);

        if (onScreen)
        {
            const PointerStir stir (*onScreen);
            stir();
        }

        return false;
    });

    return seen ? onScreen : std::nullopt;
}

bool restPointerAt (juce::Component& target, juce::Point<int> position)
{
    // The places the window has handled, in the window's space, each once in a row: a move that
    // leaves one component and enters another reports one place.
    struct HandledPlaces final : juce::MouseListener
    {
        explicit HandledPlaces (juce::Component& w) : window (w) { window.addMouseListener (this, true); }
        ~HandledPlaces() override { window.removeMouseListener (this); }

        void note (const juce::MouseEvent& e)
        {
            const auto place = e.getEventRelativeTo (&window).getPosition();

            if (places.empty() || places.back() != place)
                places.push_back (place);
        }

        void mouseMove (const juce::MouseEvent& e) override { note (e); }
        void mouseEnter (const juce::MouseEvent& e) override { note (e); }
        void mouseExit (const juce::MouseEvent& e) override { note (e); }
        void mouseDrag (const juce::MouseEvent& e) override { note (e); }

        juce::Component& window;
        std::vector<juce::Point<int>> places;
    };

    // A window manager places a new window with a move or two; a try that such a move spoiled is
    // made again at once, the stirs going a pixel further each time.
    constexpr int maxTries = 8;

    auto& window = *target.getTopLevelComponent();
    const auto at = window.getLocalPoint (&target, position);
    const HandledPlaces handled (window);
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + failingWaitMs;
    const auto tryMs = failingWaitMs / pointerGestureTries;

    for (int attempt = 1; attempt <= maxTries && juce::Time::getMillisecondCounterHiRes() < deadline; ++attempt)
    {
        std::optional<juce::Point<int>> onScreen;

        if (! pumpMessagesUntil ([&] { onScreen = xScreenPositionOf (target, position); return onScreen.has_value(); }, tryMs))
            continue;

        const auto aside = at + juce::Point<int> (attempt, 0);
        const auto before = handled.places.size();
        xdotool ({ "mousemove", juce::String (onScreen->x + attempt), juce::String (onScreen->y),
                   "mousemove", juce::String (onScreen->x), juce::String (onScreen->y) });

        // Done once this try's two places are the last handled. Any other place handled after the
        // moves (the window manager moved the window under the pointer meanwhile) spoils the try,
        // and the next one starts from where the X server shows the window now.
        auto done = false, spoiled = false;

        pumpMessagesUntil ([&]
        {
            const auto& p = handled.places;
            done = p.size() >= before + 2 && p[p.size() - 2] == aside && p.back() == at;
            spoiled = std::any_of (p.begin() + static_cast<std::ptrdiff_t> (before), p.end(),
                                   [&] (juce::Point<int> place) { return place != aside && place != at; });
            return done || spoiled;
        }, tryMs);

        if (done)
            return true;
    }

    return false;
}

bool clickAt (juce::Component& target, juce::Point<int> position)
{
    struct ClickWatch final : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent& e) override
        {
            pressed = true;
            pressedOn = e.eventComponent;
        }

        void mouseUp (const juce::MouseEvent&) override { released = true; }

        // A press may remove what it reached (a layer that closes): its release then goes nowhere.
        bool isDone() const { return released || (pressed && pressedOn == nullptr); }

        bool pressed = false;
        bool released = false;
        juce::Component::SafePointer<juce::Component> pressedOn;
    };

    ClickWatch watch;
    const juce::Component::SafePointer<juce::Component> safeTarget (&target);
    target.addMouseListener (&watch, true);

    for (int attempt = 0; attempt < pointerGestureTries && ! watch.pressed && safeTarget != nullptr; ++attempt)
    {
        const auto at = pointAt (*safeTarget, position);

        if (! at.has_value())
            break;

        xdotool ({ "click", "1" });
        const PointerStir stir (*at);
        pumpMessagesUntil ([&] { stir(); return watch.isDone() || safeTarget == nullptr; }, failingWaitMs / pointerGestureTries);
    }

    // The rest of a click whose press arrived, for as long as the suite waits.
    if (watch.pressed && ! watch.isDone() && safeTarget != nullptr)
        pumpMessagesUntil ([&] { return watch.isDone() || safeTarget == nullptr; });

    if (safeTarget != nullptr)
        safeTarget->removeMouseListener (&watch);

    return watch.pressed && (watch.isDone() || safeTarget == nullptr);
}

void PointerStir::operator()() const
{
    xdotool ({ "mousemove", juce::String (place.x + 1), juce::String (place.y),
               "mousemove", juce::String (place.x), juce::String (place.y) });
}

std::optional<XWindowState> xWindowState (unsigned long window)
{
    juce::StringArray lines;
    lines.addLines (runXTool ({ "xwininfo", "-id", xWindowIdText (window) }));

    const auto x = xwininfoNumber (lines, "Absolute upper-left X:");
    const auto y = xwininfoNumber (lines, "Absolute upper-left Y:");
    const auto width = xwininfoNumber (lines, "Width:");
    const auto height = xwininfoNumber (lines, "Height:");

    if (! (x && y && width && height))
        return std::nullopt;

    XWindowState state;
    state.onScreen = { *x, *y, *width, *height };
    state.viewable = lines.joinIntoString ("\n").contains ("Map State: IsViewable");
    return state;
}

std::vector<unsigned long> xChildWindows (unsigned long window)
{
    juce::StringArray lines;
    lines.addLines (runXTool ({ "xwininfo", "-children", "-id", xWindowIdText (window) }));

    // After the line that counts them, each child comes on a line of its own that starts with its id.
    std::vector<unsigned long> children;
    bool inList = false;

    for (const auto& line : lines)
    {
        const auto text = line.trim();

        if (text.endsWith ("child:") || text.endsWith ("children:"))
            inList = true;
        else if (inList && text.startsWith ("0x"))
            children.push_back (static_cast<unsigned long> (text.upToFirstOccurrenceOf (" ", false, false).getHexValue64()));
    }

    return children;
}

std::optional<juce::Colour> xPixelOf (unsigned long window, juce::Point<int> position)
{
    // One pixel as text: "0,0: (255,0,0)  #FF0000  red".
    const auto crop = "1x1+" + juce::String (position.x) + "+" + juce::String (position.y);
    const auto text = runXTool ({ "import", "-silent", "-window", xWindowIdText (window), "-crop", crop, "-depth", "8", "txt:-" });
    const auto hex = text.fromLastOccurrenceOf ("\n", false, false).fromFirstOccurrenceOf ("#", false, false).substring (0, 6);

    if (hex.length() != 6 || ! hex.containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;

    return juce::Colour (static_cast<juce::uint32> (0xff000000u | static_cast<juce::uint32> (hex.getHexValue32())));
}

juce::StringArray visibleXWindowsOfProcess (int pid)
{
    auto found = juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--pid", juce::String (pid) }));
    found.removeEmptyStrings();
    return found;
}

juce::StringArray visibleXWindowsNamed (const juce::String& name)
{
    auto found = juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "^" + name + "$" }));
    found.removeEmptyStrings();
    return found;
}

std::optional<juce::Rectangle<int>> xWindowScreenBounds (const juce::String& windowId)
{
    if (const auto state = xWindowState (xWindowIdOf (windowId)))
        return state->onScreen;

    return std::nullopt;
}

std::optional<juce::Colour> xWindowPixel (const juce::String& windowId, juce::Point<int> position)
{
    return xPixelOf (xWindowIdOf (windowId), position);
}

bool closeXWindowThroughWindowManager (const juce::String& windowId, const std::function<bool()>& closed)
{
    const auto tryMs = failingWaitMs / pointerGestureTries;

    for (int attempt = 0; attempt < pointerGestureTries; ++attempt)
    {
        const auto bounds = xWindowScreenBounds (windowId);

        if (! bounds)
            return waitForCondition (closed, tryMs);

        xdotool ({ "mousemove", juce::String (bounds->getCentreX()), juce::String (bounds->getCentreY()) });

        if (! waitForCondition ([&] { return closed() || xdotool ({ "getwindowfocus" }) == windowId; }, tryMs))
            continue;

        if (closed())
            return true;

        xdotool ({ "key", "alt+F4" });

        if (waitForCondition (closed, tryMs))
            return true;
    }

    return false;
}

} // namespace qs::test
