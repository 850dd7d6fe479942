#pragma once

namespace qs::platform
{

/** From now on, the size hints JUCE gives the window manager for each top-level window of this
    process that draws its own title bar say that the positions JUCE asks for are the window's own,
    not those of a frame around it (X's static gravity).

    JUCE asks for the position of such a window as if nothing framed it. A window manager that frames
    it anyway with a title bar of its own (twm) takes X's default north-west gravity, places its frame
    where JUCE asked, and so puts the window lower by its title bar: a window moves down with every
    size JUCE sets, and a program that reopens its window where it stored its place finds it lower
    each time. JUCE writes the hints afresh from several places (each size and position it sets, and
    the first paint), so the gravity is added where JUCE hands them to the X library. Windows with a
    native title bar keep JUCE's hints: JUCE allows itself for a frame it knows of.

    Before the windows it is for are made: the standalone programs call it at start, the colour
    picker before it makes its window; a second call changes nothing. Does nothing without an X
    display. Message thread. */
void useStaticWindowGravity();

} // namespace qs::platform
