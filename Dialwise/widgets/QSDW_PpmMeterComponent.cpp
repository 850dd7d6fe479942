/*
 * Draws a needle meter with a black face, numbered marks and a bevelled frame. The costly parts
 * are drawn once into face and overlay images by renderFaces, or taken from a cache, and paint
 * then stacks face, needle and overlay. The drawing methods lay everything out on an area of 2w by
 * 2h, twice the component's size, while resized works in component pixels. The pivot has to agree
 * between the two, or the needle would miss the marks.
 */
#include "Dialwise/widgets/QSDW_PpmMeterComponent.h"

#include "Dialwise/meters/VuNeedleLaws.h"
#include "Dialwise/widgets/NeedleMeterPalette.h"
#include "shared/kit/SoftShadows.h"
#include "shared/kit/TextOutlines.h"

#include <iterator>

namespace
{

constexpr juce::int64 ppmMeterLitKey = 0x2345678901234567;
constexpr juce::int64 ppmMeterUnlitKey = 0x2345670001234567;
constexpr juce::int64 ppmMeterOverlayKey = 0x4567890123456789;

/** A mark: its value, the outer end of its bar (a fraction of h), the bar's length (units of m)
    and its number. */
struct PpmMark
{
    // The outer end is the upper one before turning, and the length runs down from it towards the
    // pivot. A null text gives a bar without a number.
    float value, outerEnd, length;
    const char* text;
};

// The outer ends differ from mark to mark, so the bars do not lie on one circle. The first value
// is the start of the scale, and the last lies just inside its end at 6.
constexpr PpmMark ppmMarks[] {
    { -22.5f, 0.59f, 20.0f, nullptr }, { -20.0f, 0.55f, 27.0f, "1" }, { -16.5f, 0.545f, 28.0f, "2" },
    { -12.6f, 0.55f, 28.0f, "3" },     { -8.0f, 0.56f, 26.0f, "4" },   { -3.3f, 0.555f, 27.0f, "5" },
    { 0.3f, 0.565f, 27.0f, "6" },      { 3.9f, 0.57f, 26.0f, "7" },    { 5.85f, 0.625f, 20.0f, nullptr },
};

// The corners must follow each other round the outline, since a crossed order would fill two
// triangles instead of a quad.
juce::Path ppmQuad (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, juce::Point<float> d)
{
    juce::Path quad;
    quad.startNewSubPath (a);
    quad.lineTo (b);
    quad.lineTo (c);
    quad.lineTo (d);
    quad.closeSubPath();
    return quad;
}

// The stop is a fraction of the way from a to b, so 0.38 puts the middle colour 38 percent along.
juce::ColourGradient ppmGradient (juce::uint32 from, juce::Point<float> a, juce::uint32 to, juce::Point<float> b, double stop, juce::uint32 middle)
{
    juce::ColourGradient gradient (juce::Colour (from), a, juce::Colour (to), b, false);
    gradient.addColour (stop, juce::Colour (middle));
    return gradient;
}

} // namespace

AnalogMeterScale QSDW_PpmMeterComponent::makeScale() noexcept
{
    // The angles are in radians: the scale starts 45 degrees left of upright and sweeps about 91.6
    // degrees, which ends it about 46.6 degrees to the right.
    return AnalogMeterScale::make (-22.5f, 6.0f, -0.7853982f, -0.7853982f + 1.5992279f);
}

QSDW_PpmMeterComponent::QSDW_PpmMeterComponent()
    : QSDW_AnalogMeterInterface (makeScale(), vuNeedleAnglePpm,
                                 juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, 14.0f)),
      needleColour (NeedleMeterPalette::ppmNeedleUnlit)
{
}

QSDW_PpmMeterComponent::~QSDW_PpmMeterComponent() = default;

void QSDW_PpmMeterComponent::setLit (bool shouldBeLit)
{
    // The needle is painted live and is not part of the face images, so its colour has to change
    // along with them. It is set before the base class call, so that a repaint from there already
    // uses it.
    needleColour = shouldBeLit ? NeedleMeterPalette::ppmNeedleLit : NeedleMeterPalette::ppmNeedleUnlit;
    QSDW_AnalogMeterInterface::setLit (shouldBeLit);
}

void QSDW_PpmMeterComponent::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // A scale of 1 makes m equal to 2 in the drawing methods, so 34 units are 68 on the doubled
    // area and 34 pixels on the component.
    drawScale = 1.0f;
    // The pivot lies below the bottom edge: at a height of 200 it is at 208.8. drawLitFace turns
    // its marks about (w, 2.088 h), the same point on the doubled area, so change both together.
    pivot = { 0.5f * w, 1.044f * h };
    needlePath = makeNeedlePath (2.2f, 0.32f * h);

    // The needle passes under the frame only below the window, whose bottom edge is 34 pixels up.
    overlayArea = juce::Rectangle<int> (0, juce::roundToInt (h) - 35, getWidth(), 35).getIntersection (getLocalBounds());
}

void QSDW_PpmMeterComponent::paint (juce::Graphics& g)
{
    paintFace (g);
    g.setColour (needleColour);
    fillNeedle (g, needlePath, needleAngle);
    // Painted after the needle, so that the frame covers the part of it that reaches below the
    // window.
    paintOverlay (g);
}

void QSDW_PpmMeterComponent::renderFaces()
{
    const FaceKeys keys { ppmMeterLitKey, ppmMeterUnlitKey, ppmMeterOverlayKey };

    // The cache is asked only when faces can be rendered at all, and a hit saves the whole
    // drawing.
    if (! canRenderFaces() || takeCachedFaces (keys))
        return;

    const auto lit = drawFaceImage ([this] (juce::Graphics& g) { drawLitFace (g); });
    const auto overlay = drawFaceImage ([this] (juce::Graphics& g) { drawFrame (g); });
    // The unlit face is derived from the finished lit one, so the marks sit in the same places in
    // both. The frame is an image of its own because it has to lie over the needle.
    storeFaces (keys, lit, makeUnlitFrom (lit), overlay);
}

void QSDW_PpmMeterComponent::drawLitFace (juce::Graphics& g) const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto m = 2.0f * drawScale;
    const auto fh = 25.0f * m;
    const auto font = meterFont.withHeight (fh);
    const auto units = [] (float x) { return juce::roundToInt (x); };

    // 2, 3. The black face, a shade lighter towards the bottom middle.
    g.fillAll (NeedleMeterPalette::ppmFace);
    // A radial gradient about the bottom middle with radius w. It is fully transparent at the
    // centre and black at about 8 percent further out, so it darkens the surroundings and leaves
    // the centre as it is.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x00cbd29c), w, 2.0f * h, juce::Colour (0x14000000), 0.0f, 2.0f * h, true));
    g.fillAll();

    // 4. Each mark is a bar with its number above it, turned as one to the mark's value.
    juce::Path marks;

    for (int j = 0; j < static_cast<int> (std::size (ppmMarks)); ++j)
    {
        const auto& mark = ppmMarks[j];
        // At h = 200 and m = 2, the mark "4" has its outer end at 112 and its inner end at 112 +
        // 26 * 2 = 164.
        const auto ya = mark.outerEnd * h;
        const auto yb = ya + mark.length * m;

        auto path = ppmQuad ({ w - 2.0f * m, yb }, { w + 2.0f * m, yb }, { w + 2.0f * m, ya }, { w - 2.0f * m, ya });

        // The text box is centred on the bar and starts 25 m above its outer end. It is added to
        // the same path, so that number and bar turn together.
        if (mark.text != nullptr)
            juce::addFittedTextToPath (path, font, mark.text, w - 1.375f * fh, ya - 25.0f * m, 2.75f * fh, 1.1f * fh,
                                       juce::Justification::centred, 1, 0.0f, false);

        // Each mark is built upright in the middle and then turned about the needle's pivot. The
        // first one takes the start angle directly.
        const auto angle = j == 0 ? scale.angleMin : scale.linearAngle (mark.value);
        marks.addPath (path, juce::AffineTransform::rotation (angle, w, 2.088f * h));
    }

    g.setColour (NeedleMeterPalette::ppmMarks);
    g.fillPath (marks);

    // 5. The window sinks deep into the frame.
    juce::Path window;
    // The window is inset by 34 m on each side. drawFrame cuts its opening with the same numbers,
    // so the two must change together.
    window.addRectangle (34.0f * m, 34.0f * m, 2.0f * w - 68.0f * m, 2.0f * h - 68.0f * m);

    juce::QsShadowStyle shadow;
    // At a very small scale the rounding could give 0, so the size is kept at 1 or more.
    juce::setShadowParams (shadow, juce::Colour (0xe6000000), { units (2.0f * m), units (10.0f * m) }, juce::jmax (1, units (30.0f * m)),
                           units (2.0f * m));
    juce::drawShadowForShape (shadow, g, window);
    juce::setShadowParams (shadow, juce::Colour (0xf9000000), {}, juce::jmax (1, units (10.0f * m)), units (2.0f * m));
    juce::drawShadowForShape (shadow, g, window);
}

void QSDW_PpmMeterComponent::drawFrame (juce::Graphics& g) const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto m = 2.0f * drawScale;
    const auto units = [] (float x) { return juce::roundToInt (x); };
    // Turns about the centre of the doubled area, so a point (x, y) lands on (2w - x, 2h - y).
    const auto halfTurn = juce::AffineTransform::rotation (juce::MathConstants<float>::pi, w, h);
    using P = juce::Point<float>;

    // 6. The frame between the outer edge's inset and the window.
    {
        juce::Path ring;
        ring.addRectangle (5.0f * m, 5.0f * m, 2.0f * w - 10.0f * m, 2.0f * h - 10.0f * m);
        ring.addRectangle (34.0f * m, 34.0f * m, 2.0f * w - 68.0f * m, 2.0f * h - 68.0f * m);
        // With the even-odd rule the inner rectangle becomes a hole. The winding rule would fill
        // the window as well and hide the face.
        ring.setUsingNonZeroWinding (false);

        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (ring);
        g.fillAll (NeedleMeterPalette::ppmFrame);
    }

    // 7 to 11. Four bevels round the window: the top and left ones, then the same turned half round
    // for the bottom and right ones.
    auto topBevel = ppmQuad ({ 23.0f * m, 23.0f * m }, { 2.0f * w - 23.0f * m, 23.0f * m }, { 2.0f * w - 34.0f * m, 34.0f * m }, { 34.0f * m, 34.0f * m });
    // The top and left bevels share the slanted edge from (23 m, 23 m) to (34 m, 34 m), so they
    // meet in a mitred corner without overlapping.
    auto leftBevel = ppmQuad ({ 23.0f * m, 23.0f * m }, { 34.0f * m, 34.0f * m }, { 34.0f * m, 2.0f * h - 34.0f * m }, { 23.0f * m, 2.0f * h - 23.0f * m });
    const P corner { 23.0f * m, 23.0f * m };
    const P along { 2.0f * w - 46.0f * m, 23.0f * m };
    const P down { 23.0f * m, 2.0f * h - 46.0f * m };

    // The top bevel is shaded with black and the other three with white, all at low alpha, so the
    // frame colour shows through.
    g.setGradientFill (ppmGradient (0x57000000, corner, 0x5c000000, along, 0.38, 0x2a000000));
    g.fillPath (topBevel);
    g.setGradientFill (ppmGradient (0x13ffffff, corner, 0x18ffffff, down, 0.42, 0x0effffff));
    g.fillPath (leftBevel);

    // The paths are turned in place, so the top and left bevels must be filled before this.
    // Afterwards topBevel is the bottom one and leftBevel the right one.
    topBevel.applyTransform (halfTurn);
    leftBevel.applyTransform (halfTurn);
    // The gradient points are not turned with the path, so the bottom bevel still shades from left
    // to right, and the right one from top to bottom.
    g.setGradientFill (ppmGradient (0x1bffffff, corner, 0x17ffffff, along, 0.51, 0x14ffffff));
    g.fillPath (topBevel);
    g.setGradientFill (ppmGradient (0x0affffff, corner, 0x04ffffff, down, 0.5, 0x0effffff));
    g.fillPath (leftBevel);

    // 12, 13. The light outer ring, shaded next to the frame.
    juce::Path inner;
    // The same rectangle as the outer edge of the frame, so the ring begins exactly where the
    // frame ends.
    inner.addRectangle (5.0f * m, 5.0f * m, 2.0f * w - 10.0f * m, 2.0f * h - 10.0f * m);
    juce::Path outerRing;
    outerRing.addRectangle (0.0f, 0.0f, 2.0f * w, 2.0f * h);
    outerRing.addPath (inner);
    outerRing.setUsingNonZeroWinding (false);
    g.setColour (NeedleMeterPalette::ppmOuterRing);
    g.fillPath (outerRing);

    {
        const juce::Graphics::ScopedSaveState state (g);
        // The clip keeps the shadow of the inner rectangle on the ring and off the frame. The
        // saved state lifts it again at the end of the block.
        g.reduceClipRegion (outerRing);
        juce::QsShadowStyle shadow;
        juce::setShadowParams (shadow, juce::Colours::black, {}, juce::jmax (1, units (3.0f * m)), 0);
        juce::drawShadowForShapeWithMode (shadow, g, inner, true);
    }

    // 14. The bottom strip of the outer ring: darker towards its middle, with a light line along it.
    auto strip = ppmQuad ({ 0.0f, 0.0f }, { 2.0f * w, 0.0f }, { 2.0f * w - 5.0f * m, 5.0f * m }, { 5.0f * m, 5.0f * m });
    // Built along the top edge, with its ends cut at a slant, and then turned to the bottom, where
    // it covers the last 5 m of the height.
    strip.applyTransform (halfTurn);

    // The ends have an alpha of about 35 percent and the stretch between the stops about 92. With
    // a doubled width of 600, the dark part runs from 72 to 528.
    juce::ColourGradient dark (juce::Colour (0x59000000), P { 0.0f, 0.0f }, juce::Colour (0x59000000), P { 2.0f * w, 0.0f }, false);
    dark.addColour (0.12, juce::Colour (0xeb000000));
    dark.addColour (0.88, juce::Colour (0xeb000000));
    g.setGradientFill (dark);
    g.fillPath (strip);

    // Runs across the strip and not along it. With m = 2 the strip is 10 high, and the white of
    // both long edges fades to nothing between 4.25 and 5.75.
    juce::ColourGradient sheen (juce::Colour (0x2bffffff), P { 0.0f, 2.0f * h - 5.0f * m }, juce::Colour (0x26ffffff), P { 0.0f, 2.0f * h }, false);
    sheen.addColour (0.425, juce::Colour (0x00ffffff));
    sheen.addColour (0.575, juce::Colour (0x00ffffff));
    g.setGradientFill (sheen);
    g.fillPath (strip);
}
