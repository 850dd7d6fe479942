#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The part of a live meter's drawing that changes only with its layout (face, scale labels, dim
    LEDs), kept as an image at the pixel scale the meter is painted at, so that a frame copies it
    instead of filling its paths again. It is drawn again after `invalidate` (the owner's layout) and
    when the editor's scale changes.

    Message thread (the owner's paint). */
class QSDW_LayerCache
{
public:
    /** Whether the layer covers every pixel of its area (no alpha). */
    explicit QSDW_LayerCache (bool isOpaque) : opaque (isOpaque) {}

    void invalidate() noexcept { valid = false; }

    /** Draws the layer over `area` (the owner's coordinates), first rendering it with `render
        (Graphics&)` in the owner's coordinates when it is out of date. */
    template <typename Render>
    void draw (juce::Graphics& g, juce::Rectangle<int> area, Render&& render)
    {
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

        if (area.isEmpty())
            return;

        if (! valid || scale != renderedScale || area != renderedArea)
        {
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

        g.drawImageTransformed (image, juce::AffineTransform::scale (static_cast<float> (area.getWidth()) / static_cast<float> (image.getWidth()),
                                                                     static_cast<float> (area.getHeight()) / static_cast<float> (image.getHeight()))
                                           .translated (area.getPosition().toFloat()));
    }

    /** The rendered image (invalid before the first draw). */
    const juce::Image& getImage() const noexcept { return image; }

private:
    const bool opaque;
    juce::Image image;
    juce::Rectangle<int> renderedArea;
    float renderedScale = 0.0f;
    bool valid = false;
};
