/*
 * Builds the outlines of a needle meter's bezel and paints the layers of its face. The outline
 * functions take the face's width and height and a scale s for the fixed measures. drawFaceLayers
 * works at twice that size: it doubles the window and the pivot plate, then paints from the back
 * forwards, so the order of its steps decides what covers what. The plate's metal is drawn once
 * and shared through the image cache.
 */
#include "Dialwise/widgets/NeedleMeterBezel.h"

#include "Dialwise/widgets/NeedleMeterPalette.h"
#include "shared/kit/SoftShadows.h"

#include <cmath>

namespace
{

constexpr juce::int64 needleBezelPlateTextureKey = 0x3456789012B1A7E0; // the only image cached under it
constexpr int needleBezelPlateWidth = 400, needleBezelPlateHeight = 110;

/** The shade of the window's top: black at alpha 0.1 at the top of the face, gone a quarter down. */
juce::ColourGradient needleBezelShade (float faceHeight, bool doubledStop)
{
    juce::ColourGradient shade (NeedleMeterPalette::windowShade, 0.0f, 0.0f, juce::Colours::transparentBlack, 0.0f, faceHeight, false);
    shade.addColour (0.25, juce::Colours::transparentBlack);

    if (doubledStop)
        shade.addColour (0.25, juce::Colours::transparentBlack);

    return shade;
}

juce::Image needleBezelMakePlateTexture()
{
    juce::Image texture (juce::Image::ARGB, needleBezelPlateWidth, needleBezelPlateHeight, true);
    juce::Graphics g (texture);
    const auto w = static_cast<float> (needleBezelPlateWidth);
    const auto h = static_cast<float> (needleBezelPlateHeight);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffc4c6c8), 0.0f, 0.0f, juce::Colour (0xff86898d), 0.0f, h, false));
    g.fillAll();

    // Brushed metal: thin horizontal streaks, lighter and darker, from a fixed seed so that every
    // process draws the same plate.
    juce::Random random (0x51a7e);

    for (int i = 0; i < 900; ++i)
    {
        // Each draw advances the seeded sequence, so adding, removing or reordering one changes
        // the whole plate.
        const auto y = random.nextFloat() * h;
        // A streak may start up to 200 to the left of the plate, so that some run in across the
        // left edge instead of all beginning inside.
        const auto x = random.nextFloat() * (w + 200.0f) - 200.0f;
        const auto length = 80.0f + random.nextFloat() * 260.0f;
        const auto alpha = 0.03f + random.nextFloat() * 0.09f;
        g.setColour ((random.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (alpha));
        g.fillRect (juce::Rectangle<float> (x, y, length, 0.5f + random.nextFloat()));
    }

    return texture;
}

} // namespace

namespace NeedleMeterBezel
{

juce::Path makeWindow (float w, float h, float s)
{
    juce::Path window;
    // The margins are 11s at the sides and 7s above and below: with w = 400, h = 110 and s = 1 the
    // window is 378 by 96.
    window.addRoundedRectangle (11.0f * s, 7.0f * s, w - 22.0f * s, h - 14.0f * s, 20.0f * s);
    return window;
}

juce::Path makePivotPlate (float w, float h, float s)
{
    const auto cx = w / 2.0f;
    juce::Path plate;
    plate.startNewSubPath (cx + 54.0f * s, h - 7.0f * s);
    plate.lineTo (cx + 54.0f * s, h - 39.0f * s);
    // Angles run clockwise from straight up, so this goes from the right side over the top to the
    // left and joins both uprights. The plate's top is at h - 93s (39s + 54s).
    plate.addCentredArc (cx, h - 39.0f * s, 54.0f * s, 54.0f * s, 0.0f,
                         juce::MathConstants<float>::halfPi, -juce::MathConstants<float>::halfPi, false);
    plate.lineTo (cx - 54.0f * s, h - 7.0f * s);
    plate.closeSubPath();
    return plate;
}

juce::Path makeHoodMask (float w, float h, float s)
{
    using juce::MathConstants;
    const auto cx = w / 2.0f;
    const auto fillet = 35.0f * s;
    // The distance from the cap's centre to a fillet's centre, about 68.17s. The cap gets what the
    // fillet's 35s leaves, 33.17s, so the two circles just touch and the outline passes smoothly
    // from one to the other.
    const auto r = std::sqrt (35.0f * 35.0f + 58.5f * 58.5f) * s;

    // The direction (clockwise from straight up) from the right fillet's centre to the cap's centre.
    const auto theta = std::atan2 (-58.5f, -35.0f);

    juce::Path mask;
    // Starts at the fillet's lowest point, on the window's bottom edge, and runs up to where it
    // touches the cap.
    mask.addCentredArc (cx + 58.5f * s, h - 42.0f * s, fillet, fillet, 0.0f, MathConstants<float>::pi,
                        theta + MathConstants<float>::twoPi, true);
    // The cap's top is 33.17s above the window's bottom edge, and 29.02s after the squash below.
    // With the 7s margin that makes the hood's rise of 36.0244s, which getHoodArea relies on.
    mask.addCentredArc (cx, h - 7.0f * s, r - fillet, r - fillet, 0.0f, theta + MathConstants<float>::pi,
                        -(theta + MathConstants<float>::pi), false);
    mask.addCentredArc (cx - 58.5f * s, h - 42.0f * s, fillet, fillet, 0.0f, -theta, MathConstants<float>::pi, false);

    // Squashed towards the window's bottom edge, which stays where it is.
    mask.applyTransform (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, 0.875f, 0.125f * (h - 7.0f * s)));

    // The window's outline the other way round, so that the even-odd rule leaves it open.
    const auto corner = 20.0f * s;
    mask.lineTo (31.0f * s, h - 7.0f * s);
    mask.addCentredArc (31.0f * s, h - 27.0f * s, corner, corner, 0.0f, MathConstants<float>::pi, 1.5f * MathConstants<float>::pi, false);
    mask.lineTo (11.0f * s, 27.0f * s);
    mask.addCentredArc (31.0f * s, 27.0f * s, corner, corner, 0.0f, 1.5f * MathConstants<float>::pi, MathConstants<float>::twoPi, false);
    mask.lineTo (w - 31.0f * s, 7.0f * s);
    mask.addCentredArc (w - 31.0f * s, 27.0f * s, corner, corner, 0.0f, 0.0f, MathConstants<float>::halfPi, false);
    mask.lineTo (w - 11.0f * s, h - 27.0f * s);
    mask.addCentredArc (w - 31.0f * s, h - 27.0f * s, corner, corner, 0.0f, MathConstants<float>::halfPi, MathConstants<float>::pi, false);
    // The closing line runs along the window's bottom edge from the right corner back to the right
    // fillet's start, so the outline holds the window without the hood.
    mask.closeSubPath();

    // Under the even-odd rule the outline becomes a hole in this rectangle: a fill covers the
    // bezel and the hood.
    mask.addRectangle (0.0f, 0.0f, w, h);
    mask.setUsingNonZeroWinding (false);
    return mask;
}

// Rounded outwards, with one pixel more for soft edges, then cut to the face. With w = 400, h =
// 220 and s = 1 the area runs from x = 105 to 295 and from y = 182 to 220.
juce::Rectangle<int> getHoodArea (float w, float h, float s)
{
    // The two fillets reach 58.5s + 35s either side of the middle; the hood rises 36.0244s.
    return juce::Rectangle<float> (w / 2.0f - 93.5f * s, h - 37.0f * s, 187.0f * s, 37.0f * s)
        .getSmallestIntegerContainer()
        .expanded (1)
        .getIntersection ({ 0, 0, juce::roundToInt (std::ceil (w)), juce::roundToInt (std::ceil (h)) });
}

void drawFaceLayers (juce::Graphics& g, float w, float h, float s, float u)
{
    const auto toFace = juce::AffineTransform::scale (2.0f);
    const auto units = [] (float x) { return juce::roundToInt (x); };

    auto wideWindow = makeWindow (w, h, s);
    // The widening is about w / 2, the middle before doubling, so it must come before toFace.
    wideWindow.applyTransform (juce::AffineTransform::scale (1.0025f, 1.0f, w / 2.0f, 0.0f).followedBy (toFace));

    auto plate = makePivotPlate (w, h, s);
    plate.applyTransform (toFace);

    // 1, 2. The white window under a shade from the top.
    g.setColour (NeedleMeterPalette::paper);
    g.fillPath (wideWindow);
    g.setGradientFill (needleBezelShade (2.0f * h, false));
    g.fillAll();

    // 3. The window sinks into the bezel.
    juce::QsShadowStyle shadow;
    juce::setShadowParams (shadow, NeedleMeterPalette::bezelShadow, { 0, units (5.0f * u) }, units (6.0f * u), units (6.0f * u));
    juce::drawShadowForShape (shadow, g, wideWindow);

    // 4, 5. The plate's metal, sunk in the same way.
    {
        // The clip to the plate has to end with this block, or the shadow and shade that follow
        // would be cut to the plate as well.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (plate);
        // The target's proportions, 2 to 0.55, are those of the 400 by 110 texture, so the metal
        // is neither cropped nor distorted.
        g.drawImage (getPlateTexture(), juce::Rectangle<float> (0.0f, 0.65f * w, 2.0f * w, 0.55f * w),
                     juce::RectanglePlacement::fillDestination);
    }

    juce::setShadowParams (shadow, NeedleMeterPalette::bezelShadow, { 0, units (2.0f * u) }, units (4.0f * u), units (4.0f * u));
    juce::drawShadowForShape (shadow, g, plate);

    // 6. A second shade inside the window.
    auto inner = wideWindow;
    // In doubled coordinates (w, h) is the middle of the face, so the window shrinks evenly
    // towards it.
    inner.applyTransform (juce::AffineTransform::scale (0.9725f, 0.95f, w, h));
    g.setGradientFill (needleBezelShade (2.0f * h, true));
    g.fillPath (inner);
}

juce::Path makeScaleBand (const std::vector<juce::Point<float>>& inner, const std::vector<juce::Point<float>>& outer,
                          float cornerRadius)
{
    juce::Path band;

    // The helper below reads its first point unchecked, so both curves need at least one.
    if (inner.empty() || outer.empty())
        return band;

    const auto polyline = [cornerRadius] (auto first, auto last)
    {
        juce::Path line;
        line.startNewSubPath (*first);

        while (++first != last)
            line.lineTo (*first);

        return line.createPathWithRoundedCorners (cornerRadius);
    };

    band = polyline (inner.begin(), inner.end());

    // The outer curve runs back from the high end and continues the inner one's outline.
    const auto outerLine = polyline (outer.rbegin(), outer.rend());

    // Copied element by element, since adding the path whole would start a second outline instead
    // of continuing the first.
    for (juce::Path::Iterator it (outerLine); it.next();)
    {
        switch (it.elementType)
        {
            // The outer curve's start becomes a line from the inner curve's end, which forms the
            // band's edge at the high end.
            case juce::Path::Iterator::startNewSubPath:
            case juce::Path::Iterator::lineTo:    band.lineTo (it.x1, it.y1); break;
            case juce::Path::Iterator::quadraticTo: band.quadraticTo (it.x1, it.y1, it.x2, it.y2); break;
            case juce::Path::Iterator::cubicTo:   band.cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3); break;
            case juce::Path::Iterator::closePath: break;
        }
    }

    // Draws the edge at the low end, back to the inner curve's first point.
    band.closeSubPath();
    return band;
}

juce::Image getPlateTexture()
{
    // The cache may drop an image that is no longer in use; the plate is then drawn again, with
    // the same result thanks to the fixed seed.
    auto texture = juce::ImageCache::getFromHashCode (needleBezelPlateTextureKey);

    if (! texture.isValid())
    {
        texture = needleBezelMakePlateTexture();
        juce::ImageCache::addImageToCache (texture, needleBezelPlateTextureKey);
    }

    return texture;
}

} // namespace NeedleMeterBezel
