#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{

/** One soft shadow: colour, displacement, blur radius and spread, in pixels. A plain value. */
struct QsShadowStyle
{
    uint32 colour = 0xFF000000; ///< ARGB, alpha included
    int32 offsetX = 0;          ///< horizontal displacement of the shadow
    int32 offsetY = 0;          ///< vertical displacement
    int32 radius = 0;           ///< blur radius; 0 or less: no blur
    int32 spread = 0;           ///< widening of the shape before blurring

    /** How far the shadow reaches beyond the shape's bounds on every side: radius + spread + 1. */
    int getReach() const noexcept { return radius + spread + 1; }
};

/** Fills the record (offset as an integer point) and returns it. */
QsShadowStyle& setShadowParams (QsShadowStyle& style, Colour colour, Point<int> offset, int radius, int spread);

/** Drop shadow of the path, in the graphics context's coordinates, with its transform and clip.
    drawUnderShape true paints the whole shadow and leaves the context's colour set to the shadow
    colour; false paints only the part outside the shape (so a translucent shape drawn on top is not
    darkened by its own shadow) and restores the context's state. Message thread or any thread that
    owns the context. */
void drawShadowForShapeWithMode (const QsShadowStyle& style, Graphics& g, const Path& path, bool drawUnderShape);

/** Inset shadow of the path: the shadow colour shows inside the shape along the edges the offset
    points away from. Restores the context's state. */
void drawShadowForShape (const QsShadowStyle& style, Graphics& g, const Path& path);

/** In-place stack blur of every channel-0 byte of a single-channel image; the radius is limited to
    2 ... 254 (1 blurs like 2). Images of other formats are left alone. */
void stackBlurAlphaImage (Image& image, int radius);

/** The same blur on a region of pixel data (its pixel and line strides are honoured). */
void stackBlurAlphaPixels (Image::BitmapData& pixels, int radius);

/** The area (in the context's coordinates) that the mask of a drop shadow covers: the shape's
    integer bounds moved by the offset and grown by the reach, limited to the clip bounds grown by the
    reach. Nothing is drawn when it is 2 pixels or less in either direction. */
Rectangle<int> getDropShadowArea (const QsShadowStyle& style, const Path& path, Rectangle<int> clipBounds);

/** The area the mask of an inset shadow covers: the union of the shape's integer bounds grown by the
    reach and of the same moved by the offset, limited like the drop shadow's. */
Rectangle<int> getInsetShadowArea (const QsShadowStyle& style, const Path& path, Rectangle<int> clipBounds);

namespace qs_shadow_detail
{
/** The stack blur's multiplier and shift for a radius 0 ... 254: mul / 2^shr approximates
    1 / (radius + 1)^2, the inverse of the sum of the stack's weights. */
int getStackBlurMultiplier (int radius) noexcept;
int getStackBlurShift (int radius) noexcept;
} // namespace qs_shadow_detail

} // namespace juce
