/*
 * Tracks a bar's level and peak and invalidates only the columns a change affects. Both values
 * pass through the shared translator to become pixel positions, which the subclass's painting uses
 * as well.
 */
#include "Dialwise/widgets/Dwis_GainMonitor.h"

#include "Dialwise/widgets/KMeterPalette.h"

#include <algorithm>
#include <cmath>
#include <limits>

Dwis_GainMonitor::Dwis_GainMonitor (const DbToDimensionTranslator& t, Dwis_ClippDiode* diode)
    : translator (t), pairedDiode (diode)
{
    setOpaque (false);
}

void Dwis_GainMonitor::setLevels (float newValue, float newPeakValue)
{
    if (newValue != value)
    {
        // Taken before the assignment: the strip between the old and new ends is all that changes.
        const auto before = translator.dbToPixels (value);
        value = newValue;
        repaintColumns (before, translator.dbToPixels (value));
    }

    if (newPeakValue != peakValue)
    {
        const auto before = getPeakMarkerX();
        peakValue = newPeakValue;

        if (showPeak)
        {
            // The old and new marker places are invalidated separately, so the columns between
            // them are not added. A hidden marker needs neither, though its value is still stored.
            repaintColumns (before, before + peakMarkerWidth);
            const auto after = getPeakMarkerX();
            repaintColumns (after, after + peakMarkerWidth);
        }
    }
}

void Dwis_GainMonitor::setShowPeak (bool shouldShow)
{
    if (shouldShow == showPeak)
        return;

    showPeak = shouldShow;
    // Invalidated in both cases, as hiding must erase the marker too.
    const auto x = getPeakMarkerX();
    repaintColumns (x, x + peakMarkerWidth);
}

float Dwis_GainMonitor::getPeakMarkerX() const noexcept
{
    const auto pk = translator.dbToPixels (peakValue);
    const auto half = peakMarkerWidth * 0.5f;
    const auto length = translator.dbToPixels (std::numeric_limits<float>::max()); // the scale's far end
    // Keeps the whole marker on the scale. With a length of 200 and a width of 4, a peak at 199 is
    // centred at 198 and one at 1 is centred at 2.
    const auto centre = half > pk ? half : std::min (length - half, pk);
    return centre - half;
}

void Dwis_GainMonitor::paintPeakMarker (juce::Graphics& g) const
{
    if (! showPeak)
        return;

    g.setColour (KMeterPalette::peakMarker);
    g.fillRect (juce::Rectangle<float> (getPeakMarkerX(), 0.0f, peakMarkerWidth, static_cast<float> (getHeight())));
}

void Dwis_GainMonitor::repaintColumns (float fromPx, float toPx)
{
    // A pixel on either side takes in the antialiased edges of fractional fills.
    const auto left = static_cast<int> (std::floor (std::min (fromPx, toPx))) - 1;
    const auto right = static_cast<int> (std::ceil (std::max (fromPx, toPx))) + 1;
    repaint (left, 0, right - left, getHeight());
}
