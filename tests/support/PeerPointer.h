#pragma once

#include "tests/support/TestSupport.h"
#include "tests/support/XTestTools.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qs::test
{

/** The main mouse of a window on the display, moved by handing the window's peer the events the
    display would send, at positions in a component's space. Each event is delivered in order, with
    the buttons it names, whatever else happens on the display meanwhile (a drag image taking the
    keyboard focus, the window manager moving the window), so that a gesture through JUCE's own drag
    and drop always runs the same way.

    The display's own pointer must stay out of it: once a drag looks as if it left the program's
    windows (its image covers the pointer), JUCE's drag and drop asks the X server for the buttons
    really held, finds none, and from then on any report of the display's pointer that the window
    handles ends the drag where that pointer rests. So before its first event the pointer rests the
    display's pointer on `restAt` and waits until the window has handled every report of it
    (restPointerAt). `restAt` is in the window's space, away from every gesture and from the
    window's edges: a window manager that moves the window by its frame (twm's title bar) after it
    showed must not move an edge across the resting pointer, which the display reports. Message
    thread of an X test. */
struct PeerPointer
{
    static constexpr juce::Point<int> defaultRestPlace { 40, 40 };

    explicit PeerPointer (juce::Component& windowToDrive, juce::Point<int> restAt = defaultRestPlace)
        : window (windowToDrive), restPlace (restAt)
    {
    }

    void send (juce::Component& over, juce::Point<int> position, juce::ModifierKeys mods)
    {
        if (! rested)
        {
            rested = true;

            if (! restPointerAt (window, restPlace))
                ADD_FAILURE() << "the display's pointer never came to rest in the window";
        }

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
        runs `beforeRelease` with the button still down, and releases there. Returns whether the drag
        and drop that the press began in `from`'s drag container was still on when the button came
        up, as a hand lets go only of a drag it sees (false too when `from` has no such container). */
    bool drag (juce::Component& from, juce::Point<int> start, juce::Component& onto, juce::Point<int> end,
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

        const auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&from);
        const auto dragging = container != nullptr && container->isDragAndDropActive();
        release (onto, end);
        return dragging;
    }

    juce::Component& window;
    juce::Point<int> restPlace;
    bool rested = false;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace qs::test
