/*
 * Turns spectrum band levels into 30 bars with peak markers and repaints only what moved.
 * Parameter callbacks pick the source and the scale; each frame then loads bandData from that
 * source, and updateBars smooths it into rectangles and a list of changed areas, which paint later
 * draws without recomputing them. Geometry comes from resized, so updateBars leaves early until
 * the first layout. Bar tops and marker positions are kept in pixels between frames, as each frame
 * compares the new places with the old ones.
 */
#include "Dialwise/widgets/QSDW_RtaComponent.h"

#include "Dialwise/widgets/QSDW_MeterPalette.h"

#include <algorithm>
#include <limits>

// Any sideIndex other than 0 counts as side 1, which listens to ids 421, 297, 298 and 294. The ids
// are derived from side, so side must stay declared before them in the class.
QSDW_RtaComponent::QSDW_RtaComponent (const QSDW_MeterContext& meterContext, int sideIndex)
    : side (sideIndex == 0 ? 0 : 1),
      nodeEntryParamId (420 + side),
      standardColoursParamId (291 + 6 * side),
      showPeaksParamId (292 + 6 * side),
      scaleParamId (288 + 6 * side),
      params (meterContext.params),
      context (meterContext),
      nodeUpdater (meterContext.nodeUpdater<Shm_Updater_FFT> (420 + side)),
      localPipeline (meterContext.spectrum),
      bandData { std::vector<float> (static_cast<size_t> (numBands), startDb) },
      ticker (meterContext.frames, [this] (double dt) { onFrame (dt); })
{
    setName ("RTA new view");
    setOpaque (true);

    smoothedBands.fill (startDb);
    ruler.labelColour = QSDW_MeterPalette::scaleLabel;
    ruler.gridColour = QSDW_MeterPalette::gridLine;
    ruler.minHz = 25.0f;
    ruler.maxHz = 20000.0f;
    ruler.maxDb = 0.0f;
    ruler.minDb = -96.0f;
    // The response falls at the rate that belongs to the ruler's floor; the two are set together
    // here and in paramChanged.
    fallResponse.setFallRate (returnRateFor (ruler.minDb));
    ruler.markDirty();

    for (const auto id : { nodeEntryParamId, scaleParamId, showPeaksParamId, standardColoursParamId })
        params.addNaListener (this, id, false);
}

QSDW_RtaComponent::~QSDW_RtaComponent()
{
    // This must list the same ids as the constructor, or a registration would outlive the object.
    for (const auto id : { nodeEntryParamId, scaleParamId, showPeaksParamId, standardColoursParamId })
        params.removeNaListener (this, id);
}

std::optional<float> QSDW_RtaComponent::scaleFloorOf (const juce::var& value)
{
    const auto* block = value.getBinaryData();

    if (block == nullptr || block->getSize() != 9)
        return std::nullopt;

    // The byte is read as signed: 0xA0 becomes -96 and 0xD0 becomes -48.
    const auto last = static_cast<std::int8_t> ((*block)[8]);
    return last == -96 ? -96.0f : last == -48 ? -48.0f : -24.0f;
}

float QSDW_RtaComponent::returnRateFor (float floorDb) noexcept
{
    // Each rate crosses its whole scale in three seconds: 96 / 32, 48 / 16 and 24 / 8.
    return floorDb <= -96.0f ? 32.0f : floorDb <= -48.0f ? 16.0f : 8.0f;
}

float QSDW_RtaComponent::levelToY (float db) const noexcept
{
    // Level and floor are both negative inside the scale, so the quotient runs from 0 to 1: with a
    // floor of -96 and a height of 192, -24 dB lies 48 pixels below the top. The result is not
    // clamped; updateBars handles levels outside the area.
    return barArea.getY() + barArea.getHeight() * db / ruler.minDb;
}

//==============================================================================
void QSDW_RtaComponent::paramChanged (int id, juce::var value)
{
    if (id == nodeEntryParamId)
    {
        selectSource (juce::NodeEntry::fromNaValue (value));
    }
    else if (id == scaleParamId)
    {
        // A value of the wrong shape leaves the scale as it was. Labels are part of the cached
        // layer, so it has to be invalidated along with the ruler; the bars move to the new scale
        // at the next frame.
        if (const auto floor = scaleFloorOf (value))
        {
            ruler.minDb = *floor;
            fallResponse.setFallRate (returnRateFor (*floor));
            ruler.markDirty();
            layer.invalidate();
            repaint();
        }
    }
    else if (id == standardColoursParamId || id == showPeaksParamId)
    {
        (id == showPeaksParamId ? showPeaks : useStandardColours) = static_cast<bool> (value);

        // Frames repaint only what moves: every bar and marker is drawn again now.
        repaint();
    }
}

void QSDW_RtaComponent::selectSource (const juce::NodeEntry& entry)
{
    // The two flags say which sources exist. onFrame dereferences the chosen one without a null
    // check, so it depends on the choice respecting them.
    source = chooseMeterSource (entry, context.ownInstanceId(), localPipeline != nullptr, nodeUpdater != nullptr);
}

//==============================================================================
void QSDW_RtaComponent::visibilityChanged()
{
    if (isVisible())
    {
        if (! ticker.isRunning())
        {
            // Levels read before the view was hidden are dropped. The smoothed levels stay, so old
            // bars glide from where they were.
            std::fill (bandData.bands.begin(), bandData.bands.end(), startDb);
            ticker.start (*this);
        }
    }
    else
    {
        ticker.stop();
    }
}

void QSDW_RtaComponent::onFrame (double dt)
{
    // bandData keeps its contents between frames, so after a switch to fallOnly the bars sink from
    // the last levels read.
    switch (source)
    {
        case QSDW_MeterSource::local:    localPipeline->readForCallingThread (bandData); break;
        case QSDW_MeterSource::node:     nodeUpdater->readForCallingThread (bandData); break;
        case QSDW_MeterSource::fallOnly: fallResponse.advance (bandData, dt); break;
    }

    // The readers copy records of the engine's band count; anything else is cut or padded.
    if (bandData.bands.size() != static_cast<size_t> (numBands))
        bandData.bands.resize (static_cast<size_t> (numBands), startDb);

    updateBars (dt);

    for (const auto& area : frameArea)
        repaint (area);
}

void QSDW_RtaComponent::updateBars (double dt)
{
    frameArea.clear();

    if (! laidOut)
        return;

    const auto top = barArea.getY(), height = barArea.getHeight(), bottom = barArea.getBottom();
    const auto slot = barArea.getWidth() / static_cast<float> (numBands);
    const auto barWidth = slot - 2.0f;
    const auto smoothing = QSDW_FrameTicker::shareAfter (0.5f, dt);
    const auto peakFall = QSDW_FrameTicker::shareAfter (1.0f / 32.0f, dt);

    for (size_t i = 0; i < static_cast<size_t> (numBands); ++i)
    {
        const auto x = barArea.getX() + 1.0f + static_cast<float> (i) * slot;
        // The old places are saved before they are overwritten, because the repaint span below is
        // measured from them.
        const auto oldBar = barTops[i], oldPeak = peakTops[i];
        auto& smoothed = smoothedBands[i];
        smoothed += (bandData.bands[i] - smoothed) * smoothing;

        const auto y = levelToY (smoothed);
        float peakLevel;

        // Three cases: above the scale, inside it, and at or below the floor. With top 8, bottom
        // 200 and a floor of -96, a level of -24 dB gives y = 56, a marker at 56 and a bar from
        // 60. At y = 198 the bar would start at 202, so it is empty and only the marker shows.
        if (y < top)
        {
            barTops[i] = top;
            barRects[i] = { x, top, barWidth, height };
            peakLevel = top - peakMarkerHeight;
        }
        else if (y < bottom)
        {
            // A gap of a marker's height between the level and the bar.
            barTops[i] = y + peakMarkerHeight;
            barRects[i] = barTops[i] < bottom ? juce::Rectangle<float> (x, barTops[i], barWidth, bottom - barTops[i]) : juce::Rectangle<float>();
            peakLevel = y;
        }
        else
        {
            // A fixed value, so a bar resting under the floor does not count as moved while its
            // smoothed level still changes.
            barTops[i] = bottom + peakMarkerHeight;
            barRects[i] = {};
            peakLevel = bottom;
        }

        auto& peak = peakTops[i];

        // y grows downwards, so this means the level has reached or passed the marker: the marker
        // jumps to it and the hold starts again.
        if (peak >= peakLevel)
        {
            peak = peakLevel;
            peakHeldMs[i] = 0.0f;
        }
        else if (peakHeldMs[i] < peakHoldMs)
        {
            peakHeldMs[i] += static_cast<float> (dt * 1000.0);
        }
        else
        {
            // The fall slows as the marker nears the bottom: 64 pixels above it, one 60 Hz frame
            // moves it 2 pixels. If it drops past the level, the first branch lifts it back at the
            // next frame.
            peak = std::min (peak + (bottom - peak) * peakFall, bottom);
        }

        peakRects[i] = { x, peak, barWidth, peakMarkerHeight };

        // Repaint only the span that changed: between the old and the new top of the bar, and
        // the old and the new place of the marker.
        auto from = std::numeric_limits<float>::max(), to = std::numeric_limits<float>::lowest();

        if (barTops[i] != oldBar)
        {
            from = std::min ({ from, oldBar, barTops[i] });
            // Tops below the area are clipped to the bottom, since nothing is drawn there.
            to = std::max ({ to, std::min (oldBar, bottom), std::min (barTops[i], bottom) });
        }

        if (peak != oldPeak)
        {
            from = std::min ({ from, oldPeak, peak });
            to = std::max ({ to, oldPeak + peakMarkerHeight, peak + peakMarkerHeight });
        }

        // The test fails when nothing moved, as the limits keep their starting values, and when
        // both bar tops lie below the bottom. The extra pixel covers antialiased edges.
        if (from < to)
            frameArea.addWithoutMerging (juce::Rectangle<float> (x, from, barWidth, to - from).expanded (1.0f).getSmallestIntegerContainer());
    }
}

void QSDW_RtaComponent::mouseDown (const juce::MouseEvent&)
{
    // A value past the limit ends the hold, so at the next frame markers above their level start
    // to fall.
    peakHeldMs.fill (peakHoldMs + 1.0f);
}

//==============================================================================
void QSDW_RtaComponent::resized()
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto previous = barArea;
    barArea = { 40.0f, 8.0f, w - 80.0f, h - 38.0f };
    ruler.setSize (0, 0, getWidth(), getHeight());
    layer.invalidate();

    const auto slot = barArea.getWidth() / static_cast<float> (numBands);
    const auto backgroundWidth = 0.95f * slot;
    bandBackgrounds.clear();

    for (int i = 0; i < numBands; ++i)
        bandBackgrounds.addRectangle (40.0f + (slot - backgroundWidth) / 2.0f + static_cast<float> (i) * slot, 8.0f,
                                      backgroundWidth, barArea.getHeight());

    barGradient = QSDW_MeterPalette::standardBarGradient (8.0f, barArea.getBottom());

    std::array<juce::Rectangle<float>, numBands> slots;

    // Same x and width as the bars in updateBars; the two must stay in step.
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = { barArea.getX() + 1.0f + static_cast<float> (i) * slot, barArea.getY(), slot - 2.0f, barArea.getHeight() };

    barPainter.setLayout (barArea.getSmallestIntegerContainer(), barGradient, slots.data(), numBands);

    // The first layout has no earlier area to scale from, so markers start resting on the bottom.
    // laidOut must be set before the updateBars call below, which would otherwise do nothing.
    if (! laidOut)
    {
        barTops.fill (barArea.getBottom());
        peakTops.fill (barArea.getBottom() - peakMarkerHeight);
        laidOut = true;
    }
    else if (previous.getHeight() > 0.0f)
    {
        // The markers keep their place relative to the bar area; the bars follow at the next frame.
        for (auto& peak : peakTops)
            peak = barArea.getY() + (peak - previous.getY()) * barArea.getHeight() / previous.getHeight();
    }

    // Rebuilds the rectangles for the new geometry. The list of changed spans is then dropped
    // because the whole view is repainted.
    updateBars (0.0);
    frameArea.clear();
    repaint();
}

void QSDW_RtaComponent::paint (juce::Graphics& g)
{
    // The layer contains the labels, so a changed label path makes it stale.
    if (ruler.isLabelPathDirty())
        layer.invalidate();

    const auto renderBackground = [this] (juce::Graphics& background)
    {
        background.fillAll (ScreenPalette::background);
        background.setColour (QSDW_MeterPalette::bandBackground);
        background.fillPath (bandBackgrounds);
        background.setColour (ruler.labelColour);
        background.fillPath (ruler.getLabelPath());
    };

    // A frame's paint covers only the spans that moved: each is filled from the layer.
    const auto inFrame = layer.paint (g, getLocalBounds(), frameArea, renderBackground);

    barPainter.paint (g, barRects.data(), numBands, useStandardColours, ScreenPalette::amber, inFrame ? &frameArea : nullptr);

    if (showPeaks)
    {
        g.setColour (ScreenPalette::light);

        for (const auto& peak : peakRects)
            if (g.clipRegionIntersects (peak.getSmallestIntegerContainer()))
                g.fillRect (peak);
    }

    // Grid lines are drawn last, over bars and markers, and so are not part of the layer.
    g.setColour (ruler.gridColour);

    for (const auto& line : ruler.getGridLines())
        g.fillRect (line);
}
