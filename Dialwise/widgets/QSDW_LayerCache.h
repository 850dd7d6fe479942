#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The part of a live meter's drawing that changes only with its layout (face, scale labels, dim
    LEDs, the bars' colours at full height), kept as an image at the pixel scale the meter is
    painted at, so that a frame copies it instead of filling its paths again. It is rendered again
    after `invalidate` (the owner's layout) and when the editor's scale changes.

    Two ways to copy it. A frame repaints many small spans; JUCE's renderer clips a drawn image (or a
    filled path) to such an area through an edge table, at a cost that grows with the image's height
    times the number of spans, whereas a whole-pixel rectangle filled with the image as a tiled fill
    is clipped as a list of rectangles, at almost no cost, but copies each pixel more slowly. So the
    owner fills the frame's spans (`fill`) when the area to paint lies within them
    (`clipLiesWithin`), and draws the image (`draw`) for any other paint (a layout, a window
    uncovered), whose area is plain.

    Message thread (the owner's paint). */
class QSDW_LayerCache
{
public:
    /** Whether the layer covers every pixel of its area (no alpha). */
    explicit QSDW_LayerCache (bool isOpaque) : opaque (isOpaque) {}

    void invalidate() noexcept { valid = false; }

    /** Draws the whole layer (`area`, the owner's coordinates) where it meets the clip; first
        renders it with `render (Graphics&)`, in the owner's coordinates, when it is out of date. */
    template <typename Render>
    void draw (juce::Graphics& g, juce::Rectangle<int> area, Render&& render)
    {
        if (area.isEmpty() || ! g.clipRegionIntersects (area))
            return;

        update (g, area, render);
        g.drawImageTransformed (image, toOwner (area));
    }

    /** Fills `part` (whole pixels of the owner's coordinates) with the layer as it lies there, where
        it meets the clip. Leaves the graphics' fill set to the layer. */
    template <typename Render>
    void fill (juce::Graphics& g, juce::Rectangle<int> area, juce::Rectangle<int> part, Render&& render)
    {
        part = part.getIntersection (area);

        if (part.isEmpty() || ! g.clipRegionIntersects (part))
            return;

        update (g, area, render);
        g.setFillType (juce::FillType (image, toOwner (area)));
        g.fillRect (part);
    }

    /** Paints the layer as the paint asks: a frame's spans (`frameArea`) filled one by one when all
        that is to be painted lies within them, else the whole layer. Returns whether it was a frame's. */
    template <typename Render>
    bool paint (juce::Graphics& g, juce::Rectangle<int> area, const juce::RectangleList<int>& frameArea, Render&& render)
    {
        if (! clipLiesWithin (g, frameArea))
        {
            draw (g, area, render);
            return false;
        }

        for (const auto& span : frameArea)
            fill (g, area, span, render);

        return true;
    }

    /** Whether every pixel the graphics may paint lies within the rectangles. */
    static bool clipLiesWithin (juce::Graphics& g, const juce::RectangleList<int>& rectangles)
    {
        if (rectangles.isEmpty())
            return false;

        const juce::Graphics::ScopedSaveState state (g);

        for (const auto& r : rectangles)
            g.excludeClipRegion (r);

        return g.isClipEmpty();
    }

    /** The rendered image (invalid before the first draw). */
    const juce::Image& getImage() const noexcept { return image; }

private:
    template <typename Render>
    void update (juce::Graphics& g, juce::Rectangle<int> area, Render& render)
    {
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

        if (valid && scale == renderedScale && area == renderedArea)
            return;

        const auto width = juce::jmax (1, juce::roundToInt (static_cast<float> (area.getWidth()) * scale));
        const auto height = juce::jmax (1, juce::roundToInt (static_cast<float> (area.getHeight()) * scale));

        if (! image.isValid() || image.getWidth() != width || image.getHeight() != height)
            image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, width, height, true);
        else
            image.clear (image.getBounds());

        juce::Graphics layer (image);
        layer.addTransform (juce::AffineTransform::translation (static_cast<float> (-area.getX()), static_cast<float> (-area.getY()))
                                .scaled (static_cast<float> (width) / static_cast<float> (area.getWidth()),
                                         static_cast<float> (height) / static_cast<float> (area.getHeight())));
        render (layer);

        renderedScale = scale;
        renderedArea = area;
        valid = true;
    }

    /** From the image's pixels to the owner's coordinates. */
    juce::AffineTransform toOwner (juce::Rectangle<int> area) const
    {
        return juce::AffineTransform::scale (static_cast<float> (area.getWidth()) / static_cast<float> (image.getWidth()),
                                             static_cast<float> (area.getHeight()) / static_cast<float> (image.getHeight()))
            .translated (area.getPosition().toFloat());
    }

    const bool opaque;
    juce::Image image;
    juce::Rectangle<int> renderedArea;
    float renderedScale = 0.0f;
    bool valid = false;
};
