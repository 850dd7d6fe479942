#pragma once

#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qs::test
{

/** The main mouse of a window on the display, moved by handing the window's peer the events the
    display would send, at positions in a component's space. Each event is delivered in order, with
    the buttons it names, whatever else happens on the display meanwhile (a drag image taking the
    keyboard focus, the window manager moving the window), so that a gesture through JUCE's own drag
    and drop always runs the same way. Message thread of an X test. */
struct PeerPointer
{
    void send (juce::Component& over, juce::Point<int> position, juce::ModifierKeys mods)
    {
        // Never before an event the display delivered, which carries the time it happened.
        time = juce::jmax (time + 30, juce::Time::currentTimeMillis());
        juce::ModifierKeys::currentModifiers = mods;
        const auto inWindow = window.getLocalPoint (&over, position).toFloat();
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, mods,
                                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        pumpPendingMessages();
    }

    void move (juce::Component& over, juce::Point<int> p) { send (over, p, {}); }
    void press (juce::Component& over, juce::Point<int> p) { send (over, p, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Component& over, juce::Point<int> p) { send (over, p, {}); }

    /** Presses at `start` of `from`, drags in steps to `end` of `onto` (another component's space),
        runs `beforeRelease` with the button still down, and releases there. */
    void drag (juce::Component& from, juce::Point<int> start, juce::Component& onto, juce::Point<int> end,
               const std::function<void()>& beforeRelease = {})
    {
        move (from, start);
        press (from, start);
        const auto a = window.getLocalPoint (&from, start);
        const auto b = window.getLocalPoint (&onto, end);

        for (int step = 1; step <= 8; ++step)
            send (window, a + (b - a) * step / 8, juce::ModifierKeys::leftButtonModifier);

        if (beforeRelease)
            beforeRelease();

        release (onto, end);
    }

    juce::Component& window;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace qs::test
