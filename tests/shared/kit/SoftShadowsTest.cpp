/*
 * Checks soft shadows at four levels: the rendered pixels, the mask area that bounds the work, the
 * blur arithmetic, and the pool that recycles masks. Drawing tests build a style and a path,
 * render them on a white canvas as one of three kinds of shadow, and count or compare the pixels
 * that changed. The blur is compared with a slow, plain version that shares its multiplier and
 * shift tables, so the tables get a test of their own. Pool tests use the calling thread's pool,
 * which earlier drawing may have filled, and clear it where the starting state matters.
 */
#include "shared/kit/SoftShadows.h"

#include "shared/kit/ShadowMaskPool.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace
{

using juce::Colour;
namespace Colours = juce::Colours;
using juce::Graphics;
using juce::Image;
using juce::Path;
using juce::QsShadowStyle;
using juce::Rectangle;

constexpr auto referenceFolder = "shared/kit/reference";
constexpr int referenceTolerance = 2;

// The colour is 0xAARRGGBB, so 0xCC000000 is black at 204 / 255 = 80% opacity. Positive offsets
// move the shadow right and down.
QsShadowStyle makeStyle (juce::uint32 colour, int dx, int dy, int radius, int spread)
{
    QsShadowStyle style;
    return juce::setShadowParams (style, Colour (colour), { dx, dy }, radius, spread);
}

Image whiteCanvas (int width = 160, int height = 120)
{
    Image image (Image::ARGB, width, height, true);
    Graphics (image).fillAll (Colours::white);
    return image;
}

Path roundedRectangle()
{
    Path p;
    p.addRoundedRectangle (40.0f, 30.0f, 80.0f, 50.0f, 12.0f);
    return p;
}

/** A rounded square with an elliptical hole, filled with the even-odd rule. */
Path ring()
{
    Path p;
    p.addRoundedRectangle (45.0f, 25.0f, 70.0f, 70.0f, 10.0f);
    p.addEllipse (62.0f, 42.0f, 36.0f, 36.0f);
    // Even-odd counts outline crossings: a point in the ellipse lies within two outlines and so is
    // outside the path, whichever way each of them winds.
    p.setUsingNonZeroWinding (false);
    return p;
}

enum class Kind
{
    dropUnderShape,
    dropOutsideShape,
    inset
};

// The two drop kinds differ in the last argument only: true lets the shadow cover the shape's own
// area as well, false keeps it out of there.
void drawShadow (Kind kind, const QsShadowStyle& style, Graphics& g, const Path& path)
{
    switch (kind)
    {
        case Kind::dropUnderShape:   juce::drawShadowForShapeWithMode (style, g, path, true); break;
        case Kind::dropOutsideShape: juce::drawShadowForShapeWithMode (style, g, path, false); break;
        case Kind::inset:            juce::drawShadowForShape (style, g, path); break;
    }
}

// The canvas size is also the clip, because a Graphics on an image starts out clipped to the
// image. Tests that compare with a computed mask area must use the same size for both.
Image render (Kind kind, const QsShadowStyle& style, const Path& path, int width = 160, int height = 120)
{
    auto image = whiteCanvas (width, height);
    Graphics g (image);
    drawShadow (kind, style, g, path);
    return image;
}

TEST (SoftShadows, ReachAndFalloffMatchTheReferenceImages)
{
    // Regenerate with QS_UPDATE_REFERENCE_IMAGES=1 (see reference/README.md).
    const auto drop = makeStyle (0xCC000000, 6, 8, 10, 2);
    const auto inset = makeStyle (0xCC000000, -5, 6, 8, 3);

    EXPECT_TRUE (qs::test::matchesReferenceImage (render (Kind::dropUnderShape, drop, roundedRectangle()),
                                                  referenceFolder, "shadow-drop-rounded-rectangle", referenceTolerance));
    EXPECT_TRUE (qs::test::matchesReferenceImage (render (Kind::dropOutsideShape, drop, ring()),
                                                  referenceFolder, "shadow-drop-outside-ring", referenceTolerance));
    EXPECT_TRUE (qs::test::matchesReferenceImage (render (Kind::inset, inset, roundedRectangle()),
                                                  referenceFolder, "shadow-inset-rounded-rectangle", referenceTolerance));
    EXPECT_TRUE (qs::test::matchesReferenceImage (render (Kind::inset, inset, ring()),
                                                  referenceFolder, "shadow-inset-ring", referenceTolerance));
}

TEST (SoftShadows, TheMaskCoversExactlyTheShadowsReach)
{
    Path shape;
    shape.addRoundedRectangle (40.5f, 30.25f, 80.0f, 50.0f, 9.0f); // integer bounds (40, 30, 81, 51)
    const auto style = makeStyle (0xFF000000, 6, 8, 10, 2);           // reach 13
    const Rectangle<int> clip (0, 0, 200, 150);

    // The bounds move by (6, 8) to (46, 38, 81, 51) and grow by the reach of 13 on each side: x =
    // 46 - 13 = 33, y = 38 - 13 = 25, width = 81 + 26 = 107, height = 51 + 26 = 77.
    EXPECT_EQ (juce::getDropShadowArea (style, shape, clip), Rectangle<int> (33, 25, 107, 77));
    // The inset area holds both the unmoved and the moved bounds, each grown by 13. It starts at
    // 40 - 13 = 27 and 30 - 13 = 17, and is wider and taller than the drop area by the offset: 107
    // + 6 = 113, 77 + 8 = 85.
    EXPECT_EQ (juce::getInsetShadowArea (style, shape, clip), Rectangle<int> (27, 17, 113, 85));

    // Limited to the clip grown by the reach.
    EXPECT_EQ (juce::getDropShadowArea (style, shape, { 0, 0, 50, 40 }), Rectangle<int> (33, 25, 30, 28));
    // The grown clip begins at x = 160 - 13 = 147, past the mask's right edge at 33 + 107 = 140,
    // so nothing is left.
    EXPECT_EQ (juce::getDropShadowArea (style, shape, { 160, 0, 50, 40 }).getWidth(), 0);

    for (const auto kind : { Kind::dropUnderShape, Kind::dropOutsideShape, Kind::inset })
    {
        SCOPED_TRACE (static_cast<int> (kind));
        const auto image = render (kind, style, shape, 200, 150);
        const auto area = kind == Kind::inset ? juce::getInsetShadowArea (style, shape, clip)
                                              : juce::getDropShadowArea (style, shape, clip);

        int outside = 0, shaded = 0, onBorder = 0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto changed = image.getPixelAt (x, y) != Colours::white;
                const auto inArea = area.contains (x, y);
                // The border is the one-pixel frame that lies in the area but not in the area
                // shrunk by one.
                const auto isBorder = inArea && ! area.reduced (1).contains (x, y);
                outside += (changed && ! inArea) ? 1 : 0;
                shaded += changed ? 1 : 0;
                onBorder += (changed && isBorder) ? 1 : 0;
            }
        }

        EXPECT_EQ (outside, 0) << "nothing is drawn beyond the mask";
        // Without a lower bound, a shadow that was not drawn at all would pass the other checks.
        EXPECT_GT (shaded, 500);

        // The outermost ring of a drop shadow's mask is already clear: the blur has faded out.
        if (kind != Kind::inset)
        {
            EXPECT_EQ (onBorder, 0) << "the reach is not cut short";
        }
    }
}

TEST (SoftShadows, AShapeOutsideTheClipAndItsReachDrawsNothingAndAllocatesNothing)
{
    auto image = whiteCanvas();
    Graphics g (image);
    g.reduceClipRegion (0, 0, 40, 40);

    Path far;
    far.addRectangle (100.0f, 80.0f, 30.0f, 20.0f);
    const auto style = makeStyle (0xFF000000, 2, 2, 10, 2); // reach 13: the clip grows to 53

    // Counting starts after the canvas, context, path and style exist, so only allocations made by
    // the three draw calls are seen. The shadow of the shape starts at 100 + 2 - 13 = 89, well
    // past the grown clip's edge at 53.
    qs::test::AllocationCounter counter;
    juce::drawShadowForShapeWithMode (style, g, far, true);
    juce::drawShadowForShapeWithMode (style, g, far, false);
    juce::drawShadowForShape (style, g, far);
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_EQ (qs::test::countPixelsDifferentFrom (image, Colours::white), 0);
}

TEST (SoftShadows, DegenerateShapesAndRadiiDrawNothingVisibleAndDoNotCrash)
{
    Path line;
    line.startNewSubPath (10.0f, 10.0f);
    line.lineTo (90.0f, 10.0f);

    // Neither path encloses any area. The styles cover no blur, a normal blur, and a negative
    // radius and spread, which must be tolerated as well.
    for (const auto& [name, path] : { std::pair { "empty", Path() }, std::pair { "line", line } })
    {
        SCOPED_TRACE (name);

        for (const auto kind : { Kind::dropUnderShape, Kind::dropOutsideShape, Kind::inset })
            for (const auto& style : { makeStyle (0xFF000000, 3, 3, 0, 0), makeStyle (0xFF000000, 3, 3, 12, 0),
                                      makeStyle (0xFF000000, 0, 0, -5, -3) })
                EXPECT_EQ (qs::test::countPixelsDifferentFrom (render (kind, style, path), Colours::white), 0);
    }

    // Radii beyond the blur's limit are limited, not rejected.
    const auto huge = render (Kind::dropUnderShape, makeStyle (0xFF000000, 0, 0, 1000, 0), roundedRectangle(), 100, 80);
    EXPECT_GT (qs::test::countPixelsDifferentFrom (huge, Colours::white), 0);
}

TEST (SoftShadows, WithoutBlurADropShadowIsAHardCopyOfTheShapeMovedByTheOffset)
{
    const auto shadow = render (Kind::dropUnderShape, makeStyle (0xFF203040, 7, -4, 0, 0), roundedRectangle());

    auto copy = whiteCanvas();
    {
        Graphics g (copy);
        g.setColour (Colour (0xFF203040));
        g.fillPath (roundedRectangle(), juce::AffineTransform::translation (7.0f, -4.0f));
    }

    // Equal counts catch a faint extra or missing edge pixel that the tolerance of 2 in the loop
    // below would let through.
    EXPECT_EQ (qs::test::countPixelsDifferentFrom (shadow, Colours::white), qs::test::countPixelsDifferentFrom (copy, Colours::white));

    for (int y = 0; y < copy.getHeight(); ++y)
        for (int x = 0; x < copy.getWidth(); ++x)
            ASSERT_TRUE (qs::test::coloursClose (shadow.getPixelAt (x, y), copy.getPixelAt (x, y), 2)) << x << ", " << y;
}

TEST (SoftShadows, SpreadWidensTheDropShadowButAnInsetOnlyFromTwoPixels)
{
    Path square;
    square.addRectangle (40.0f, 30.0f, 80.0f, 50.0f);
    const auto black = Colour (0xFF000000);

    const auto drop0 = render (Kind::dropUnderShape, makeStyle (0xFF000000, 0, 0, 0, 0), square);
    const auto drop1 = render (Kind::dropUnderShape, makeStyle (0xFF000000, 0, 0, 0, 1), square);
    EXPECT_EQ (drop0.getPixelAt (39, 50), Colours::white);
    // Spread 1 grows the square from x 40..119 to 39..120, so 39 and 120 turn black while 38 stays
    // white.
    EXPECT_EQ (drop1.getPixelAt (39, 50), black);
    EXPECT_EQ (drop1.getPixelAt (38, 50), Colours::white);
    EXPECT_EQ (drop1.getPixelAt (120, 50), black);

    const auto inset0 = render (Kind::inset, makeStyle (0xFF000000, 4, 4, 0, 0), square);
    const auto inset1 = render (Kind::inset, makeStyle (0xFF000000, 4, 4, 0, 1), square);
    const auto inset3 = render (Kind::inset, makeStyle (0xFF000000, 4, 4, 0, 3), square);
    // Spread 1 must leave the inset as it is with spread 0. There, the square moved by (4, 4)
    // still covers 76 x 46 of its 80 x 50 pixels, leaving 4000 - 3496 = 504 in shadow.
    EXPECT_EQ (qs::test::countPixelsDifferentFrom (inset1, Colours::white), qs::test::countPixelsDifferentFrom (inset0, Colours::white));
    EXPECT_GT (qs::test::countPixelsDifferentFrom (inset3, Colours::white), qs::test::countPixelsDifferentFrom (inset0, Colours::white));

    // The inset shows along the edges the offset points away from: top and left here.
    EXPECT_EQ (inset0.getPixelAt (41, 50), black);
    EXPECT_EQ (inset0.getPixelAt (80, 31), black);
    EXPECT_EQ (inset0.getPixelAt (118, 50), Colours::white);
    EXPECT_EQ (inset0.getPixelAt (80, 78), Colours::white);
}

TEST (SoftShadows, ShadowsStayWhereTheyBelong)
{
    Path square;
    square.addRectangle (40.0f, 30.0f, 80.0f, 50.0f);
    const Rectangle<int> inside (40, 30, 80, 50);

    // A drop shadow drawn outside the shape with no offset leaves the shape's own pixels alone.
    const auto outside = render (Kind::dropOutsideShape, makeStyle (0xFF000000, 0, 0, 6, 0), square);
    // The last argument restricts the count to the shape's rectangle. The unrestricted count on
    // the next line proves that a shadow was drawn around it.
    EXPECT_EQ (qs::test::countPixelsDifferentFrom (outside, Colours::white, 0, inside), 0);
    EXPECT_GT (qs::test::countPixelsDifferentFrom (outside, Colours::white), 0);

    // An inset shadow without offset or blur has nothing to show.
    EXPECT_EQ (qs::test::countPixelsDifferentFrom (render (Kind::inset, makeStyle (0xFF000000, 0, 0, 0, 0), square), Colours::white), 0);

    // An inset shadow never leaves the shape.
    const auto inset = render (Kind::inset, makeStyle (0xFF000000, 5, 5, 8, 2), square);
    const auto all = qs::test::countPixelsDifferentFrom (inset, Colours::white);
    EXPECT_GT (all, 0);
    // If the count within the shape equals the count over the whole canvas, no pixel outside the
    // shape has changed.
    EXPECT_EQ (qs::test::countPixelsDifferentFrom (inset, Colours::white, 0, inside), all);
}

TEST (SoftShadows, TheContextsTransformIsFollowedAndItsStateKeptOrLeftAsSaid)
{
    const auto style = makeStyle (0xFF0000FF, 3, 4, 5, 1);

    for (const auto kind : { Kind::dropUnderShape, Kind::dropOutsideShape, Kind::inset })
    {
        SCOPED_TRACE (static_cast<int> (kind));
        auto moved = whiteCanvas();
        {
            Graphics g (moved);
            // The shape is drawn at its usual place under a moved origin here, and as an already
            // moved path below; both must give the same pixels.
            g.addTransform (juce::AffineTransform::translation (20.0f, 10.0f));
            g.setColour (Colours::red);
            drawShadow (kind, style, g, roundedRectangle());
            // Clip bounds are reported in the context's own coordinates, so the full 160 x 120
            // canvas starts at (-20, -10). A clip or transform left behind by the drawing would
            // change this rectangle.
            EXPECT_EQ (g.getClipBounds(), Rectangle<int> (-20, -10, 160, 120));
            g.fillRect (-20, -10, 4, 4); // the colour the context is left with
        }

        auto shifted = whiteCanvas();
        {
            Graphics g (shifted);
            Path p (roundedRectangle());
            p.applyTransform (juce::AffineTransform::translation (20.0f, 10.0f));
            drawShadow (kind, style, g, p);
        }

        // The 4 x 4 patch lands on the canvas's top left corner and shows the context's current
        // colour: dropUnderShape leaves the shadow's blue set, the other two kinds give back the
        // caller's red.
        EXPECT_EQ (moved.getPixelAt (1, 1), kind == Kind::dropUnderShape ? Colour (0xFF0000FF) : Colours::red);

        // Starting at (20, 10) keeps the colour patch, which only the first canvas has, out of the
        // comparison.
        for (int y = 10; y < 120; ++y)
            for (int x = 20; x < 160; ++x)
                ASSERT_TRUE (qs::test::coloursClose (moved.getPixelAt (x, y), shifted.getPixelAt (x, y), 1)) << x << ", " << y;
    }
}

//==============================================================================
/** The blur written plainly: every output is the triangle-weighted sum over 2r + 1 neighbours
    (weights 1 .. r + 1 .. 1, ends repeated), scaled by the same multiplier and shift. */
std::vector<juce::uint8> referenceBlur (std::vector<juce::uint8> pixels, int width, int height, int radius)
{
    // The radius is limited to 2..254 as in the blur under test, so a radius of 1 has to give the
    // result of 2.
    const auto r = juce::jlimit (2, 254, radius);
    const auto mul = static_cast<juce::uint64> (juce::qs_shadow_detail::getStackBlurMultiplier (r));
    const auto shr = juce::qs_shadow_detail::getStackBlurShift (r);

    // Blurs each line on its own; at (line, i) returns a reference to a pixel, so the same code
    // serves rows and columns. Results are collected in out and written back only when the line is
    // done, since later sums still need the unblurred neighbours.
    const auto pass = [&] (int lines, int count, auto&& at)
    {
        for (int line = 0; line < lines; ++line)
        {
            std::vector<juce::uint8> out (static_cast<size_t> (count));

            for (int i = 0; i < count; ++i)
            {
                juce::uint64 sum = 0;

                // For r = 2 the weights are 1, 2, 3, 2, 1 and add up to 9 = (r + 1) squared.
                // Clamping the index repeats the end pixels, so the weights add up to the same
                // total at the edges.
                for (int k = -r; k <= r; ++k)
                    sum += static_cast<juce::uint64> (r + 1 - std::abs (k)) * at (line, juce::jlimit (0, count - 1, i + k));

                out[static_cast<size_t> (i)] = static_cast<juce::uint8> ((sum * mul) >> shr);
            }

            for (int i = 0; i < count; ++i)
                at (line, i) = out[static_cast<size_t> (i)];
        }
    };

    // Rows first, then columns over the result of the rows. Each pass truncates to 8 bits, so the
    // order matters for an exact match.
    pass (height, width, [&] (int y, int x) -> juce::uint8& { return pixels[static_cast<size_t> (y * width + x)]; });
    pass (width, height, [&] (int x, int y) -> juce::uint8& { return pixels[static_cast<size_t> (y * width + x)]; });
    return pixels;
}

TEST (StackBlur, MatchesThePlainWeightedSumExactly)
{
    // A fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 random (1234);

    // Single rows and columns and a single pixel make the blur wider than the image, where the
    // repeated ends decide the result. Radius 254 spans 509 neighbours, more than even the 64 x 40
    // image has.
    for (const auto& [width, height] : { std::pair { 1, 1 }, std::pair { 1, 9 }, std::pair { 17, 1 }, std::pair { 23, 11 },
                                          std::pair { 64, 40 } })
    {
        for (const int radius : { 1, 2, 3, 7, 30, 254 })
        {
            SCOPED_TRACE (std::to_string (width) + "x" + std::to_string (height) + " r" + std::to_string (radius));
            Image image (Image::SingleChannel, width, height, true);
            std::vector<juce::uint8> pixels;

            {
                // Each random value goes into the image and into the plain copy. The scope ends
                // the write access before the blur touches the image.
                const Image::BitmapData data (image, Image::BitmapData::writeOnly);

                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        pixels.push_back (*data.getPixelPointer (x, y) = static_cast<juce::uint8> (random() % 256));
            }

            juce::stackBlurAlphaImage (image, radius);
            const auto expected = referenceBlur (pixels, width, height, radius);
            const Image::BitmapData data (image, Image::BitmapData::readOnly);

            // Both sides use the same integer arithmetic, so no tolerance is allowed.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ (*data.getPixelPointer (x, y), expected[static_cast<size_t> (y * width + x)]) << x << ", " << y;
        }
    }
}

TEST (StackBlur, TablesDivideByTheSumOfTheWeights)
{
    using namespace juce::qs_shadow_detail;
    // Multiplier over 2 to the shift approximates 1 / (r + 1) squared: for radius 2, 456 / 4096 =
    // 0.1113 against 1 / 9 = 0.1111. It must not fall below the exact value, because the shift
    // truncates and full coverage would drop from 255 to 254.
    const std::tuple<int, int, int> known[] = { { 2, 456, 12 }, { 4, 328, 13 }, { 6, 335, 14 }, { 10, 271, 15 }, { 254, 259, 24 } };

    for (const auto& [radius, mul, shr] : known)
    {
        EXPECT_EQ (getStackBlurMultiplier (radius), mul) << radius;
        EXPECT_EQ (getStackBlurShift (radius), shr) << radius;
    }

    // A flat image stays flat at every radius: full coverage stays 255.
    for (int radius = 2; radius <= 254; ++radius)
        EXPECT_EQ ((255ull * static_cast<juce::uint64> ((radius + 1) * (radius + 1)) * static_cast<juce::uint64> (getStackBlurMultiplier (radius)))
                       >> getStackBlurShift (radius), 255u) << radius;
}

TEST (StackBlur, LeavesImagesOfOtherFormatsAlone)
{
    auto image = whiteCanvas (10, 10);
    juce::stackBlurAlphaImage (image, 4);
    EXPECT_EQ (qs::test::countPixelsDifferentFrom (image, Colours::white), 0);

    // A default Image has no pixel data; the call only has to return.
    Image none;
    juce::stackBlurAlphaImage (none, 4);
}

//==============================================================================
TEST (ShadowMaskPool, RepeatedFramesReuseOneClearedMask)
{
    auto& pool = *juce::ShadowMaskPool::forCallingThread();
    pool.clear();
    auto first = pool.getClearedMask (30, 20);
    // The address of the pixel data identifies the mask: a second request of the same size must
    // return the same memory. Filling the mask with white in between makes the check for cleared
    // pixels meaningful.
    const auto* pixels = Image::BitmapData (first, Image::BitmapData::readOnly).data;
    Graphics (first).fillAll (Colours::white);

    auto second = pool.getClearedMask (30, 20);
    EXPECT_EQ (Image::BitmapData (second, Image::BitmapData::readOnly).data, pixels);
    EXPECT_EQ (second.getPixelAt (5, 5).getAlpha(), 0) << "handed out cleared";

    // Each request has a different width and asks for three masks more than the pool may hold, so
    // the count below shows that the limit is kept.
    for (int i = 0; i < juce::ShadowMaskPool::maxImages + 3; ++i)
        pool.getClearedMask (10 + i, 10);

    EXPECT_EQ (pool.getNumPooledImages(), juce::ShadowMaskPool::maxImages);

    pool.clear();
    // The caller still gets a mask of the full size; it is just not kept, so the pool stays empty
    // after the clear.
    const auto big = pool.getClearedMask (4096, 2048);
    EXPECT_EQ (big.getWidth(), 4096);
    EXPECT_EQ (pool.getNumPooledImages(), 0) << "masks beyond the budget are not kept";
}

TEST (ShadowMaskPool, OtherThreadsDrawWithFreshMasks)
{
    const auto style = makeStyle (0xCC000000, 6, 8, 10, 2);
    const auto onMessageThread = render (Kind::inset, style, ring());
    Image elsewhere;
    // Starts as true so that the check below passes only if the thread really ran and found no
    // pool. Both results are read after join(), when the thread can no longer write them.
    bool hadPool = true;

    std::thread painter ([&] {
        hadPool = juce::ShadowMaskPool::forCallingThread() != nullptr;
        elsewhere = render (Kind::inset, style, ring());
    });
    painter.join();

    EXPECT_FALSE (hadPool);

    for (int y = 0; y < onMessageThread.getHeight(); ++y)
        for (int x = 0; x < onMessageThread.getWidth(); ++x)
            ASSERT_EQ (elsewhere.getPixelAt (x, y), onMessageThread.getPixelAt (x, y)) << x << ", " << y;
}

TEST (ShadowMaskPool, ARepeatedFrameAllocatesNoMask)
{
    auto canvas = whiteCanvas();
    Graphics g (canvas);
    const auto style = makeStyle (0xFF000000, 0, 2, 5, 0);
    ASSERT_NE (juce::ShadowMaskPool::forCallingThread(), nullptr) << "tests run on the message thread";
    auto& pool = *juce::ShadowMaskPool::forCallingThread();

    // Clearing happens before the counter exists, so it does not affect the count. The path is
    // built inside the counted part, but in the same way for each frame, so it cancels out in the
    // comparison.
    const auto allocationsOfAFrame = [&] (bool emptyPoolFirst)
    {
        if (emptyPoolFirst)
            pool.clear();

        qs::test::AllocationCounter counter;
        juce::drawShadowForShape (style, g, roundedRectangle());
        return counter.count();
    };

    // This frame's count is ignored: it puts the mask in the pool, so that the next frame is a
    // true repeat.
    allocationsOfAFrame (false);
    const auto repeated = allocationsOfAFrame (false);
    const auto fresh = allocationsOfAFrame (true);

    // JUCE's renderer still allocates its edge tables; the mask (its pixel data and their owner)
    // comes from the pool.
    EXPECT_LT (repeated, fresh);
}

TEST (ShadowMaskPool, APooledMaskDrawsTheSameAsAFreshOne)
{
    // The first frame leaves its blurred mask in the pool; the second must start from a clear one.
    const auto style = makeStyle (0xCC000000, 6, 8, 10, 2);
    auto& pool = *juce::ShadowMaskPool::forCallingThread();
    pool.clear();
    const auto fresh = render (Kind::inset, style, ring());
    const auto pooled = render (Kind::inset, style, ring());
    // A single pooled image after two renders shows that the second one reused the first one's
    // mask, without which the comparison below would prove nothing.
    EXPECT_EQ (pool.getNumPooledImages(), 1);

    for (int y = 0; y < fresh.getHeight(); ++y)
        for (int x = 0; x < fresh.getWidth(); ++x)
            ASSERT_EQ (pooled.getPixelAt (x, y), fresh.getPixelAt (x, y)) << x << ", " << y;
}

} // namespace
