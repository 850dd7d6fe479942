#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

/** Stands in for a component while it moves: a snapshot image of it, placed directly behind it in
    its parent (or on the desktop, for a component in its own window), while the component itself is
    hidden. Destroying the proxy shows the component again. The proxy takes no mouse clicks and no
    keyboard focus. Message thread. */
class QsProxyComponent : public Component
{
public:
    explicit QsProxyComponent (Component& componentToStandFor);
    ~QsProxyComponent() override;

    const Image& getSnapshot() const noexcept { return snapshot; }

    void paint (Graphics& g) override;

private:
    SafePointer<Component> component;
    SafePointer<Component> addedToParent;
    Image snapshot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsProxyComponent)
};

} // namespace juce
