#include "Dialwise/widgets/KMeter_MonitorHorizontal.h"

#include "Dialwise/widgets/KMeterPalette.h"

#include <algorithm>

namespace
{

/** A vertical gradient with the ends colour along both edges and the middle colour from 20 % to 80 %
    of the height: the cylindrical shading of a zone. */
juce::ColourGradient kMeterMonitorZoneGradient (juce::Colour ends, juce::Colour middle, float height)
{
    juce::ColourGradient gradient (ends, 0.0f, 0.0f, ends, 0.0f, height, false);
    gradient.addColour (0.2, middle);
    gradient.addColour (0.8, middle);
    return gradient;
}

} // namespace

std::unique_ptr<KMeter_MonitorHorizontal> makeKMeterBar (const DbToDimensionTranslator& translator, Dwis_ClippDiode* pairedDiode)
{
    return std::make_unique<KMeter_MonitorHorizontal> (translator, pairedDiode);
}

void KMeter_MonitorHorizontal::setStandardColours (bool useStandardColours)
{
    standardColours = useStandardColours;
    resized();
    repaint();
}

void KMeter_MonitorHorizontal::resized()
{
    const auto h = static_cast<float> (getHeight());
    mainGradient = standardColours ? kMeterMonitorZoneGradient (KMeterPalette::standardLowEnds, KMeterPalette::standardLowMiddle, h)
                                   : kMeterMonitorZoneGradient (KMeterPalette::lowEnds, KMeterPalette::lowMiddle, h);
    redGradient = kMeterMonitorZoneGradient (KMeterPalette::redEnds, KMeterPalette::redMiddle, h);
    yellowGradient = kMeterMonitorZoneGradient (KMeterPalette::yellowEnds, KMeterPalette::yellowMiddle, h);
}

void KMeter_MonitorHorizontal::paintBar (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto h = static_cast<float> (height);
    const auto p0 = juce::roundToInt (translator.dbToPixels (0.0f));
    const auto p4 = juce::roundToInt (translator.dbToPixels (4.0f));

    // The zones, faint over the whole bar (a new fill brings back full opacity, so the opacity
    // follows each fill).
    const auto faint = [&g] (const juce::ColourGradient& zone, int x, int w, int h)
    {
        g.setGradientFill (zone);
        g.setOpacity (backgroundOpacity);
        g.fillRect (x, 0, w, h);
    };

    faint (redGradient, p4, width - p4, height);

    if (standardColours)
    {
        faint (yellowGradient, p0, p4 - p0, height);
        faint (mainGradient, 0, p0, height);
    }
    else
    {
        faint (mainGradient, 0, p4, height);
    }

    // The level, bright; a zone above the lower one shows only once the level is strictly inside it.
    const auto level = getValue();
    const auto v = translator.dbToPixels (level);
    const auto fp0 = static_cast<float> (p0);
    const auto fp4 = static_cast<float> (p4);

    if (v > 0.0f)
    {
        g.setGradientFill (mainGradient);
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, std::min (fp4, v), h));

        if (standardColours && level > 0.0f)
        {
            g.setGradientFill (yellowGradient);
            g.fillRect (juce::Rectangle<float> (fp0, 0.0f, v - fp0, h));
        }

        if (level > 4.0f)
        {
            g.setGradientFill (redGradient);
            g.fillRect (juce::Rectangle<float> (fp4, 0.0f, v - fp4, h));
        }
    }

    paintPeakMarker (g);
}
