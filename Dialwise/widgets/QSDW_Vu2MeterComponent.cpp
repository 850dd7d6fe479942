/*
 * Draws a VU meter from three pre-rendered images, a lit face, an unlit face and a glass overlay,
 * with a live needle between face and glass. renderFaces takes the images from the cache or builds
 * them with drawFace and drawGlass, and paint layers face, needle and overlay. resized sets the
 * drawScale that both drawing methods read, so it has to run before the images are made. Both
 * methods work in a space twice the component's size: w and h are the component's width and
 * height, and the point (w, h) is therefore the centre of a 2w by 2h face.
 */
#include "Dialwise/widgets/QSDW_Vu2MeterComponent.h"

#include "Dialwise/meters/VuNeedleLaws.h"
#include "Dialwise/widgets/NeedleMeterPalette.h"
#include "shared/kit/SoftShadows.h"

#include <iterator>

namespace
{

// renderFaces hands these three keys both to takeCachedFaces and to storeFaces, so each image
// needs a value of its own.
constexpr juce::int64 vu2MeterLitKey = 0x1234567890123456;
constexpr juce::int64 vu2MeterUnlitKey = 0x1234560090123456;
constexpr juce::int64 vu2MeterOverlayKey = 0x4567890023456789;

/** The colour with red, green and blue multiplied by the factors (alpha kept). */
juce::Colour vu2Scaled (juce::Colour c, float red, float green, float blue)
{
    // The cast to a byte does not clamp, so a factor must not push a channel past 255; the factors
    // used here are all below 1. A channel of 200 at 0.56 becomes 112.
    const auto channel = [] (juce::uint8 v, float f) { return static_cast<juce::uint8> (juce::roundToInt (static_cast<float> (v) / 255.0f * f * 255.0f)); };
    return juce::Colour (channel (c.getRed(), red), channel (c.getGreen(), green), channel (c.getBlue(), blue), c.getAlpha());
}

juce::Colour vu2Scaled (juce::Colour c, float factor)
{
    return vu2Scaled (c, factor, factor, factor);
}

constexpr float vu2MarkValues[] { -20.0f, -10.0f, -7.0f, -6.0f, -5.0f, -4.0f, -3.0f, -2.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f };
// An index into vu2MarkValues, not a level: entry 10 is +1 dB, so the 0 dB mark keeps the dark
// ink. Inserting a mark before it means moving this index too.
constexpr int vu2FirstRedMark = 10;

constexpr float vu2MarkerValues[] { -15.0f, -11.0f, -8.0f, -6.0f, -4.5f, -3.1f, -1.9f, -0.9f, 0.0f,
                                    0.5f, 1.0f, 1.5f, 2.0f, 2.4f, 2.75f, 3.1f };
// Entry 9 is +0.5 dB, so the dot at 0 dB is the last dark one.
constexpr int vu2FirstRedMarker = 9;

/** A label's box in units of l: x, y, width, height. */
struct Vu2Label
{
    const char* text;
    float x, y, width, height;
};

constexpr Vu2Label vu2Labels[] {
    { "20", 35.2f, 74.1f, 38.0f, 22.0f },  { "10", 68.1f, 58.2f, 38.0f, 22.0f }, { "7", 104.4f, 49.29f, 26.0f, 22.0f },
    { "5", 129.4f, 43.29f, 26.0f, 22.0f }, { "3", 163.2f, 37.12f, 26.0f, 22.0f }, { "2", 186.3f, 35.0f, 26.0f, 22.0f },
    { "1", 212.0f, 36.0f, 26.0f, 22.0f },  { "0", 245.9f, 39.7f, 26.0f, 22.0f },  { "1", 275.2f, 46.88f, 26.0f, 22.0f },
    { "2", 312.3f, 60.88f, 26.0f, 22.0f }, { "3", 353.0f, 81.5f, 26.0f, 22.0f },
};
// The texts carry no sign, so position decides the colour: entry 6 is the "1" for -1 dB, entry 8
// the "1" for +1 dB and the first red label.
constexpr int vu2FirstRedLabel = 8;

/** A ring: the whole face less a rounded rectangle inset by `inset`. */
juce::Path vu2Ring (float w2, float h2, float inset, float corner)
{
    juce::Path ring;
    ring.addRectangle (0.0f, 0.0f, w2, h2);
    ring.addRoundedRectangle (inset, inset, w2 - 2.0f * inset, h2 - 2.0f * inset, corner);
    // With the even-odd rule the inner rounded rectangle, covered by both shapes, counts as
    // outside and stays unfilled. Under the non-zero rule it could be filled as well, hiding the
    // face.
    ring.setUsingNonZeroWinding (false);
    return ring;
}

} // namespace

/** The colours of one of the two faces. */
struct QSDW_Vu2MeterComponent::FaceColours
{
    juce::Colour centre, middle, edge, ink, redCentre, redEdge;

    static FaceColours lit()
    {
        using namespace NeedleMeterPalette;
        // Centre and middle are the same colour here, so the lit backlight stays flat up to the
        // gradient's middle stop and fades from there.
        return { amberCentre, amberCentre, amberEdge, amberInk, amberRedCentre, amberRedEdge };
    }

    static FaceColours unlit()
    {
        using namespace NeedleMeterPalette;
        // Green is cut harder than red and blue at the centre (0.5 * 0.715 = 0.3575), which shifts
        // the hue as well as dimming it. The ink is left as on the lit face.
        return { vu2Scaled (amberCentre, 0.5f, 0.5f * 0.715f, 0.5f), vu2Scaled (amberCentre, 0.56f), vu2Scaled (amberEdge, 0.62f),
                 amberInk, vu2Scaled (amberRedCentre, 0.75f), vu2Scaled (amberRedEdge, 0.75f) };
    }
};

AnalogMeterScale QSDW_Vu2MeterComponent::makeScale() noexcept
{
    // The angles lie around a full turn, 6.2832 rad, which is straight up: the low end is about
    // 0.784 rad to its left and the high end about 0.822 rad to its right.
    return AnalogMeterScale::make (-22.0f, 3.2f, 5.4994001f, 7.1050148f);
}

QSDW_Vu2MeterComponent::QSDW_Vu2MeterComponent()
    : QSDW_AnalogMeterInterface (makeScale(), vuNeedleAngleB,
                                 juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, 14.0f).withExtraKerningFactor (0.0f)),
      needleColour (NeedleMeterPalette::vu2NeedleUnlit)
{
}

QSDW_Vu2MeterComponent::~QSDW_Vu2MeterComponent() = default;

void QSDW_Vu2MeterComponent::setLit (bool shouldBeLit)
{
    // The colour is stored before the base class is told, so whatever the base does in response
    // already finds the new needle colour.
    needleColour = shouldBeLit ? NeedleMeterPalette::vu2NeedleLit : NeedleMeterPalette::vu2NeedleUnlit;
    QSDW_AnalogMeterInterface::setLit (shouldBeLit);
}

void QSDW_Vu2MeterComponent::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    drawScale = lengthScale;
    // The pivot lies 5% of the height below the bottom edge. drawFace turns its marks about twice
    // this point, so a change here must be made there too.
    pivot = { 0.5f * w, 1.05f * h };
    needlePath = makeNeedlePath (1.925f * drawScale, 0.2f * h + 5.0f * drawScale);
    overlayArea = getLocalBounds(); // the glass lies over the whole needle
}

void QSDW_Vu2MeterComponent::paint (juce::Graphics& g)
{
    paintFace (g);
    g.setColour (needleColour);
    fillNeedle (g, needlePath, needleAngle);
    paintOverlay (g);
}

void QSDW_Vu2MeterComponent::renderFaces()
{
    const FaceKeys keys { vu2MeterLitKey, vu2MeterUnlitKey, vu2MeterOverlayKey };

    // Both checks come before any drawing: without them the three images would be rendered again
    // on each call.
    if (! canRenderFaces() || takeCachedFaces (keys))
        return;

    const auto lit = drawFaceImage ([this] (juce::Graphics& g) { drawFace (g, FaceColours::lit()); });
    const auto unlit = drawFaceImage ([this] (juce::Graphics& g)
    {
        drawFace (g, FaceColours::unlit());
        // A black veil of 0x22 / 255, about 13%, over the finished picture dims the frame and
        // legend too, which the unlit colours alone do not reach.
        g.fillAll (juce::Colour (0x22000000));
    });
    const auto overlay = drawFaceImage ([this] (juce::Graphics& g) { drawGlass (g); });
    storeFaces (keys, lit, unlit, overlay);
}

void QSDW_Vu2MeterComponent::drawFace (juce::Graphics& g, const FaceColours& colours) const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto s = drawScale;
    const auto l = 2.0f * s;
    const auto units = [] (float x) { return juce::roundToInt (x); };
    // The centre (w, 2.1h) is resized's pivot (0.5w, 1.05h) doubled, which keeps marks and needle
    // on the same circle.
    const auto turn = [w, h] (float angle) { return juce::AffineTransform::rotation (angle, w, 2.1f * h); };

    // A radial gradient about the face's centre with radius w + 25l, shared by all the red parts,
    // so a red part's shade depends on where it lies.
    const juce::ColourGradient redInk (colours.redCentre, w, h, colours.redEdge, -25.0f * l, h, true);
    // Replaces the context's current fill, which then holds for everything drawn until the next
    // call, so it must come before the shape it is meant for.
    const auto useInk = [&] (bool red)
    {
        if (red)
            g.setGradientFill (redInk);
        else
            g.setColour (colours.ink);
    };

    // 2. The backlight, brightest low in the middle.
    juce::ColourGradient light (colours.centre, w, 1.9f * h, colours.edge, -36.0f * l, 0.0f, true);
    light.addColour (0.44, colours.middle);
    g.setGradientFill (light);
    g.fillAll();

    // 3. The labels, centred at the bottom of their boxes.
    g.setFont (meterFont.withHeight (0.9f * static_cast<float> (units (22.0f * l))));

    for (int i = 0; i < static_cast<int> (std::size (vu2Labels)); ++i)
    {
        const auto& label = vu2Labels[i];
        useInk (i >= vu2FirstRedLabel);
        // drawFittedText takes whole pixels, hence the rounding. At l = 1.8391 a box 22 units high
        // becomes 40 pixels, and the font set above is 0.9 of that, 36.
        g.drawFittedText (label.text, units (label.x * l), units (label.y * l), units (label.width * l), units (label.height * l),
                          juce::Justification::centredBottom, 1);
    }

    // 4. The signs of the ends of the scale.
    useInk (false);
    g.fillRoundedRectangle (58.0f * l, 34.0f * l, 20.0f * l, 3.5f * l, l);
    useInk (true);
    // The plus is two bars crossing near (346l, 36l), so moving one means moving the other.
    g.fillRoundedRectangle (338.5f * l, 34.7f * l, 15.2f * l, 3.0f * l, l);
    g.fillRoundedRectangle (344.8f * l, 28.7f * l, 3.0f * l, 15.2f * l, l);

    // 5. The marks; the middle of the scale pulls both their ends towards the pivot.
    for (int i = 0; i < static_cast<int> (std::size (vu2MarkValues)); ++i)
    {
        const auto value = vu2MarkValues[i];
        // The needle follows this same law, so a mark sits where the needle points at that value.
        const auto angle = vuNeedleAngleB (value);
        const auto n = scale.positionOf (angle);
        // x is 1 where n is 0 and falls to 0 where n is 1 or -1, which bends the row of marks into
        // a flatter arc than a circle about the pivot.
        const auto x = 1.0f - n * n;
        // Since 10s equals 5l, the top is 0.26h + 3l for the other marks and 0.308h + 3l for -6
        // dB, which makes that mark shorter. The exact float comparison works because the value
        // comes straight from the table.
        const auto top = value == -6.0f ? 2.0f * (0.154f * h + 5.0f * s) - 2.0f * l : 2.0f * (0.13f * h + 5.0f * s) - 2.0f * l;
        const auto yIn = 0.4305f * h + 25.0f * l * x;
        const auto yOut = top + 23.0f * l * x;

        juce::Path mark;
        // The mark is built upright on the centre line, 3l wide, and turned into place only when
        // filled.
        mark.startNewSubPath (w - 1.5f * l, yIn);
        mark.lineTo (w + 1.5f * l, yIn);
        mark.lineTo (w + 1.5f * l, yOut);
        mark.lineTo (w - 1.5f * l, yOut);
        mark.closeSubPath();
        useInk (i >= vu2FirstRedMark);
        // The corner radius is half the mark's width, so its ends come out round.
        g.fillPath (mark.createPathWithRoundedCorners (1.5f * l), turn (angle));
    }

    // 6. The markers: dots, and a wedge at the end.
    for (int i = 0; i < static_cast<int> (std::size (vu2MarkerValues)); ++i)
    {
        const auto angle = vuNeedleAngleB (vu2MarkerValues[i]);
        const auto n = scale.positionOf (angle);
        // The dots use the same bend as the marks but start lower, at 0.4662h against 0.4305h, and
        // so run along the pivot side of them.
        const auto yd = 0.4662f * h + 23.4f * l * (1.0f - n * n);

        juce::Path marker;

        if (i + 1 < static_cast<int> (std::size (vu2MarkerValues)))
        {
            marker.addEllipse (w - 3.5f * l, yd, 7.0f * l, 7.0f * l);
        }
        else
        {
            // The last marker is a slanted four-sided shape. Its corners average to yd + 3.5l, the
            // height of a dot's centre, so it continues the row.
            marker.startNewSubPath (w - 5.25f * l, yd);
            marker.lineTo (w + 3.5f * l, yd - 3.5f * l);
            marker.lineTo (w + 3.5f * l, yd + 7.0f * l);
            marker.lineTo (w - 5.25f * l, yd + 10.5f * l);
            marker.closeSubPath();
        }

        useInk (i >= vu2FirstRedMarker);
        g.fillPath (marker, turn (angle));
    }

    // 7. The legend.
    useInk (false);
    g.setFont (juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::bold, 40.59f * l).withExtraKerningFactor (0.04f));
    g.drawFittedText ("VU", units (163.0f * l), units (133.0f * l), units (80.0f * l), units (45.1f * l), juce::Justification::centredBottom, 1);

    // 8, 9. A red glow towards the sides, and the corners darkened.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x00ff0000), w, 1.9f * h, juce::Colour (0x24ff0000), 60.0f * l, 1.9f * h, true));
    g.fillAll();

    juce::ColourGradient vignette (juce::Colour (0x00031d14), w, h - 76.65f * l, juce::Colours::black, -140.16f * l, h - 76.65f * l, true);
    // The face stays clear up to 53% of the radius and darkens to black from there, so mainly the
    // corners are affected.
    vignette.addColour (0.53, juce::Colour (0x00031d14));
    g.setGradientFill (vignette);
    g.fillAll();

    // 10. The frame casts its shadow onto the face.
    const auto ringF = vu2Ring (2.0f * w, 2.0f * h, 5.75f * l, 1.75f * l);
    // The shadow has to be drawn before the frame is filled below, or it would lie on top of the
    // frame. Its sizes are whole pixels: at l = 1.8391 it moves up 4 and blurs by 15.
    juce::QsShadowStyle shadow;
    juce::setShadowParams (shadow, juce::Colour (0xa6000000), { 0, -units (2.0f * l) }, units (8.0f * l), 0);
    juce::drawShadowForShapeWithMode (shadow, g, ringF, true);

    // 11. A faint red light from below.
    juce::ColourGradient glow (juce::Colour (0x00ff0000), w, h + 120.0f * l, juce::Colour (0x00ff0000), -65.0f * l, h + 120.0f * l, true);
    // Both ends of the gradient are clear, so the red shows as a band that peaks at 40% of the
    // radius.
    glow.addColour (0.4, juce::Colour (0x25ff0000));
    g.setGradientFill (glow);
    g.fillAll();

    // 12, 14. The white frame, and its dark inner ring.
    g.setColour (juce::Colours::white);
    g.fillPath (ringF);

    // The shade is translucent black, 0xe3 / 255 or about 89% at its darkest, so the white beneath
    // it sets the final grey.
    juce::ColourGradient ringShade (juce::Colour (0xe3000000), 0.0f, 0.0f, juce::Colour (0xb2000000), 2.0f * w, -20.0f * l, false);
    ringShade.addColour (0.8, juce::Colour (0xe3000000));
    g.setGradientFill (ringShade);
    // The larger inset makes this ring 0.12l wider than the white one, so no white line is left
    // along the inner edge.
    g.fillPath (vu2Ring (2.0f * w, 2.0f * h, 5.87f * l, 1.75f * l));
}

void QSDW_Vu2MeterComponent::drawGlass (juce::Graphics& g) const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto s = drawScale;
    const auto l = 2.0f * s;

    // 13, 14. The frame as on the faces.
    g.setColour (juce::Colours::white);
    // The overlay goes over the needle, so the frame is repeated here to cover the needle where it
    // crosses. Its numbers must match those in drawFace or the two frames will show apart.
    g.fillPath (vu2Ring (2.0f * w, 2.0f * h, 5.75f * l, 1.75f * l));

    juce::ColourGradient ringShade (juce::Colour (0xe3000000), 0.0f, 0.0f, juce::Colour (0xb2000000), 2.0f * w, -20.0f * l, false);
    ringShade.addColour (0.8, juce::Colour (0xe3000000));
    g.setGradientFill (ringShade);
    g.fillPath (vu2Ring (2.0f * w, 2.0f * h, 5.87f * l, 1.75f * l));

    // 15. The glass's edge.
    auto ringC = vu2Ring (2.0f * w, 2.0f * h, 8.0f * s, 4.0f * s);
    g.setColour (juce::Colours::white);
    g.fillPath (ringC);
    // Shrinking the dark copy about the centre leaves a trace of white at the outer edge: with w =
    // 400 the sides move in by 0.08 pixels.
    ringC.applyTransform (juce::AffineTransform::scale (0.9998f, 0.9996f, w, h));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfc000000), 0.0f, 2.0f * h, juce::Colour (0xcc000000), 10.0f * s, 0.0f, false));
    g.fillPath (ringC);

    // 16. A highlight on the glass's right half (its offsets are face pixels, not lengths).
    juce::Path highlight;
    highlight.startNewSubPath (w + 14.0f * s + 40.0f, 14.0f * s);
    highlight.lineTo (w + 14.0f * s - 40.0f, 2.0f * h - 14.0f * s);
    highlight.lineTo (2.0f * w - 14.0f * s - 3.0f, 2.0f * h - 14.0f * s);
    highlight.lineTo (2.0f * w - 14.0f * s - 3.0f, 14.0f * s);
    highlight.closeSubPath();
    // The two points are 200 pixels apart, so the highlight fades from about 13% white to nothing
    // over a radius of 200.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x22ffffff), w + 14.0f * s + 100.0f, 14.0f * s + 190.0f,
                                             juce::Colour (0x00ffffff), w + 14.0f * s - 100.0f, 14.0f * s + 190.0f, true));
    g.fillPath (highlight);
}
