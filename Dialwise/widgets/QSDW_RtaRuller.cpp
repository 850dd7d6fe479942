/*
 * Builds the text and line shapes of the spectrum scale from the ruler's size and floor. Labels
 * and grid lines both take their heights from levelLineY, which keeps each text beside its line.
 */
#include "Dialwise/widgets/QSDW_RtaRuller.h"

#include "framework/metering/SpectrumBandAnalyser.h"
#include "shared/kit/TextOutlines.h"

#include <array>

QSDW_RtaRuller::QSDW_RtaRuller() : scaleFont (typefaces.getFont (juce::QsTypefaceResolver::Face::regular, 14.0f))
{
}

juce::String QSDW_RtaRuller::bandLabel (int band)
{
    const auto hz = juce::qs::dsp_meter::SpectrumBandAnalyser::bandCentreHz (band);

    if (juce::roundToInt (hz) < 1000)
        return juce::String (juce::roundToInt (hz));

    // Two figures from 1 kHz on: "1k1" below 10 kHz, "13k" above.
    const auto tenths = juce::roundToInt (hz / 100.0);

    // Rounding can carry over a limit, so the rounded figure decides: 1120 Hz gives 11 tenths and
    // "1k1", 2000 Hz gives "2k", and 9960 Hz gives 100 tenths and so falls through to "10k".
    if (tenths < 100)
        return juce::String (tenths / 10) + "k" + (tenths % 10 != 0 ? juce::String (tenths % 10) : juce::String());

    return juce::String (juce::roundToInt (hz / 1000.0)) + "k";
}

juce::StringArray QSDW_RtaRuller::levelLabels (float minDb)
{
    const auto floor = juce::roundToInt (minDb);

    // Floors between the steps take the next set above: -60 gets the labels that end at -48.
    if (floor <= -96)
        return { "-24", "-48", "-72", "-96" };

    if (floor <= -48)
        return { "-12", "-24", "-36", "-48" };

    return { "-6", "-12", "-18", "-24" };
}

float QSDW_RtaRuller::levelLineY (int k, float height) noexcept
{
    // A quarter of the span from y = 9 to the rounded height - 32. For a height of 309 the spacing
    // is 67, so the lines lie at 9, 76, 143, 210 and 277.
    const auto c = (static_cast<float> (juce::roundToInt (height - 32.0f)) - 9.0f) / 4.0f;
    return 9.0f + static_cast<float> (k) * c;
}

std::array<juce::Rectangle<float>, 5> QSDW_RtaRuller::getGridLines() const noexcept
{
    std::array<juce::Rectangle<float>, 5> lines;

    // Half a pixel up centres the one-pixel line on its y.
    for (size_t k = 0; k < lines.size(); ++k)
        lines[k] = { 40.0f, levelLineY (static_cast<int> (k), rulerHeight) - 0.5f, rulerWidth - 80.0f, 1.0f };

    return lines;
}

void QSDW_RtaRuller::buildGridPath (juce::Path& path)
{
    path.clear();

    for (const auto& line : getGridLines())
        path.addRectangle (line);
}

void QSDW_RtaRuller::buildLabelPath (juce::Path& path)
{
    path.clear();

    juce::StringArray bands;

    for (int i = 0; i < numBands; ++i)
        bands.add (bandLabel (i));

    addBandLabels (path, bands);

    auto levels = levelLabels (minDb);
    // With "0 dB" in front, the index of each text equals the k of its line.
    levels.insert (0, "0 dB");
    addLevelLabels (path, levels);
}

void QSDW_RtaRuller::addBandLabels (juce::Path& path, const juce::StringArray& texts) const
{
    const auto rows = std::array { static_cast<float> (juce::roundToInt (rulerHeight - 32.0f)),
                                   static_cast<float> (juce::roundToInt (rulerHeight - 20.0f)) };

    // Boxes are 33 wide but only 23 apart, so neighbours would collide in one row; within a row
    // they are 46 apart, which leaves 13 pixels free.
    for (int i = 0; i < texts.size(); ++i)
        juce::addFittedTextToPath (path, scaleFont, texts[i], static_cast<float> (juce::roundToInt (23.0f * static_cast<float> (i) + 35.0f)),
                                   rows[static_cast<size_t> (i % 2)], 33.0f, 20.0f, juce::Justification::centred, 1, 0.0f, false);
}

void QSDW_RtaRuller::addLevelLabels (juce::Path& path, const juce::StringArray& texts) const
{
    for (int k = 0; k < texts.size(); ++k)
    {
        // The label box is centred 10 pixels below its line, less one.
        const auto y = levelLineY (k, rulerHeight) - 10.0f;
        // Left texts are aligned right and right texts left, so both sit against the grid.
        juce::addFittedTextToPath (path, scaleFont, texts[k], 0.0f, y, 38.0f, 20.0f, juce::Justification::centredRight, 1, 0.0f, false);
        juce::addFittedTextToPath (path, scaleFont, texts[k], rulerWidth - 38.0f, y, 38.0f, 20.0f, juce::Justification::centredLeft, 1, 0.0f, false);
    }
}
