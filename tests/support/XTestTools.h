#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace qs::test
{

/** Runs xdotool on the test display: the pointer moves and buttons it sends reach the windows as a
    user's would, through the X server. Returns its output, trimmed. Message thread of an X test. */
juce::String xdotool (const juce::StringArray& arguments);

/** Moves the pointer over `hoverFirst`, presses at `from`, moves to `to` in four steps and releases. */
void dragPointerOnScreen (juce::Point<int> hoverFirst, juce::Point<int> from, juce::Point<int> to);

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

} // namespace qs::test
