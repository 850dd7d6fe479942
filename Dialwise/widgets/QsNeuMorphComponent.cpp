/*
 * Keeps a soft shadow picture behind a face as a sibling component. The face moves its companion
 * between parents and sets its visibility, while the companion listens to the face's bounds and
 * follows them in followOwner. That method renders at once the first time; later size changes
 * start a burst in which paint stretches the old picture until a delayed call renders the new one.
 * renderShadow records the scale and size it worked for, and followOwner and paint compare against
 * them to decide whether the picture still fits.
 */
#include "Dialwise/widgets/QsNeuMorphComponent.h"

#include "Dialwise/link/Dwis_DelayedCalls.h"

#include <cmath>

namespace juce
{

//==================================================================================================
NeuItself::NeuItself (QsNeuMorphComponent& face) : Component ("NeuItself"), owner (face)
{
    setInterceptsMouseClicks (false, false);
    setShadowColours (Colour (0xFFFFFFFF), Colour (0x33000000));
    owner.addComponentListener (this);
}

NeuItself::~NeuItself()
{
    owner.removeComponentListener (this);
}

void NeuItself::setShadowColours (Colour light, Colour dark)
{
    // Only stores the colours: they reach the screen with the next render.
    lightShadow.colour = light.getARGB();
    darkShadow.colour = dark.getARGB();
}

void NeuItself::setShadowGeometry (int newSpread, int newBlurRadius, int newShadowOffset)
{
    spread = newSpread;
    blurRadius = newBlurRadius;
    shadowOffset = newShadowOffset;
    followOwner();
}

void NeuItself::setStyle (int newStyle)
{
    style = newStyle;
    followOwner();
}

void NeuItself::componentMovedOrResized (Component&, bool, bool)
{
    followOwner();
}

void NeuItself::followOwner()
{
    const auto margin = getMargin();
    const auto faceBounds = owner.getBounds();
    setBounds ((style & aroundFace) != 0 ? faceBounds.expanded (margin) : faceBounds);

    // A face without a size has no outline yet: its first real size renders at once.
    if (faceBounds.isEmpty())
        return;

    // A move alone keeps the picture.
    if (shadowImage.isValid() && renderedSize == getLocalBounds())
        return;

    if (! shadowImage.isValid())
    {
        renderShadow (renderedScale);
        repaint();
        return;
    }

    if (! inBurst)
    {
        // Taken at the first change of a burst only, so the stretching starts from one sharp
        // picture throughout.
        snapshot = shadowImage;
        snapshotScale = renderedScale;
        snapshotWidth = renderedSize.getWidth();
        inBurst = true;
    }

    // Each change raises the generation, so just the last call renders. Changes at 0, 40 and 80 ms
    // leave the calls at 100 and 140 ms without effect, and the one at 180 ms renders. The
    // SafePointer covers a companion deleted meanwhile.
    const auto generation = ++burstGeneration;
    getDelayedCalls().callAfter (burstDelayMs, [self = SafePointer<NeuItself> (this), generation]
    {
        if (self == nullptr || self->burstGeneration != generation)
            return;

        self->inBurst = false;
        self->snapshot = {};
        self->renderShadow (self->renderedScale);
        self->repaint();
    });

    repaint();
}

Dwis_DelayedCalls& NeuItself::getDelayedCalls()
{
    // Calls given from outside win over the own ones, even if those were already made.
    if (delayedCalls != nullptr)
        return *delayedCalls;

    if (ownDelayedCalls == nullptr)
        ownDelayedCalls = Dwis_DelayedCalls::makeMessageThreadCalls();

    return *ownDelayedCalls;
}

void NeuItself::renderShadow (float scale)
{
    const auto width = roundToInt (static_cast<float> (getWidth()) * scale);
    const auto height = roundToInt (static_cast<float> (getHeight()) * scale);

    if (width <= 0 || height <= 0)
        return;

    // Lengths are converted to pixels on each render, so the shadow keeps its size relative to the
    // face at any scale.
    const auto toPixels = [scale] (int units) { return roundToInt (static_cast<float> (units) * scale); };
    const auto offset = toPixels (shadowOffset);
    setShadowParams (lightShadow, Colour (lightShadow.colour), { -offset, -offset }, toPixels (blurRadius), toPixels (spread));
    setShadowParams (darkShadow, Colour (darkShadow.colour), { offset, offset }, toPixels (blurRadius), toPixels (spread));

    auto shape = owner.getShape();
    Image image (Image::ARGB, width, height, true);
    Graphics g (image);

    if ((style & aroundFace) != 0)
    {
        // The face sits `margin` in from each edge; the shadows show only around it.
        const auto margin = static_cast<float> (getMargin());
        // Moves first, then scales: with the default margin of 6 + 0 + 12 = 18 and a scale of 2
        // the face starts at pixel 36.
        shape.applyTransform (AffineTransform::translation (margin, margin).scaled (scale));

        Path outside (shape);
        outside.addRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
        // Even-odd turns the outline plus the full rectangle into everything but the face, so the
        // clip keeps the shadows off its inside.
        outside.setUsingNonZeroWinding (false);
        g.reduceClipRegion (outside);

        drawShadowForShapeWithMode (lightShadow, g, shape, false);
        drawShadowForShapeWithMode (darkShadow, g, shape, false);
    }
    else
    {
        shape.applyTransform (AffineTransform::scale (scale));
        drawShadowForShape (lightShadow, g, shape);
        drawShadowForShape (darkShadow, g, shape);
    }

    shadowImage = image;
    renderedScale = scale;
    renderedSize = getLocalBounds();
    ++numRenders;
}

void NeuItself::paint (Graphics& g)
{
    if (inBurst && snapshot.isValid() && snapshotWidth > 0)
    {
        // A picture made for width 200 at scale 2 is 400 pixels wide; at a new width of 300 the
        // factor is 1.5 / 2 = 0.75, giving 300. The height uses the same factor.
        const auto stretch = static_cast<float> (getWidth()) / static_cast<float> (snapshotWidth);
        g.drawImageTransformed (snapshot, AffineTransform::scale (stretch / snapshotScale));
        return;
    }

    // A picture for another scale (a new editor size, a snapshot at twice the size) is rendered
    // again for this one.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // The first render is left to followOwner; here an existing picture is renewed, and the
    // tolerance keeps tiny scale differences from rendering on every paint.
    if (shadowImage.isValid() && std::abs (scale - renderedScale) > 0.01f)
        renderShadow (scale);

    if (shadowImage.isValid())
        g.drawImageTransformed (shadowImage, AffineTransform::scale (1.0f / renderedScale));
}

//==================================================================================================
QsNeuMorphComponent::QsNeuMorphComponent (const String& componentName)
    : Qs_ComponentWithHint<Component> (componentName), neuItself (std::make_unique<NeuItself> (*this))
{
    applyShadowMode();
}

QsNeuMorphComponent::~QsNeuMorphComponent()
{
    // The companion leaves the parent with the face.
    neuItself.reset();
}

void QsNeuMorphComponent::setShadowMode (int mode)
{
    shadowMode = mode;
    applyShadowMode();
}

void QsNeuMorphComponent::applyShadowMode()
{
    // A hidden face counts as mode 0. Otherwise bit 0 decides: modes 1 and 3 show the shadow, 2
    // does not.
    const auto effective = isVisible() ? shadowMode : 0;
    neuItself->setVisible ((effective & 1) != 0);
}

void QsNeuMorphComponent::visibilityChanged()
{
    applyShadowMode();
}

void QsNeuMorphComponent::parentHierarchyChanged()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
    {
        // The face has already left, but the companion is still in the old parent and would stay
        // there as a shadow without a face.
        if (auto* previous = neuItself->getParentComponent())
            previous->removeChildComponent (neuItself.get());

        return;
    }

    // This callback also runs when a parent further up changes, hence the check. The companion is
    // added without being shown, as applyShadowMode decides that below.
    if (neuItself->getParentComponent() != parent)
        parent->addChildComponent (*neuItself);

    // The order in the parent can only be set once both are siblings, so this follows the adding.
    neuItself->toBehind (this);
    neuItself->followOwner();
    applyShadowMode();
}

} // namespace juce
