#include "Dialwise/widgets/QSDW_LufsComponent.h"

#include "Dialwise/Dwis_PluginInstance.h"
#include "Dialwise/link/Shm_Pipeline.h"
#include "Dialwise/meters/LufsTexts.h"
#include "Dialwise/widgets/QSDW_LufsBasicComponent.h"
#include "Dialwise/widgets/QSDW_LufsPalette.h"
#include "Dialwise/widgets/QSDW_LufsPropertySlider.h"
#include "shared/link/NodeEntry.h"

#include <cmath>

namespace
{

// The scale has 28 ticks (27 steps) over the bar's width, at every LU (dB) of the +9 and true-peak
// scales and every second LU of the +18 scale.
constexpr int lufsDisplayTicks = 28;

// A first frame after the bars are shown counts one thirtieth of a second.
constexpr juce::uint32 lufsDisplayFirstFrameMs = 33;

// The scale image is rendered at the physical scale it is drawn at, within these bounds (a
// smaller one would blur, a larger one cost memory for nothing).
constexpr float lufsDisplayMinImageFactor = 0.5f;
constexpr float lufsDisplayMaxImageFactor = 4.0f;

// The short-term readout shows nothing below the absolute gate; the integrated value is none at or
// below it (no gated block yet: it rests at -120).
constexpr float lufsDisplayShortTermFloor = -70.0f;
constexpr float lufsDisplayIntegratedGate = -70.0f;

/** Whether an integrated value is one: a gated block exists. */
bool lufsDisplayIsGated (float integrated) noexcept
{
    return integrated > lufsDisplayIntegratedGate;
}

/** The text of an integrated value, its minimum or its maximum: "---" for the rest values (-120,
    and +120 for a minimum that has no value yet). */
juce::String lufsDisplayIntegratedText (float lufs)
{
    return lufsDisplayIsGated (lufs) && lufs < -QSDW_LufsComponent::restingLevel ? formatLoudness (lufs, 1) : juce::String ("---");
}

/** Not equal, and a NaN always counts as a change. */
template <typename T>
bool lufsDisplayDiffers (T shown, T current) noexcept
{
    return ! (shown == current);
}

/** The component and all its parents are visible (whether or not they are on the desktop). */
bool lufsDisplayVisibleInHierarchy (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return true;
}

Shm_Updater_LUFS* lufsDisplayNodeUpdater (Dwis_PluginInstance& processor, int naId)
{
    auto* pipeline = dynamic_cast<ShmPipeline_LUFS*> (processor.getNodesManager().getPipeline (naId));
    return pipeline != nullptr ? &pipeline->getKindUpdater() : nullptr;
}

/** The measured time in whole tenths of a second; a time that is no number counts as none. */
std::int64_t lufsDisplayTenths (double ms) noexcept
{
    if (! (ms > 0.0))
        return 0;

    // Far beyond the text's 100 hours; keeps the conversion defined.
    return static_cast<std::int64_t> (std::min (ms, 1.0e15) / 100.0);
}

} // namespace

//==============================================================================
QSDW_LufsComponent::QSDW_LufsComponent (Dwis_PluginInstance& p, int sideIndex, QSDW_LufsBasicComponent& integrated,
                                        QSDW_LufsBasicComponent& shortTerm, QSDW_LufsBasicComponent& range,
                                        QSDW_LufsPropertySlider& slider, juce::QsAnimationFrameSource& frameSource)
    : side (sideIndex == 0 ? 0 : 1),
      nodeEntryId (416 + 2 * side),
      truePeakResetId (448 + side),
      momentaryResetId (450 + side),
      ebuScaleId (278 + side),
      relativeId (280 + side),
      propertyButtonId (371 + 7 * side),
      paramsManager (p.getDwisParamsManager()),
      processor (p),
      nodeUpdater (lufsDisplayNodeUpdater (p, nodeEntryId)),
      integratedReadout (integrated),
      shortReadout (shortTerm),
      rangeReadout (range),
      propertySlider (slider),
      frames (frameSource)
{
    maximumFont = typefaces.getFont (juce::QsTypefaceResolver::Face::regular, fontHeight);
    setOpaque (true);

    selectSource (false, false);

    lastFrameMs = nowMs() - lufsDisplayFirstFrameMs;
    frameAttachment = frames.attach (*this, [this] { updateFrame(); });

    paramsManager.addNaListener (this, nodeEntryId, false);
    paramsManager.addNaListener (this, propertyButtonId, false);
}

QSDW_LufsComponent::~QSDW_LufsComponent()
{
    paramsManager.removeNaListener (this, nodeEntryId);
    paramsManager.removeNaListener (this, propertyButtonId);
    frameAttachment.reset();
    stopTimer();
}

//==============================================================================
void QSDW_LufsComponent::selectSource (bool isAssigned, bool isLocal)
{
    if (! isAssigned)
        source = Source::fallOnly;
    else if (isLocal)
        source = Source::local;
    else
        source = nodeUpdater != nullptr ? Source::node : Source::fallOnly;
}

void QSDW_LufsComponent::paramChanged (int id, juce::var value)
{
    if (id == nodeEntryId)
    {
        const auto entry = juce::NodeEntry::fromNaValue (value);
        const auto previousSource = source;
        const auto previousNode = entryNodeId;
        entryNodeId = entry.instanceId;
        selectSource (entry.isAssigned(), entry.instanceId == processor.getOwnInstanceId());

        // Nothing the screen showed belongs to the new source (without one, the bars fall from
        // where they are).
        if (source != previousSource || entryNodeId != previousNode)
            forgetSource (source == Source::fallOnly);
    }
    else if (id == propertyButtonId)
    {
        if (juce::QsParamsManager::naValueAsInt (value) == 0)
            startTimer (timeTextIntervalMs);
        else
            stopTimer();
    }
}

//==============================================================================
bool QSDW_LufsComponent::isLive() const
{
    for (const auto* c : { static_cast<const juce::Component*> (this), static_cast<const juce::Component*> (&integratedReadout),
                           static_cast<const juce::Component*> (&shortReadout), static_cast<const juce::Component*> (&rangeReadout),
                           static_cast<const juce::Component*> (&propertySlider) })
        if (lufsDisplayVisibleInHierarchy (*c))
            return true;

    return false;
}

void QSDW_LufsComponent::readSource (double elapsedSeconds)
{
    switch (source)
    {
        case Source::local:
            processor.getLufsPipeline (side).readForCallingThread (currentData);
            break;

        case Source::node:
        {
            // Only the records of the node the entry names, once it has published; a node that has
            // gone measures nothing.
            using Status = Shm_UpdaterPipeView::SourceStatus;

            if (const auto report = reportOf (entryNodeId))
            {
                nodeUpdater->readForCallingThread (currentData);
                playStateCallback (report->playState);

                if (report->integrationTime >= 0)
                    integrationTimeCallback (report->integrationTime);

                if (report->autoPlay >= 0)
                    autoPlayCallback (report->autoPlay != 0);
            }
            else
            {
                currentData = {};

                if (const auto shown = nodeUpdater->getSource(); shown.nodeId == entryNodeId && shown.status == Status::away)
                    playStateCallback (PlayState::READY);
            }
            break;
        }

        case Source::fallOnly:
            fall.advance (currentData, elapsedSeconds);

            if (nodeUpdater != nullptr)
                playStateCallback (nodeUpdater->getPlayState());
            break;
    }
}

std::optional<QSDW_LufsComponent::NodeReport> QSDW_LufsComponent::reportOf (std::uint32_t nodeId) const
{
    if (nodeUpdater == nullptr || nodeId == 0)
        return std::nullopt;

    // The source first: the values read after it are that source's.
    if (const auto shown = nodeUpdater->getSource(); shown.nodeId != nodeId || shown.status != Shm_UpdaterPipeView::SourceStatus::reporting)
        return std::nullopt;

    return NodeReport { nodeUpdater->getPlayState(), nodeUpdater->getIntegrationTime(), nodeUpdater->getAutoPlay() };
}

void QSDW_LufsComponent::updateFrame()
{
    const auto now = nowMs();
    const auto elapsedSeconds = static_cast<double> (now - lastFrameMs) / 1000.0; // wraps with the counter
    lastFrameMs = now;

    if (! isLive())
        return;

    readSource (elapsedSeconds);

    // Records the source published before it took a reset still hold the old measurement: only the
    // live values of the bars follow them.
    const auto oldMeasurement = resetWatch.holdsOldMeasurement (currentData, elapsedSeconds);

    if (! oldMeasurement)
    {
        shownData.measuredTime = currentData.measuredTime;

        if (const auto tenths = lufsDisplayTenths (currentData.measuredTime); tenths != timerTenths)
            timerTenths = tenths;
    }

    auto momentaryRow = false, truePeakRow = false, maximaChanged = false;
    const auto take = [] (auto& shown, auto current, bool& changed)
    {
        if (lufsDisplayDiffers (shown, current))
        {
            shown = current;
            changed = true;
        }
    };

    take (shownData.truePeak, currentData.truePeak, truePeakRow);
    take (shownData.momentary, currentData.momentary, momentaryRow);

    if (! oldMeasurement)
    {
        if (lufsDisplayDiffers (shownData.truePeakMax, currentData.truePeakMax) || lufsDisplayDiffers (shownData.momentaryMax, currentData.momentaryMax))
        {
            take (shownData.truePeakMax, currentData.truePeakMax, truePeakRow);
            take (shownData.momentaryMax, currentData.momentaryMax, momentaryRow);
            maximaChanged = true;
        }

        shownData.timerReached = currentData.timerReached;
    }

    // The readouts show a measurement once it has reached its timer, and no reading before (a new
    // source, a new measurement).
    if (! oldMeasurement && shownData.timerReached != 0)
    {
        auto integratedChanged = false, shortChanged = false, rangeChanged = false;
        updateReadouts (integratedChanged, shortChanged, rangeChanged);
        readoutsHoldReading = true;

        if (integratedChanged)
            integratedReadout.repaint();
        if (shortChanged)
            shortReadout.repaint();
        if (rangeChanged)
            rangeReadout.repaint();
    }
    else if (! oldMeasurement && readoutsHoldReading)
    {
        showNoReading();
    }

    if (maximaChanged)
        refreshMaximumTexts();

    if (momentaryRow)
        repaint (0, juce::roundToInt (bars.momentaryY), getWidth(), juce::roundToInt (bars.height));

    if (truePeakRow)
        repaint (0, juce::roundToInt (bars.truePeakY), getWidth(), juce::roundToInt (bars.height));
}

void QSDW_LufsComponent::updateReadouts (bool& integratedChanged, bool& shortChanged, bool& rangeChanged)
{
    auto& shown = shownData;
    const auto& current = currentData;

    // Without a gated block the integrated value, its extremes and the range read "---", and the
    // rest value is no reading to warn about.
    const auto gated = lufsDisplayIsGated (current.integrated);
    const auto gatingChanged = gated != lufsDisplayIsGated (shown.integrated);

    shown.warning = current.warning;

    if (lufsDisplayDiffers (shown.warningHeld, current.warningHeld) || gatingChanged)
    {
        shown.warningHeld = current.warningHeld;
        integratedReadout.setHighlighted (gated && shown.warningHeld != 0);
        integratedChanged = true;
    }

    if (lufsDisplayDiffers (shown.shortTerm, current.shortTerm))
    {
        shown.shortTerm = current.shortTerm;
        shortReadout.valueText = shown.shortTerm >= lufsDisplayShortTermFloor ? formatLoudness (shown.shortTerm, 1) : juce::String ("---");
        shortChanged = true;
    }

    if (lufsDisplayDiffers (shown.loudnessRange, current.loudnessRange) || gatingChanged)
    {
        shown.loudnessRange = current.loudnessRange;
        rangeReadout.valueText = gated && shown.loudnessRange >= 0.0f ? formatLoudness (shown.loudnessRange, 1) : juce::String ("---");
        rangeChanged = true;
    }

    if (lufsDisplayDiffers (shown.integrated, current.integrated))
    {
        shown.integrated = current.integrated;
        integratedReadout.valueText = lufsDisplayIntegratedText (shown.integrated);
        integratedChanged = true;
    }

    if (lufsDisplayDiffers (shown.shortTermAboveMax, current.shortTermAboveMax))
    {
        shown.shortTermAboveMax = current.shortTermAboveMax;
        shortReadout.topLeftText = juce::String (shown.shortTermAboveMax);
        shortChanged = true;
    }

    if (lufsDisplayDiffers (shown.shortTermBelowMin, current.shortTermBelowMin))
    {
        shown.shortTermBelowMin = current.shortTermBelowMin;
        shortReadout.bottomLeftText = juce::String (shown.shortTermBelowMin);
        shortChanged = true;
    }

    if (lufsDisplayDiffers (shown.integratedMin, current.integratedMin))
    {
        shown.integratedMin = current.integratedMin;
        integratedReadout.bottomLeftText = lufsDisplayIntegratedText (shown.integratedMin);
        integratedChanged = true;
    }

    if (lufsDisplayDiffers (shown.integratedMax, current.integratedMax))
    {
        shown.integratedMax = current.integratedMax;
        integratedReadout.topLeftText = lufsDisplayIntegratedText (shown.integratedMax);
        integratedChanged = true;
    }
}

void QSDW_LufsComponent::timerCallback()
{
    if (timerTenths != shownTimerTenths)
        showTimeText();
}

void QSDW_LufsComponent::showTimeText()
{
    shownTimerTenths = timerTenths;
    propertySlider.getValueBox().setText (formatDuration (timerTenths), juce::dontSendNotification);
}

void QSDW_LufsComponent::restartTime()
{
    timerTenths = 0;

    // The text shows no time of the source or measurement before, not even until the timer's next
    // step: the time of another source would stand under this one's name.
    if (isTimerRunning())
        showTimeText();
}

//==============================================================================
void QSDW_LufsComponent::clearDrawnValues()
{
    for (auto* r : { &currentData, &shownData })
    {
        r->truePeak = restingLevel;
        r->truePeakMax = restingLevel;
        r->momentary = restingLevel;
        r->momentaryMax = restingLevel;
    }

    refreshMaximumTexts();
    repaint();
}

void QSDW_LufsComponent::showNoReading()
{
    resetShortTermReadout();
    resetIntegratedReadout();
    resetRangeReadout();
    readoutsHoldReading = false;
}

void QSDW_LufsComponent::forgetSource (bool keepFalling)
{
    const auto truePeak = currentData.truePeak;
    const auto momentary = currentData.momentary;
    resetWatch.disarm();
    currentData = {};

    if (keepFalling)
    {
        currentData.truePeak = truePeak;
        currentData.momentary = momentary;
    }

    const auto shownTruePeak = shownData.truePeak;
    const auto shownMomentary = shownData.momentary;
    showNoReading();
    shownData = {};
    shownData.loudnessRange = -1.0f; // as the range readout shows it: "---"
    restartTime();

    if (keepFalling)
    {
        shownData.truePeak = shownTruePeak;
        shownData.momentary = shownMomentary;
    }

    refreshMaximumTexts();
    repaint();
}

void QSDW_LufsComponent::resetMeasurement()
{
    // The source's records keep the old measurement until it takes the reset (a node does so at its
    // writer's next tick, up to 100 ms later).
    if (source == Source::fallOnly)
        resetWatch.disarm();
    else
        resetWatch.arm (currentData);

    readoutsHoldReading = false;
    shownData.momentary = shownData.momentaryMax = restingLevel;
    restartTime();
    repaint();

    resetShortTermReadout();
    resetIntegratedReadout();
    resetRangeReadout();

    shownData.truePeakMax = restingLevel;
    shownData.truePeak = restingLevel;
    repaint();

    // The source's records are left as it publishes them: the hardware link reads them too. The
    // measurement restarts by its own control word (its user's RESET, a start from READY or STOPPED,
    // a new time), never by what a display shows: a start its host gave under auto play has taken
    // audio already by the time the display hears of it.
    currentData = {};
    shownData = {};

    // The range readout shows "---" now, so the first range measured (also 0.0) counts as a change.
    shownData.loudnessRange = -1.0f;
    refreshMaximumTexts();
}

void QSDW_LufsComponent::resetTruePeakMax()
{
    shownData.truePeakMax = restingLevel;
    shownData.truePeak = restingLevel;
    refreshMaximumTexts();
    repaint();
}

void QSDW_LufsComponent::resetMomentaryMax()
{
    shownData.momentary = restingLevel;
    shownData.momentaryMax = restingLevel;
    refreshMaximumTexts();
    repaint();
}

void QSDW_LufsComponent::resetShortTermReadout()
{
    shownData.momentaryMax = shownData.truePeakMax = shownData.shortTerm = restingLevel;
    shownData.shortTermBelowMin = shownData.shortTermAboveMax = 0;
    shortReadout.valueText = "---";
    shortReadout.topLeftText = "0";
    shortReadout.bottomLeftText = "0";
    shortReadout.repaint();
    refreshMaximumTexts();
    repaint();
}

void QSDW_LufsComponent::resetIntegratedReadout()
{
    shownData.integrated = restingLevel;
    shownData.integratedMin = -restingLevel;
    shownData.integratedMax = restingLevel;
    integratedReadout.setHighlighted (false);
    integratedReadout.valueText = "---";
    integratedReadout.topLeftText = "---";
    integratedReadout.bottomLeftText = "---";
    integratedReadout.repaint();
}

void QSDW_LufsComponent::resetRangeReadout()
{
    shownData.loudnessRange = -1.0f;
    rangeReadout.valueText = "---";
    rangeReadout.repaint();
}

//==============================================================================
juce::Rectangle<float> QSDW_LufsComponent::getMomentaryBarFill() const noexcept
{
    const auto lu = shownData.momentary - referenceLufs;

    if (! (scaleRange > 0.0f))
        return {};

    if (lu >= scaleMax)
        return { bars.x, bars.momentaryY, bars.width, bars.height };

    if (lu > scaleMin)
        return { bars.x, bars.momentaryY, (lu - scaleMin) / scaleRange * bars.width, bars.height };

    return {};
}

juce::Rectangle<float> QSDW_LufsComponent::getTruePeakBarFill() const noexcept
{
    const auto t = static_cast<float> (shownData.truePeak);

    if (t >= truePeakScaleMax)
        return { bars.x, bars.truePeakY, bars.width, bars.height };

    if (t > truePeakScaleMin)
        return { bars.x, bars.truePeakY, (t - truePeakScaleMin) / (truePeakScaleMax - truePeakScaleMin) * bars.width, bars.height };

    return {};
}

float QSDW_LufsComponent::xForMomentary (float lufs) const noexcept
{
    return bars.x + (lufs - referenceLufs - scaleMin) / scaleRange * bars.width;
}

float QSDW_LufsComponent::xForTruePeak (float dbtp) const noexcept
{
    return bars.x + (dbtp - truePeakScaleMin) / (truePeakScaleMax - truePeakScaleMin) * bars.width;
}

juce::String QSDW_LufsComponent::momentaryScaleLabel (int tick) const
{
    if (tick < 0 || tick >= lufsDisplayTicks || tick % 2 == 0)
        return {};

    const auto base = ebuScale == 0 ? -18 : -36;
    const auto step = ebuScale == 0 ? 1 : 2;
    const auto lu = base + tick * step;

    // With relative values the scale reads LU, otherwise the LUFS at the same place.
    return juce::String (relativeValues ? lu : lu + static_cast<int> (referenceLufs));
}

juce::String QSDW_LufsComponent::truePeakScaleLabel (int tick)
{
    if (tick <= 0 || tick >= lufsDisplayTicks)
        return {};

    const auto c = tick - 25;

    if (tick <= 14)
        return (c + 24) % 3 == 0 ? juce::String (c) : juce::String();

    if (tick <= 16)
        return c % 2 == 0 ? juce::String (c) : juce::String();

    return c > 0 ? "+" + juce::String (c) : juce::String (c);
}

juce::String QSDW_LufsComponent::maximumText (float value)
{
    if (std::abs (value) >= 120.0f)
        return value > 0.0f ? "+INF" : "-INF";

    // Zero has no sign, either way.
    const auto text = formatLoudness (value, 2);
    return value > 0.0f && ! text.containsOnly ("0.") ? "+" + text : text;
}

//==============================================================================
void QSDW_LufsComponent::rebuildScaleImage()
{
    renderScaleImage();
    repaint();
}

void QSDW_LufsComponent::renderScaleImage()
{
    const auto w = getWidth(), h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    ebuScale = juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (ebuScaleId));
    relativeValues = static_cast<bool> (paramsManager.getNaValue (relativeId));

    scaleImage = juce::Image (juce::Image::ARGB, juce::roundToInt (scaleImageFactor * static_cast<float> (w)),
                              juce::roundToInt (scaleImageFactor * static_cast<float> (h)), true);
    juce::Graphics g (scaleImage);
    g.fillAll (ScreenPalette::background);

    // The layout is given for an 800-pixel-wide display.
    const auto f = scaleImageFactor * static_cast<float> (w) / 800.0f;
    const auto x0 = 60.0f * f;
    const auto u = (static_cast<float> (w) * f - 120.0f * f) / 27.0f;
    const auto text = [&g] (const juce::String& s, juce::Rectangle<float> area, juce::Justification j)
    {
        if (s.isNotEmpty())
            g.drawText (s, area.toNearestIntEdges(), j, true);
    };

    g.setColour (QSDW_LufsPalette::scaleText);
    g.setFont (typefaces.getFont (juce::QsTypefaceResolver::Face::regular, 16.0f * f));
    text ("M", { 5.0f * f, 110.0f * f, 45.0f * f, 25.0f * f }, juce::Justification::centredRight);
    text ("dBTP", { 5.0f * f, 190.0f * f, 45.0f * f, 25.0f * f }, juce::Justification::centredRight);

    g.setColour (QSDW_LufsPalette::scaleTick);

    for (int j = 0; j < lufsDisplayTicks; ++j)
    {
        const auto x = x0 + static_cast<float> (j) * u;
        g.drawLine (x, 110.0f * f, x, 135.0f * f, f);
        g.drawLine (x, 190.0f * f, x, 215.0f * f, f);
    }

    g.setColour (QSDW_LufsPalette::scaleText);
    g.setFont (typefaces.getFont (juce::QsTypefaceResolver::Face::regular, 13.0f * f));
    const auto labelWidth = static_cast<float> (juce::roundToInt (40.0f * f));

    for (int j = 0; j < lufsDisplayTicks; ++j)
    {
        const auto left = x0 + static_cast<float> (j) * u - labelWidth / 1.95f;
        text (momentaryScaleLabel (j), { left, 2.0f * f + 135.0f * f, 40.0f * f, 20.0f * f }, juce::Justification::centredTop);
        text (truePeakScaleLabel (j), { left, 190.0f * f - 25.0f * f - 2.0f * f, 40.0f * f, 20.0f * f }, juce::Justification::centredBottom);
    }
}

void QSDW_LufsComponent::resized()
{
    bars = {};
    momentaryMaxArea = { 745, 112, 50, 20 };
    truePeakMaxArea = { 745, juce::roundToInt (bars.truePeakY), 50, 20 };
    fontHeight = 12.0f;
    maximumFont = typefaces.getFont (juce::QsTypefaceResolver::Face::regular, fontHeight);
    momentaryMaxGlyphs.clear();
    truePeakMaxGlyphs.clear();
    refreshMaximumTexts();
    rebuildScaleImage();
}

void QSDW_LufsComponent::paint (juce::Graphics& g)
{
    // Rendered again only when the physical scale changes (a new editor size or display).
    const auto factor = juce::jlimit (lufsDisplayMinImageFactor, lufsDisplayMaxImageFactor,
                                      g.getInternalContext().getPhysicalPixelScaleFactor());

    if (std::abs (factor - scaleImageFactor) > 0.001f)
    {
        scaleImageFactor = factor;
        renderScaleImage();
    }

    if (scaleImage.isValid())
        g.drawImageTransformed (scaleImage, juce::AffineTransform::scale (1.0f / scaleImageFactor), false);
    else
        g.fillAll (ScreenPalette::background);

    g.setColour (QSDW_LufsPalette::bar);

    if (const auto m = getMomentaryBarFill(); ! m.isEmpty())
        g.fillRect (m);

    if (const auto t = getTruePeakBarFill(); ! t.isEmpty())
        g.fillRect (t);

    g.setColour (juce::Colours::white);
    momentaryMaxGlyphs.draw (g);
    truePeakMaxGlyphs.draw (g);
}

void QSDW_LufsComponent::refreshMaximumTexts()
{
    const auto layOut = [this] (float value, juce::String& shownText, juce::GlyphArrangement& glyphs, juce::Rectangle<int> area)
    {
        auto text = maximumText (value);

        if (text == shownText && glyphs.getNumGlyphs() > 0)
            return;

        shownText = std::move (text);
        glyphs.clear();
        glyphs.addFittedText (maximumFont, shownText, static_cast<float> (area.getX()), static_cast<float> (area.getY()),
                              static_cast<float> (area.getWidth()), static_cast<float> (area.getHeight()),
                              juce::Justification::centredLeft, 1, 1.0f);
    };

    layOut (shownData.momentaryMax, momentaryMaxText, momentaryMaxGlyphs, momentaryMaxArea);
    layOut (shownData.truePeakMax, truePeakMaxText, truePeakMaxGlyphs, truePeakMaxArea);
}

//==============================================================================
void QSDW_LufsComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    const auto flip = [this] (int id) { paramsManager.setNaParam (nullptr, id, ! static_cast<bool> (paramsManager.getNaValue (id))); };

    if (momentaryMaxArea.contains (position))
    {
        shownData.momentaryMax = restingLevel;
        flip (momentaryResetId);
    }
    else if (truePeakMaxArea.contains (position))
    {
        shownData.truePeakMax = restingLevel;
        flip (truePeakResetId);
    }
    else
    {
        return;
    }

    refreshMaximumTexts();
    repaint();
}

void QSDW_LufsComponent::visibilityChanged()
{
    // Only what the bars show starts again; the measurement runs on.
    clearDrawnValues();

    if (isVisible())
        lastFrameMs = nowMs() - lufsDisplayFirstFrameMs;
}
