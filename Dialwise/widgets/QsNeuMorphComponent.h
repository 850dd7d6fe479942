#pragma once

#include "shared/kit/Qs_ComponentWithHint.h"
#include "shared/kit/SoftShadows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class Dwis_DelayedCalls;

namespace juce
{

class QsNeuMorphComponent;

/** The soft shadow of a neumorphic face: a companion that sits directly behind the face in the
    face's parent, renders a light shadow up-left and a dark shadow down-right of the face's outline
    into an image and paints that image. It takes no mouse clicks.

    The shadows are rendered when the face's size changes, at most once per burst: the first render
    happens at once; while the face keeps changing size, the previous picture is shown stretched and
    the real render follows `burstDelayMs` after the last change (through delayed calls, which tests
    step). The picture is rendered at the scale the context paints with, and again when that scale
    changes. Message thread. */
class NeuItself final : public Component,
                        private ComponentListener
{
public:
    /** style: where the shadows lie. */
    enum Style
    {
        aroundFace = 1, ///< bounds are the face's, grown by the shadows' reach on every side
        onFace = 2      ///< bounds are the face's
    };

    static constexpr int burstDelayMs = 100;

    explicit NeuItself (QsNeuMorphComponent& owner);
    ~NeuItself() override;

    /** The colours of the two shadows (ARGB). */
    void setShadowColours (Colour light, Colour dark);

    /** The shadows' spread, blur radius and offset in pixels; the bounds follow. */
    void setShadowGeometry (int spread, int blurRadius, int shadowOffset);

    void setStyle (int newStyle);
    int getStyle() const noexcept { return style; }

    /** How far the shadows reach around the face: offset + spread + blur radius. */
    int getMargin() const noexcept { return shadowOffset + spread + blurRadius; }

    const QsShadowStyle& getLightShadow() const noexcept { return lightShadow; }
    const QsShadowStyle& getDarkShadow() const noexcept { return darkShadow; }

    /** The delayed calls that end a burst (tests give their own; null: own calls on the message
        loop, made when first needed). They must outlive this object or be replaced first. */
    void setDelayedCalls (Dwis_DelayedCalls* calls) noexcept { delayedCalls = calls; }

    /** True between a change of the face's size and the render that follows it. */
    bool isInBurst() const noexcept { return inBurst; }

    /** The rendered picture (at `getRenderedScale` times this component's size); null before the
        first render. */
    const Image& getShadowImage() const noexcept { return shadowImage; }
    float getRenderedScale() const noexcept { return renderedScale; }

    /** How many times the shadows were rendered. */
    int getNumRenders() const noexcept { return numRenders; }

    /** Takes the face's bounds; renders or starts a burst when the face's size changed. */
    void followOwner();

    void paint (Graphics& g) override;

private:
    void componentMovedOrResized (Component& component, bool wasMoved, bool wasResized) override;
    void renderShadow (float scale);
    Dwis_DelayedCalls& getDelayedCalls();

    QsNeuMorphComponent& owner;

    QsShadowStyle lightShadow, darkShadow;
    int spread = 0;
    int blurRadius = 12;
    int shadowOffset = 6;
    int style = aroundFace;

    Image shadowImage;
    float renderedScale = 1.0f;
    Rectangle<int> renderedSize;

    // The picture shown stretched during a burst, and the width it was rendered for.
    Image snapshot;
    float snapshotScale = 1.0f;
    int snapshotWidth = 0;

    bool inBurst = false;
    std::uint64_t burstGeneration = 0;
    int numRenders = 0;

    std::unique_ptr<Dwis_DelayedCalls> ownDelayedCalls;
    Dwis_DelayedCalls* delayedCalls = nullptr;
};

/** A face with a soft neumorphic shadow (NeuItself) behind it. The shadow lives in the face's parent,
    directly behind the face, and follows the face's bounds and visibility: bit 0 of the shadow mode
    shows it while the face is visible; a hidden face hides it whatever the mode. (Bit 1 is kept for
    an inner companion that no face here uses.) Subclasses give the outline. Message thread. */
class QsNeuMorphComponent : public Qs_ComponentWithHint<Component>
{
public:
    explicit QsNeuMorphComponent (const String& componentName);
    ~QsNeuMorphComponent() override;

    /** Stores the mode and applies it (0 while the face is hidden). */
    void setShadowMode (int mode);
    int getShadowMode() const noexcept { return shadowMode; }

    /** The face's outline in its own coordinates. */
    virtual Path getShape() const = 0;

    NeuItself& getNeuItself() noexcept { return *neuItself; }

    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    void applyShadowMode();

    int shadowMode = 1;
    std::unique_ptr<NeuItself> neuItself;
};

} // namespace juce
