/*
 * Fills bars straight from the current colour or gradient or, for gradient bars under a frame's
 * spans, splits each covered part into thin solid strips at its ends and whole rows copied from a
 * cached image. The layout call stores the area, gradient and slots that the image is drawn from
 * and invalidates the old image, so it has to come before a gradient paint.
 */
#include "Dialwise/widgets/QSDW_BarPainter.h"

#include <cmath>

void QSDW_BarPainter::setLayout (juce::Rectangle<int> barArea, const juce::ColourGradient& gradient, const juce::Rectangle<float>* slots, int numSlots)
{
    area = barArea;
    colours = gradient;
    slotRects.clearQuick();
    slotRects.addArray (slots, numSlots);
    lit.invalidate();
}

void QSDW_BarPainter::paint (juce::Graphics& g, const juce::Rectangle<float>* bars, int numBars, bool useGradient, juce::Colour flat,
                             const juce::RectangleList<int>* frameSpans)
{
    if (useGradient)
        g.setGradientFill (colours);
    else
        g.setColour (flat);

    for (int i = 0; i < numBars; ++i)
    {
        const auto& bar = bars[i];

        if (bar.isEmpty() || ! g.clipRegionIntersects (bar.getSmallestIntegerContainer()))
            continue;

        if (! useGradient || frameSpans == nullptr)
        {
            g.fillRect (bar);
            continue;
        }

        for (const auto& span : *frameSpans)
            if (const auto part = bar.getIntersection (span.toFloat()); ! part.isEmpty())
                fillGradientBarIn (g, part);
    }
}

void QSDW_BarPainter::fillGradientBarIn (juce::Graphics& g, juce::Rectangle<float> bar)
{
    // A part from y = 10.3 to 20.6 gives firstRow 11 and endRow 20: strips at 10.3 to 11 and 20 to
    // 20.6, and rows 11 to 19 from the image.
    const auto top = bar.getY(), bottom = bar.getBottom();
    const auto firstRow = std::ceil (top), endRow = std::floor (bottom);
    const auto gradientHeight = colours.point2.y - colours.point1.y;

    const auto sliver = [&] (float y0, float y1)
    {
        if (y1 <= y0)
            return;

        const auto middle = (y0 + y1) / 2.0f;
        // The colour is taken at the strip's middle; a gradient without height uses its start
        // colour instead of dividing by zero.
        g.setColour (colours.getColourAtPosition (gradientHeight != 0.0f ? (middle - colours.point1.y) / gradientHeight : 0.0));
        g.fillRect (juce::Rectangle<float> (bar.getX(), y0, bar.getWidth(), y1 - y0));
    };

    // No whole row fits: 10.2 to 10.9 gives firstRow 11 and endRow 10, so one strip covers the
    // part.
    if (endRow <= firstRow)
    {
        sliver (top, bottom);
        return;
    }

    sliver (top, firstRow);
    sliver (endRow, bottom);

    // The whole rows from the image, which holds the bar's antialiased left and right edges.
    const auto rows = juce::Rectangle<float> (bar.getX(), firstRow, bar.getWidth(), endRow - firstRow).getSmallestIntegerContainer();

    lit.fill (g, area, rows, [this] (juce::Graphics& image)
    {
        image.setGradientFill (colours);

        for (const auto& slot : slotRects)
            image.fillRect (slot);
    });
}
