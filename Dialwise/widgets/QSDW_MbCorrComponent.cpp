/*
 * Draws a row of correlation bars and keeps the repainting small. Each updateBands call smooths
 * the values, works out the new bar rectangles and collects in frameArea the spans that differ
 * from barBounds; paint then restores the background from a cached layer and draws bars and grid
 * over it. A change of size or of the number of bands with a reading invalidates that layer and
 * repaints everything. The layout from resized must exist before updateBands can place bars.
 */
#include "Dialwise/widgets/QSDW_MbCorrComponent.h"

#include "Dialwise/widgets/QSDW_FrameTicker.h"
#include "Dialwise/widgets/QSDW_MeterPalette.h"

#include <algorithm>
#include <cmath>

// The parameter id is computed from the member side, so side has to stay declared before it: 316 +
// 13 * 1 = 329 for the right screen.
template <int Variant>
QSDW_MbCorrComponent<Variant>::QSDW_MbCorrComponent (Dwis_ParamsManager& manager, int sideIndex)
    : params (manager), side (sideIndex == 0 ? 0 : 1), standardColoursParamId (316 + 13 * side)
{
    setName ("Correlation new view");
    setOpaque (true);
    ruler.markDirty();
    params.addNaListener (this, standardColoursParamId, false);
}

template <int Variant>
QSDW_MbCorrComponent<Variant>::~QSDW_MbCorrComponent()
{
    params.removeNaListener (this, standardColoursParamId);
}

template <int Variant>
void QSDW_MbCorrComponent<Variant>::paramChanged (int id, juce::var value)
{
    if (id != standardColoursParamId)
        return;

    useStandardColours = static_cast<bool> (value);

    // Frames repaint only what moves: every bar is drawn again now.
    repaint();
}

template <int Variant>
void QSDW_MbCorrComponent<Variant>::setBandsWithReading (int count)
{
    const auto clamped = std::clamp (count, 0, numBands);

    if (clamped == bandsWithReading)
        return;

    bandsWithReading = clamped;
    layOutBandBackgrounds();
    // The cached layer contains both the band backgrounds and the hatching, and the count decides
    // which of the two a band gets.
    layer.invalidate();
    repaint();
}

template <int Variant>
void QSDW_MbCorrComponent<Variant>::updateBands (const std::vector<float>& bands, double dt)
{
    frameArea.clear();

    const auto slot = area.getWidth() / static_cast<float> (numBands);
    const auto width = 0.9f * slot;
    const auto halfHeight = area.getHeight() / 2.0f;
    const auto centre = area.getY() + halfHeight;
    const auto bottom = area.getBottom();
    // The share depends on the elapsed time, so the speed of the bars does not hang on the frame
    // rate. With a share of 0.5, a bar at 0 heading for 0.8 goes to 0.4, then 0.6.
    const auto smoothing = QSDW_FrameTicker::shareAfter (0.5f, dt);

    for (size_t i = 0; i < static_cast<size_t> (numBands); ++i)
    {
        // A band the record lacks, or a value that is not a number, reads as no correlation. A band
        // without a reading shows no bar; once it has one again, its bar grows from the centre.
        const auto value = i < bands.size() && std::isfinite (bands[i]) ? bands[i] : 0.0f;
        auto& smoothed = smoothedBands[i];
        smoothed = static_cast<int> (i) < bandsWithReading ? smoothed + (value - smoothed) * smoothing : 0.0f;

        // Maps +1 to the top, 0 to the centre and -1 to the bottom. In an area from 8 to 208, a
        // value of 0.5 gives y = 58 and a bar from 58 to the centre at 108.
        const auto y = area.getY() + (1.0f - smoothed) * halfHeight;
        const auto x = (slot - width) * 0.5f + area.getX() + static_cast<float> (i) * slot;
        juce::Rectangle<float> bar;

        // Only the drawn bar is limited to its half; the smoothed value itself may stay beyond 1.
        if (y < area.getY())
            bar = { x, area.getY(), width, halfHeight };
        else if (y < centre)
            bar = { x, y, width, centre - y };
        else if (y < bottom)
            bar = { x, centre, width, y - centre };
        else
            bar = { x, centre, width, halfHeight };

        // The bar grows or shrinks from the centre line: only the span between its old and new
        // ends changes.
        if (const auto old = barBounds[i]; old != bar)
        {
            // Bars that stay above the centre share their bottom edge, and those below it their
            // top edge, so only the moving end is repainted: a top going from 58 to 48 gives a
            // span 10 high. A bar that crosses the centre, or the first one after a resize, takes
            // the whole stretch from old to new.
            const auto from = std::min (old.getY(), bar.getY()), to = std::max (old.getBottom(), bar.getBottom());
            const auto changed = old.getY() == bar.getY() ? juce::Rectangle<float> (x, std::min (old.getBottom(), bar.getBottom()), width,
                                                                                    std::abs (old.getBottom() - bar.getBottom()))
                               : old.getBottom() == bar.getBottom() ? juce::Rectangle<float> (x, from, width, std::abs (old.getY() - bar.getY()))
                                                                    : juce::Rectangle<float> (x, from, width, to - from);
            // One pixel more on each side, rounded outwards, covers the partly filled pixels at
            // fractional bar edges.
            frameArea.addWithoutMerging (changed.expanded (1.0f).getSmallestIntegerContainer());
        }

        barBounds[i] = bar;
    }

    for (const auto& changed : frameArea)
        repaint (changed);
}

template <int Variant>
void QSDW_MbCorrComponent<Variant>::resized()
{
    area = { 40.0f, 8.0f, static_cast<float> (getWidth()) - 80.0f, static_cast<float> (getHeight()) - 38.0f };
    ruler.setSize (0, 0, getWidth(), getHeight());
    layer.invalidate();

    const auto slot = area.getWidth() / static_cast<float> (numBands);
    const auto backgroundWidth = 0.95f * slot;

    for (size_t i = 0; i < bandSlots.size(); ++i)
        bandSlots[i] = { static_cast<float> (i) * slot + (slot - backgroundWidth) * 0.5f + 40.0f, 8.0f, backgroundWidth, area.getHeight() };

    layOutBandBackgrounds();

    barGradient = QSDW_MeterPalette::standardBarGradient (8.0f, area.getBottom());
    // Emptied bounds differ from the next computed bars, so the next update lays out and repaints
    // every band. The smoothed values are kept, and the bars go on from where they were.
    barBounds.fill ({});

    std::array<juce::Rectangle<float>, numBands> slots;
    const auto barWidth = 0.9f * slot;

    // These slots use the same 0.9 width and x formula as the bars in updateBands; the two must be
    // changed together.
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = { (slot - barWidth) * 0.5f + area.getX() + static_cast<float> (i) * slot, area.getY(), barWidth, area.getHeight() };

    barPainter.setLayout (area.getSmallestIntegerContainer(), barGradient, slots.data(), numBands);
    frameArea.clear();
    repaint();
}

template <int Variant>
void QSDW_MbCorrComponent<Variant>::layOutBandBackgrounds()
{
    bandBackgrounds.clear();

    for (int i = 0; i < bandsWithReading; ++i)
        bandBackgrounds.addRectangle (bandSlots[static_cast<size_t> (i)]);
}

template <int Variant>
void QSDW_MbCorrComponent<Variant>::drawNoReadingSlots (juce::Graphics& g) const
{
    // Diagonal hatching, a pitch apart, over the slot's whole height.
    constexpr auto pitch = 8.0f;
    g.setColour (QSDW_MeterPalette::noReading);

    for (int i = bandsWithReading; i < numBands; ++i)
    {
        const auto slot = bandSlots[static_cast<size_t> (i)];
        const juce::Graphics::ScopedSaveState saved (g);
        // The hatch lines start and end outside the slot, so they are clipped to it; the saved
        // state lifts the clip again before the next band.
        g.reduceClipRegion (slot.getSmallestIntegerContainer());

        // Each line rises by the slot's height over the same width, at 45 degrees. Starting one
        // height to the left lets the lines fill the upper left corner too.
        for (auto x = slot.getX() - slot.getHeight(); x < slot.getRight(); x += pitch)
            g.drawLine (x, slot.getBottom(), x + slot.getHeight(), slot.getY(), 1.5f);

        g.drawRect (slot, 1.0f);
    }
}

template <int Variant>
void QSDW_MbCorrComponent<Variant>::paint (juce::Graphics& g)
{
    // The labels are part of the cached layer, so it has to be rendered again once their path is
    // out of date.
    if (ruler.isLabelPathDirty())
        layer.invalidate();

    const auto renderBackground = [this] (juce::Graphics& background)
    {
        background.fillAll (ScreenPalette::background);
        background.setColour (QSDW_MeterPalette::bandBackground);
        background.fillPath (bandBackgrounds);
        drawNoReadingSlots (background);
        background.setColour (ruler.labelColour);
        background.fillPath (ruler.getLabelPath());
    };

    // A frame's paint covers only the spans that moved: each is filled from the layer.
    const auto inFrame = layer.paint (g, getLocalBounds(), frameArea, renderBackground);

    barPainter.paint (g, barBounds.data(), numBands, useStandardColours, ScreenPalette::amber, inFrame ? &frameArea : nullptr);

    // The grid is drawn after the bars so that its lines stay visible across them, which is why it
    // is not in the layer.
    g.setColour (ruler.gridColour);

    for (const auto& line : ruler.getGridLines())
        g.fillRect (line);
}

// The member definitions live here and the header declares these instances extern, so a further
// variant needs a line in both places.
template class QSDW_MbCorrComponent<0>;
template class QSDW_MbCorrComponent<1>;
template class QSDW_MbCorrComponent<2>;
