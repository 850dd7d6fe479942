/*
 * Paints a fixed picture of a component in its place. The constructor copies bounds, transform and
 * alpha, joins the component's parent or the desktop, takes the picture and then hides the
 * component if it was visible. The destructor undoes this through safe pointers, as the component
 * or the parent may already be gone.
 */
#include "shared/kit/QsProxyComponent.h"

namespace juce
{

QsProxyComponent::QsProxyComponent (Component& c)
    : component (&c)
{
    setWantsKeyboardFocus (false);
    setBounds (c.getBounds());
    setTransform (c.getTransform());
    setAlpha (c.getAlpha());
    setInterceptsMouseClicks (false, false);

    if (auto* parent = c.getParentComponent())
    {
        setVisible (true);
        parent->addChildComponent (this);
        addedToParent = parent;
    }
    else if (auto* peer = c.getPeer())
    {
        addToDesktop (peer->getStyleFlags() | ComponentPeer::windowIgnoresKeyPresses);
    }

    auto scale = Component::getApproximateScaleFactorForComponent (&c);

    if (const auto* display = Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        scale *= static_cast<float> (display->scale);

    snapshot = c.createComponentSnapshot (c.getLocalBounds(), false, scale);

    if (c.isVisible())
    {
        setVisible (true);
        toBehind (&c);
        c.setVisible (false);
    }
}

QsProxyComponent::~QsProxyComponent()
{
    if (isVisible())
    {
        setVisible (false);

        if (auto* parent = addedToParent.getComponent())
            parent->removeChildComponent (this);

        if (auto* c = component.getComponent())
            c->setVisible (true);
    }
}

void QsProxyComponent::paint (Graphics& g)
{
    g.setOpacity (1.0f);
    // Stretches the picture to the present size: one taken at scale 2 of a component 100 wide is
    // 200 wide and is drawn at 0.5. An empty image counts as 1 wide, which avoids dividing by
    // zero.
    const auto sx = static_cast<float> (getWidth()) / static_cast<float> (jmax (1, snapshot.getWidth()));
    const auto sy = static_cast<float> (getHeight()) / static_cast<float> (jmax (1, snapshot.getHeight()));
    g.drawImageTransformed (snapshot, AffineTransform::scale (sx, sy), false);
}

} // namespace juce
