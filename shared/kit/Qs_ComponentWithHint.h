#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce
{

/** Adds a hover report to any component class T: after T's own mouseEnter and mouseExit handling,
    `onHintHover` is called with true (the mouse entered) or false (it left). Owners use it to put the
    hovered parameter's id into the hint parameters (-1 on leaving), which the hint bar turns into a
    text. Constructors are T's. Message thread. */
template <typename T>
class Qs_ComponentWithHint : public T
{
public:
    using T::T;

    /** Empty until the owner installs it; must not outlive what it captures. */
    std::function<void (bool)> onHintHover;

    void mouseEnter (const MouseEvent& e) override
    {
        const Component::SafePointer<Component> self (this);
        T::mouseEnter (e);

        if (self != nullptr && onHintHover)
            onHintHover (true);
    }

    void mouseExit (const MouseEvent& e) override
    {
        const Component::SafePointer<Component> self (this);
        T::mouseExit (e);

        if (self != nullptr && onHintHover)
            onHintHover (false);
    }
};

} // namespace juce
