// Hooks the X library's function through which JUCE writes a window's size hints, in JUCE's own table
// of X functions: JUCE's X declarations come with its header only when asked for before its first
// inclusion, so this file is compiled on its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/StaticWindowGravity.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qs::platform
{

namespace
{

juce::X11Symbols::XSetWMNormalHints staticWindowGravityJuceSetHints = nullptr;

/** Whether `window` is one of this process's windows that draws its own title bar. */
bool staticWindowGravityDrawsOwnTitleBar (::Window window)
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && reinterpret_cast<::Window> (peer->getNativeHandle()) == window)
            return (peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) == 0;

    return false;
}

void staticWindowGravitySetHints (::Display* display, ::Window window, XSizeHints* hints)
{
    if (hints != nullptr && (hints->flags & PWinGravity) == 0 && staticWindowGravityDrawsOwnTitleBar (window))
    {
        hints->flags |= PWinGravity;
        hints->win_gravity = StaticGravity;
    }

    staticWindowGravityJuceSetHints (display, window, hints);
}

} // namespace

void useStaticWindowGravity()
{
    // JUCE's X window system loads the X functions into its table: the hook goes in after it.
    auto* system = juce::XWindowSystem::getInstance();

    if (system == nullptr || ! system->isX11Available())
        return;

    auto& symbols = *juce::X11Symbols::getInstance();

    if (symbols.xSetWMNormalHints == &staticWindowGravitySetHints)
        return;

    staticWindowGravityJuceSetHints = symbols.xSetWMNormalHints;
    symbols.xSetWMNormalHints = &staticWindowGravitySetHints;
}

} // namespace qs::platform
