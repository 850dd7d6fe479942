/*
 * Draws a path's soft shadow by rendering a shape into a single-channel mask, blurring the mask in
 * place and painting it in the shadow colour. Both draw functions take the same route: compute the
 * area, get a mask from makeShadowMask, fill and stroke it, blur it, then draw it at the area's
 * corner. The blur runs one line filter over the rows and then the columns, with a multiplier and
 * shift from tables built at compile time in place of a division. A mask has to be drawn before
 * the next one is requested, because the pool may hand out the same pixels again.
 */
#include "shared/kit/SoftShadows.h"

#include "shared/kit/ShadowMaskPool.h"

#include <array>
#include <vector>

namespace juce
{

namespace qs_shadow_detail
{

namespace
{
// stackBlurAlphaPixels repeats this limit as 254 in its clamp and its stack size, so the three
// have to change together.
constexpr int maxBlurRadius = 254;

struct StackBlurTables
{
    std::array<int, maxBlurRadius + 1> multiplier {};
    std::array<int, maxBlurRadius + 1> shift {};
};

/** For each radius r: the smallest shift s with 2^s / (r + 1)^2 above 256, and the multiplier
    ceil (2^s / (r + 1)^2), so that (sum * mul) >> shr divides by the weights' sum with 9 bits of
    precision (mul 456, shr 12 at radius 2; mul 259, shr 24 at radius 254). */
constexpr StackBlurTables makeStackBlurTables()
{
    StackBlurTables tables;

    for (int r = 0; r <= maxBlurRadius; ++r)
    {
        const auto divisor = static_cast<int64> (r + 1) * (r + 1);
        int s = 0;

        // At r = 2 the divisor is 9 and the bound 2304: 2^11 = 2048 does not pass it, 2^12 = 4096
        // does, so s is 12.
        while ((int64 { 1 } << s) <= 256 * divisor)
            ++s;

        tables.shift[static_cast<size_t> (r)] = s;
        // Adding divisor - 1 rounds up, which keeps flat areas unchanged. At r = 2 a line of 255
        // has the sum 2295, and 2295 * 456 >> 12 is 255; the rounded-down 455 would give 254.
        tables.multiplier[static_cast<size_t> (r)] = static_cast<int> (((int64 { 1 } << s) + divisor - 1) / divisor);
    }

    return tables;
}

constexpr auto stackBlurTables = makeStackBlurTables();
} // namespace

int getStackBlurMultiplier (int radius) noexcept
{
    return stackBlurTables.multiplier[static_cast<size_t> (jlimit (0, maxBlurRadius, radius))];
}

int getStackBlurShift (int radius) noexcept
{
    return stackBlurTables.shift[static_cast<size_t> (jlimit (0, maxBlurRadius, radius))];
}

} // namespace qs_shadow_detail

namespace
{

/** Blurs `count` bytes spaced `step` apart, in place, with a circular stack of 2r + 1 values; the
    pixels past either end repeat the end pixel. */
void stackBlurLine (uint8* line, int count, int step, int r, uint8* stack, uint64 mul, int shr) noexcept
{
    const auto div = 2 * r + 1;
    const auto last = count - 1;
    const auto at = [line, step] (int i) -> uint8& { return line[static_cast<ptrdiff_t> (i) * step]; };

    // sum holds the window weighted 1 ... r + 1 ... 1. outSum is the plain sum of the centre and
    // the r values behind it, inSum that of the r values ahead; they are what lets each step cost
    // the same whatever the radius.
    uint64 sum = 0, inSum = 0, outSum = 0;
    const uint32 first = at (0);

    // The centre and the r places before it all start as the first pixel, with weights rising from
    // 1 to r + 1.
    for (int i = 0; i <= r; ++i)
    {
        stack[i] = static_cast<uint8> (first);
        sum += first * static_cast<uint32> (i + 1);
        outSum += first;
    }

    // The values ahead take weights r down to 1. jmin repeats the last pixel when the line is
    // shorter than the radius.
    for (int i = 1; i <= r; ++i)
    {
        const uint32 p = at (jmin (i, last));
        stack[i + r] = static_cast<uint8> (p);
        sum += p * static_cast<uint32> (r + 1 - i);
        inSum += p;
    }

    auto stackPointer = r;
    auto readIndex = jmin (r, last);

    for (int x = 0; x < count; ++x)
    {
        at (x) = static_cast<uint8> ((sum * mul) >> shr);

        // Moving on by one pixel lowers the weight of the centre and everything behind it by 1, so
        // outSum has to come off before the oldest value leaves it.
        sum -= outSum;

        // Finds the oldest slot, r places behind the centre in the ring. At r = 2 (div 5) with
        // stackPointer 2 this is 5, which wraps to 0.
        auto stackStart = stackPointer + div - r;

        if (stackStart >= div)
            stackStart -= div;

        outSum -= stack[stackStart];

        if (readIndex < last)
            ++readIndex;

        // The pixel ahead has not been written yet (it lies r + 1 past x), except on the last step,
        // whose stack update no output reads.
        const auto incoming = at (readIndex);
        stack[stackStart] = incoming;
        inSum += incoming;
        sum += inSum;

        if (++stackPointer >= div)
            stackPointer = 0;

        // The new centre changes sides, from the values ahead to those whose weight falls.
        const auto outgoing = stack[stackPointer];
        outSum += outgoing;
        inSum -= outgoing;
    }
}

Rectangle<int> grownBy (Rectangle<int> r, int amount) noexcept
{
    const auto grown = Rectangle<int> (r.getX() - amount, r.getY() - amount,
                                       r.getWidth() + 2 * amount, r.getHeight() + 2 * amount);
    // A negative amount can shrink the rectangle past nothing: a width of 6 with amount -4 gives
    // -2, which becomes 0.
    return grown.withSize (jmax (0, grown.getWidth()), jmax (0, grown.getHeight()));
}

Rectangle<int> getShapeBounds (const Path& path)
{
    return path.getBounds().getSmallestIntegerContainer();
}

bool isTooSmall (Rectangle<int> area) noexcept
{
    return area.getWidth() <= 2 || area.getHeight() <= 2;
}

/** The shape drawn into the mask, moved so that the mask's top-left is the area's top-left. */
AffineTransform toMask (const QsShadowStyle& style, Rectangle<int> area) noexcept
{
    // A shape point at x = 10 with offset 3 and an area starting at 5 lands at 8 in the mask.
    return AffineTransform::translation (static_cast<float> (style.offsetX - area.getX()),
                                         static_cast<float> (style.offsetY - area.getY()));
}

PathStrokeType spreadStroke (int spread)
{
    // A stroke is centred on the outline, so half its width falls outside: a spread of 3 gives a 6
    // pixel stroke that widens the shape by 3.
    return PathStrokeType (2.0f * static_cast<float> (spread), PathStrokeType::mitered, PathStrokeType::butt);
}

void blurMask (Image& mask, int radius)
{
    // The check is needed because stackBlurAlphaImage raises small radii to 2 and would soften a
    // shadow that asks for no blur.
    if (radius > 0)
        stackBlurAlphaImage (mask, radius);
}

} // namespace

QsShadowStyle& setShadowParams (QsShadowStyle& style, Colour colour, Point<int> offset, int radius, int spread)
{
    style.colour = colour.getARGB();
    style.offsetX = offset.x;
    style.offsetY = offset.y;
    style.radius = radius;
    style.spread = spread;
    return style;
}

Rectangle<int> getDropShadowArea (const QsShadowStyle& style, const Path& path, Rectangle<int> clipBounds)
{
    const auto reach = style.getReach();
    const auto moved = getShapeBounds (path).translated (style.offsetX, style.offsetY);
    // The clip is grown as well, since shape pixels just outside it still blur into the visible
    // part.
    return grownBy (moved, reach).getIntersection (grownBy (clipBounds, reach));
}

Rectangle<int> getInsetShadowArea (const QsShadowStyle& style, const Path& path, Rectangle<int> clipBounds)
{
    const auto reach = style.getReach();
    const auto shape = getShapeBounds (path);
    const auto around = grownBy (shape, reach);
    const auto aroundMoved = grownBy (shape.translated (style.offsetX, style.offsetY), reach);

    // An empty rectangle is left out, so that its position cannot stretch the area.
    const auto both = around.isEmpty() ? aroundMoved
                                       : (aroundMoved.isEmpty() ? around : around.getUnion (aroundMoved));
    return both.getIntersection (grownBy (clipBounds, reach));
}

void drawShadowForShapeWithMode (const QsShadowStyle& style, Graphics& g, const Path& path, bool drawUnderShape)
{
    const auto area = getDropShadowArea (style, path, g.getClipBounds());

    if (isTooSmall (area))
        return;

    auto mask = makeShadowMask (area.getWidth(), area.getHeight());

    {
        // The inner scope ends this context before the blur opens the mask's pixels.
        Graphics maskGraphics (mask);
        maskGraphics.setColour (Colours::white);
        maskGraphics.fillPath (path, toMask (style, area));

        if (style.spread > 0)
            maskGraphics.strokePath (path, spreadStroke (style.spread), toMask (style, area));
    }

    blurMask (mask, style.radius);

    if (drawUnderShape)
    {
        g.setColour (Colour (style.colour));
        // The final true makes the mask act as a stencil for the current colour instead of being
        // copied as an image.
        g.drawImageAt (mask, area.getX(), area.getY(), true);
        return;
    }

    // With even-odd filling, points inside both the rectangle and the shape are crossed twice and
    // drop out, which leaves the area around the unmoved shape as the clip.
    Path outside (path);
    outside.addRectangle (area);
    outside.setUsingNonZeroWinding (false);

    Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (outside);
    g.setColour (Colour (style.colour));
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}

void drawShadowForShape (const QsShadowStyle& style, Graphics& g, const Path& path)
{
    const auto area = getInsetShadowArea (style, path, g.getClipBounds());

    if (isTooSmall (area))
        return;

    auto mask = makeShadowMask (area.getWidth(), area.getHeight());

    {
        Path outsideMoved (path);
        outsideMoved.applyTransform (toMask (style, area));
        // Copied before the rectangle is added, because the spread stroke below must follow the
        // shape's outline alone and not the mask's border.
        Path everythingElse (outsideMoved);
        everythingElse.addRectangle (0.0f, 0.0f, static_cast<float> (area.getWidth()), static_cast<float> (area.getHeight()));
        // Even-odd filling leaves the moved shape as a hole. With offsetY 4 the hole sits 4 pixels
        // lower, so a strip along the shape's top edge is filled and shows as the shadow.
        everythingElse.setUsingNonZeroWinding (false);

        Graphics maskGraphics (mask);
        maskGraphics.setColour (Colours::white);
        maskGraphics.fillPath (everythingElse);

        // A spread of 1 would only thicken the edge by half a pixel each way; it is not drawn.
        if (style.spread > 1)
            maskGraphics.strokePath (outsideMoved, spreadStroke (style.spread));
    }

    blurMask (mask, style.radius);

    Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (path);
    g.setColour (Colour (style.colour));
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}

void stackBlurAlphaPixels (Image::BitmapData& pixels, int radius)
{
    const auto width = pixels.width;
    const auto height = pixels.height;

    // stackBlurLine reads its first pixel unconditionally, so it needs a count of at least 1.
    if (width <= 0 || height <= 0)
        return;

    const auto r = jlimit (2, 254, radius);
    const auto mul = static_cast<uint64> (qs_shadow_detail::getStackBlurMultiplier (r));
    const auto shr = qs_shadow_detail::getStackBlurShift (r);

    std::array<uint8, 2 * 254 + 1> stack {};

    for (int y = 0; y < height; ++y)
        stackBlurLine (pixels.getLinePointer (y), width, pixels.pixelStride, r, stack.data(), mul, shr);

    // A column is a line whose neighbouring pixels lie lineStride bytes apart. It reads the rows'
    // results, which makes the blur two-dimensional.
    for (int x = 0; x < width; ++x)
        stackBlurLine (pixels.getPixelPointer (x, 0), height, pixels.lineStride, r, stack.data(), mul, shr);
}

void stackBlurAlphaImage (Image& image, int radius)
{
    if (! image.isValid() || image.getFormat() != Image::SingleChannel)
        return;

    Image::BitmapData pixels (image, Image::BitmapData::readWrite);
    stackBlurAlphaPixels (pixels, radius);
}

} // namespace juce
