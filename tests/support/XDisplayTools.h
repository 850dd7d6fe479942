#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

// The X server's own command-line tools (xdotool, xwininfo, ImageMagick's import) on the test display
// (this process's DISPLAY, which child processes inherit). What they send reaches the windows as a
// user's input would, through the X server and its window manager; what they read is what the server
// knows, whichever process owns the window. Message thread of the X test program (they block on a
// child process for a moment).

namespace qs::test
{

/** Runs an X tool and returns its standard output, trimmed (empty when it could not start). */
inline juce::String runXTool (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return output.trim();
}

/** xdotool with these arguments: pointer moves, buttons, keys and window searches. */
inline juce::String xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    return runXTool (command);
}

/** Polls `condition` every 20 ms until it holds (true) or the cap passes (false), for conditions
    that only another process or the X server can make true; the cap only bounds a failing test. */
inline bool pollXUntil (const std::function<bool()>& condition, std::chrono::seconds cap = std::chrono::seconds (60))
{
    const auto deadline = std::chrono::steady_clock::now() + cap;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return true;
}

/** The ids of the mapped windows whose _NET_WM_PID is `pid`. */
inline juce::StringArray visibleXWindowsOfProcess (int pid)
{
    return juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--pid", juce::String (pid) }));
}

/** The ids of the mapped windows named exactly `name` (letters, digits and spaces only). */
inline juce::StringArray visibleXWindowsNamed (const juce::String& name)
{
    auto found = juce::StringArray::fromLines (xdotool ({ "search", "--onlyvisible", "--name", "^" + name + "$" }));
    found.removeEmptyStrings();
    return found;
}

/** Where a window's own area (inside whatever frame the window manager puts around it) is on the
    screen, as the X server has it now; nothing when the window is gone. */
inline std::optional<juce::Rectangle<int>> xWindowScreenBounds (const juce::String& windowId)
{
    const auto lines = juce::StringArray::fromLines (runXTool ({ "xwininfo", "-id", windowId }));
    const auto valueOf = [&lines] (const juce::String& key) -> std::optional<int>
    {
        for (const auto& line : lines)
            if (line.trim().startsWith (key))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

        return std::nullopt;
    };

    const auto x = valueOf ("Absolute upper-left X"), y = valueOf ("Absolute upper-left Y");
    const auto w = valueOf ("Width"), h = valueOf ("Height");

    if (! x || ! y || ! w || ! h)
        return std::nullopt;

    return juce::Rectangle<int> (*x, *y, *w, *h);
}

/** The colour of one pixel of a window, at a position in the window's own area, as the X server
    shows it now; nothing when it cannot be read. */
inline std::optional<juce::Colour> xWindowPixel (const juce::String& windowId, juce::Point<int> position)
{
    // ImageMagick writes a comment line, then the pixel: "0,0: (255,0,0)  #FF0000  red".
    const auto lines = juce::StringArray::fromLines (runXTool ({ "import", "-window", windowId, "-crop",
                                                                 "1x1+" + juce::String (position.x) + "+" + juce::String (position.y),
                                                                 "-depth", "8", "txt:-" }));
    const auto hex = lines[lines.size() - 1].fromFirstOccurrenceOf (")", false, false)
                         .fromFirstOccurrenceOf ("#", false, false).substring (0, 6);

    if (hex.length() != 6 || ! hex.containsOnly ("0123456789ABCDEFabcdef"))
        return std::nullopt;

    return juce::Colour (0xFF000000u | static_cast<juce::uint32> (hex.getHexValue32()));
}

/** Asks a window to close as its window manager does when the user closes it: the pointer goes into
    the window, which the window manager then focuses, and the display's close key (Alt+F4, bound to
    twm's f.delete in tools/test-display.twmrc) makes the window manager send the window a
    WM_DELETE_WINDOW message. False when the window never got the focus. */
inline bool closeXWindowThroughWindowManager (const juce::String& windowId)
{
    const auto bounds = xWindowScreenBounds (windowId);

    if (! bounds)
        return false;

    xdotool ({ "mousemove", juce::String (bounds->getCentreX()), juce::String (bounds->getCentreY()) });

    if (! pollXUntil ([&] { return xdotool ({ "getwindowfocus" }) == windowId; }))
        return false;

    xdotool ({ "key", "alt+F4" });
    return true;
}

} // namespace qs::test
