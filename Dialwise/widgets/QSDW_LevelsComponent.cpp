/*
 * Draws one screen side's row of level meters and the dB scale between them. Each updateMeters
 * call fills one record per slot from that slot's chosen source, or lets the last record fall, and
 * hands it to the slot, which stores it and repaints just the strips that changed. Layout runs
 * from the slots to the scale: a slot computes its bar rectangles, and rebuildScale reads them, so
 * the scale has to be rebuilt after slot geometry changes. Gradients, text outlines and the scale
 * are prepared ahead and cached, so painting mostly copies small images and fills ready paths.
 * Dropping a cached image makes the next paint render it again.
 */
#include "Dialwise/widgets/QSDW_LevelsComponent.h"

#include "Dialwise/link/Dwis_NodesManager.h"
#include "Dialwise/link/Shm_Pipeline.h"
#include "shared/kit/QsTypefaceResolver.h"
#include "shared/kit/TextOutlines.h"
#include "shared/link/NodeEntry.h"

#include <algorithm>
#include <cmath>

namespace
{

const juce::Colour levelsComponentClipColour (0xFFD60000);
const juce::Colour levelsComponentMarkerColour (0xFFFFFFFF);
const juce::Colour levelsComponentMainBoxColour (0xDD000000);
const juce::Colour levelsComponentMainTextColour (0xDDFFFFFF);

constexpr float levelsComponentBarsWidth = 48.0f;   // one mono bar, or two of 23 with a 2 px gap
constexpr float levelsComponentStereoBarWidth = 23.0f;
constexpr float levelsComponentBelowBars = 34.0f;   // the name label's room under the bars
constexpr float levelsComponentMarkerHeight = 4.0f;
constexpr float levelsComponentValueTextScale = 0.8f;
constexpr float levelsComponentScaleTextHeight = 12.6f;
constexpr float levelsComponentScaleLabelHalfHeight = 7.0f; // a label's box around its tick

// The scale's top label ("0dB") stands at the bars' top, centred on its tick, right beside a
// stereo meter's value strip: the bars start where that label's box clears the strip, so that the
// label and the held values above the bars never run into each other.
constexpr float levelsComponentBarTop = 1.0f + QSDW_LevelsComponent::MeterSlot::valueStripHeight + levelsComponentScaleLabelHalfHeight;

/** The bar's fill: the colour across its middle, fading out to both edges. */
juce::ColourGradient levelsComponentBarGradient (juce::Colour colour, juce::Rectangle<float> bar)
{
    // Both end points share y = 0, so the colour varies with x alone; tilesFor relies on this to
    // keep one row of pixels per bar. On a 48 px bar the full colour spans 9.6 to 38.4 px from the
    // left edge.
    juce::ColourGradient gradient (colour.withAlpha (0.0f), bar.getX(), 0.0f, colour.withAlpha (0.0f), bar.getRight(), 0.0f, false);
    gradient.addColour (0.2, colour);
    gradient.addColour (0.8, colour);
    return gradient;
}

/** The glyph outlines of a text fitted on one line into the box; none for an empty box. */
void levelsComponentTextPath (juce::Path& path, const juce::QsTypefaceResolver& typefaces, juce::Rectangle<float> box,
                              juce::Justification justification, const juce::String& text, bool bold, float heightScale)
{
    // Cleared before the size check, so that an empty box leaves no outline of an earlier text
    // behind.
    path.clear();

    // Written as a negated test so that a NaN width or height returns here too.
    if (! (box.getWidth() > 0.0f && box.getHeight() > 0.0f))
        return;

    // The text height follows the box: a 20 px box at scale 0.8 gives 16 px regular or 19.2 px
    // bold. The limits keep the font height positive and finite for extreme boxes.
    const auto height = juce::jlimit (0.1f, 10000.0f, box.getHeight() * (bold ? 1.2f : 1.0f) * heightScale);
    const auto font = typefaces.getFont (bold ? juce::QsTypefaceResolver::Face::bold : juce::QsTypefaceResolver::Face::regular, height);
    juce::addFittedTextToPath (path, font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification, 1, 0.0f, true);
}

} // namespace

//==================================================================================================
QSDW_LevelsComponent::MeterSlot::MeterSlot (QSDW_LevelsComponent& ownerToUse, Dwis_ScreenAnimator& animator, int side, int index)
    : DragAndDropTarget_Meter (ownerToUse.processor, animator, DwisNa::levelsEntryLeft + 8 * side + index,
                               levelCfgId (side, index, CfgField::name), levelCfgId (side, index, CfgField::stereo),
                               levelCfgId (side, index, CfgField::colour)),
      owner (ownerToUse),
      meterIndex (index),
      slotParamId (501 + side)
{
    getRemoveButton().setFrameShown (true);
    descriptionVisibilityMode = 3;
    removeButtonVisibilityMode = 0;
    applyDescriptionVisibility (true);
    applyRemoveButtonVisibility (false);

    // The base hears the stereo id without an initial call: the stored flag is taken here.
    stereo = static_cast<bool> (paramsManager.getNaValue (stereoId));
    paramsManager.addNaListener (this, slotParamId, false);
    // Comes after `stereo` is set, because onMeterParamChanged compares an incoming flag with it
    // to decide whether a new layout is needed.
    attachToParameters();
}

QSDW_LevelsComponent::MeterSlot::~MeterSlot()
{
    paramsManager.removeNaListener (this, slotParamId);
}

// Cuts the caption to its first captionLength characters; a shorter text passes unchanged.
juce::String QSDW_LevelsComponent::MeterSlot::filterDescription (const juce::String& text)
{
    return text.substring (0, captionLength);
}

// Counts the held-value boxes above the bars as part of the overlay, then asks the base. Only
// shown bars are tested, because a mono layout leaves the second rectangle as the last stereo
// layout set it.
bool QSDW_LevelsComponent::MeterSlot::hitTestOverlay (int x, int y)
{
    for (int c = 0; c < numShownBars(); ++c)
        if (valueRects[index (c)].toNearestInt().contains (x, y))
            return true;

    return DragAndDropTarget_Meter::hitTestOverlay (x, y);
}

void QSDW_LevelsComponent::MeterSlot::onMeterParamChanged (int id, const juce::var& value)
{
    if (id == stereoId)
    {
        const auto nowStereo = static_cast<bool> (value);

        if (nowStereo != stereo)
        {
            stereo = nowStereo;

            // A slot without a size has nothing to lay out yet; the stored flag takes effect in
            // its first resized().
            if (! getLocalBounds().isEmpty())
            {
                // The order matters: rebuildScale reads this slot's bar rectangles, so they must
                // already be those of the new mono or stereo layout.
                resized();
                owner.rebuildScale();
                repaint();
            }
        }
    }
    else if (id == nodeEntryId || id == slotParamId)
    {
        // Either id leads to a fresh read of the node entry, so the passed value is not used. The
        // "main" label shows when the entry is assigned and names this plug-in instance.
        const auto entry = juce::NodeEntry::fromNaValue (paramsManager.getNaValue (nodeEntryId));
        showLocalLabel (entry.isAssigned() && entry.instanceId == owner.processor.getOwnInstanceId());
    }
}

// Takes the colour for the bars and the name label. The bar gradients are made in resized(), which
// therefore runs again here; without it the bars would keep the old colour.
void QSDW_LevelsComponent::MeterSlot::setSlotColour (juce::Colour newColour)
{
    colour = newColour;

    // The name label: tinted with the colour, its text black or white, whichever reads better on the
    // tint over the screen's background.
    const auto tint = newColour.withAlpha (static_cast<juce::uint8> (0x40));
    const auto text = juce::Colour (0xFF0B0909).overlaidWith (tint).getPerceivedBrightness() >= 0.5f ? juce::Colours::black : juce::Colours::white;
    auto& label = getDescriptionLabel();
    label.setColour (juce::Label::backgroundColourId, tint);
    label.setColour (juce::Label::backgroundWhenEditingColourId, tint);
    label.setColour (juce::Label::textColourId, text);
    label.setColour (juce::Label::textWhenEditingColourId, text);

    if (! getLocalBounds().isEmpty())
        resized();

    repaint();
}

// Ignores zero, positive and NaN floors as well as an unchanged one. No layout is needed, since
// lit heights and marker offsets are worked out from the floor whenever they are asked for.
void QSDW_LevelsComponent::MeterSlot::setFloorDb (float newFloorDb)
{
    if (newFloorDb < 0.0f && newFloorDb != floorDb)
    {
        floorDb = newFloorDb;
        repaint();
    }
}

//==================================================================================================
float QSDW_LevelsComponent::MeterSlot::fillOffset (float db) const noexcept
{
    // The floor lies below 0 dB (setFloorDb keeps it so), so this never divides by zero.
    return barRects[0].getHeight() * db / floorDb;
}

// The lit part's height, measured up from the bar's bottom. With a 210 px bar and a floor of -42
// dB, -21 dB lies 105 px below the top, so 105 px are lit. 0 dB and above light the whole bar; the
// floor and anything below it, minus infinity included, light nothing.
float QSDW_LevelsComponent::MeterSlot::litHeight (int c) const noexcept
{
    const auto h = barRects[index (c)].getHeight();
    const auto dl = fillOffset (levelDb[index (c)]);

    if (dl <= 0.0f)
        return h;

    return dl < h ? h - dl : 0.0f; // written so that NaN lights nothing
}

// The marker's distance from the bar's top, or -1 when there is no marker to draw. A peak above 0
// dB stays at the top edge; one at or below the floor, or NaN, gives -1.
float QSDW_LevelsComponent::MeterSlot::peakMarkerOffset (int c) const noexcept
{
    const auto dp = fillOffset (peakDb[index (c)]);

    if (dp <= 0.0f)
        return 0.0f;

    return dp < barRects[index (c)].getHeight() ? dp : -1.0f;
}

void QSDW_LevelsComponent::MeterSlot::showRecord (const Record& record)
{
    for (int c = 0; c < 2; ++c)
    {
        const auto i = index (c);
        // The old extents must be measured before the new values are stored, since both functions
        // read levelDb and peakDb.
        const auto oldLit = litHeight (c);
        const auto oldMarker = peakMarkerOffset (c);

        // Both channels are stored even for a mono meter, so a switch to stereo starts from
        // current values; the repaints below are limited to the bars shown.
        levelDb[i] = record.level[i];
        peakDb[i] = record.peak[i];

        if (c < numShownBars())
            repaintBarChange (c, oldLit, litHeight (c), oldMarker, peakMarkerOffset (c));

        // Any difference, NaN included, makes the text again.
        if (! (record.max[i] == holdDb[i]))
        {
            holdDb[i] = record.max[i];
            rebuildValuePath (c);

            if (c < numShownBars())
                repaint (valueRects[i].getSmallestIntegerContainer());
        }

        // The clip flag changes the text's colour but not its shape, so a repaint is enough and
        // the outline stays.
        if (const auto clipped = record.clip[i] != 0; clipped != clip[i])
        {
            clip[i] = clipped;

            if (c < numShownBars())
                repaint (valueRects[i].getSmallestIntegerContainer());
        }
    }
}

void QSDW_LevelsComponent::MeterSlot::repaintBarChange (int c, float oldLit, float newLit, float oldMarker, float newMarker)
{
    const auto bar = barRects[index (c)];

    if (oldLit != newLit)
    {
        // Only the band between the two heights changes. For a bar ending at y = 300 whose lit
        // part grows from 100 to 120 px, the band is 180 to 200, widened by a pixel at each end to
        // 179 to 201 to cover partly filled edge pixels.
        const auto top = bar.getBottom() - std::max (oldLit, newLit);
        const auto bottom = bar.getBottom() - std::min (oldLit, newLit);
        repaint (juce::Rectangle<float> (bar.getX(), top - 1.0f, bar.getWidth(), bottom - top + 2.0f).getSmallestIntegerContainer());
    }

    if (oldMarker != newMarker)
    {
        // The old place has to be repainted to erase the marker and the new one to draw it. A
        // negative offset means no marker there, so it is skipped.
        for (const auto offset : { oldMarker, newMarker })
            if (offset >= 0.0f)
                repaint (juce::Rectangle<float> (bar.getX(), bar.getY() + offset - 1.0f, bar.getWidth(), levelsComponentMarkerHeight + 2.0f)
                             .getSmallestIntegerContainer());
    }
}

// Outlines the held value, not the current level, in the bold face from 0 dB upwards. The result
// depends on the box as well as the value, so resized() calls this too.
void QSDW_LevelsComponent::MeterSlot::rebuildValuePath (int c)
{
    const auto i = index (c);
    levelsComponentTextPath (valuePaths[i], owner.typefaces, valueRects[i], juce::Justification::centred, valueText (holdDb[i]), holdDb[i] >= 0.0f,
                             levelsComponentValueTextScale);
}

//==================================================================================================
void QSDW_LevelsComponent::MeterSlot::resized()
{
    // The base goes first, so that the remove button bounds set by showLocalLabel at the end of
    // this method are the ones that stay.
    DragAndDropTarget_Meter::resized();

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto x0 = (w - levelsComponentBarsWidth) / 2.0f;
    const auto barHeight = h - levelsComponentBelowBars - levelsComponentBarTop;

    if (stereo)
    {
        // In a 60 px slot the value boxes span 1 to 30 and 30 to 59, while the bars, centred as a
        // 48 px group, span 6 to 29 and 31 to 54.
        const auto half = (w - 2.0f) / 2.0f;
        valueRects = { juce::Rectangle<float> (1.0f, 1.0f, half, valueStripHeight), { half + 1.0f, 1.0f, half, valueStripHeight } };
        barRects = { juce::Rectangle<float> (x0, levelsComponentBarTop, levelsComponentStereoBarWidth, barHeight),
                     { x0 + levelsComponentStereoBarWidth + 2.0f, levelsComponentBarTop, levelsComponentStereoBarWidth, barHeight } };
    }
    else
    {
        // Mono sets the first rectangles alone; the second ones keep old values, which is why
        // loops over the bars stop at numShownBars().
        valueRects[0] = { 1.0f, 1.0f, w - 2.0f, valueStripHeight };
        barRects[0] = { x0, levelsComponentBarTop, levelsComponentBarsWidth, barHeight };
    }

    for (int c = 0; c < 2; ++c)
    {
        const auto i = index (c);
        const auto bar = stereo ? barRects[i] : barRects[0];
        // The gradients are anchored at the bar's x position, so they must be made again whenever
        // the bar moves or the colour changes.
        levelGradients[i] = levelsComponentBarGradient (colour, bar);
        backgroundGradients[i] = levelsComponentBarGradient (colour.withAlpha (static_cast<juce::uint8> (0x40)), bar);
        // Drops the tiles rendered from the old gradients; tilesFor renders new ones at the next
        // paint.
        barTiles[i] = {};
    }

    if (w > 0.0f)
        for (int c = 0; c < numShownBars(); ++c)
            rebuildValuePath (c);

    // The label's box and the remove button are placed from the slot's size, so they are laid out
    // again with the label's state unchanged.
    showLocalLabel (mainLabelShown);
}

// Shows or hides the "main" label over the foot of the bars and places the remove button to suit.
// The paths are emptied first, so a hidden label leaves none behind.
void QSDW_LevelsComponent::MeterSlot::showLocalLabel (bool shown)
{
    mainLabelShown = shown;
    mainLabelBox.clear();
    mainLabelOutline.clear();
    mainLabelText.clear();

    const auto buttonX = juce::roundToInt (static_cast<float> (getWidth() - 27) * 0.5f);

    // Without the label the 27 px button ends 14 px above the name label.
    if (! shown)
        getRemoveButton().setBounds (buttonX, getDescriptionLabel().getY() - 41, 27, 27);

    if (shown)
    {
        const auto font = owner.typefaces.getFont (juce::QsTypefaceResolver::Face::regular, 18.0f);
        const auto textWidth = 1.2f * font.getStringWidthFloat ("main");
        const juce::Rectangle<float> box ((static_cast<float> (getWidth()) - textWidth) / 2.0f, static_cast<float> (getHeight()) - 56.0f, textWidth, 20.0f);

        mainLabelBox.addRoundedRectangle (box, 5.0f);
        // The stroke is turned into a path of its own, so paint() can fill it like the other
        // shapes.
        juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (mainLabelOutline, mainLabelBox);
        juce::addFittedTextToPath (mainLabelText, font, "main", box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                                   juce::Justification::centred, 1, 1.0f, true);
        // The button spans 90 to 63 px above the slot's bottom, which leaves 7 px to the label's
        // box starting at 56 px.
        getRemoveButton().setBounds (buttonX, static_cast<int> (static_cast<float> (getHeight()) - 90.0f), 27, 27);
    }

    repaint();
}

// Returns the bar's lit and background tiles, rendering them when the pixel scale differs or
// resized() has dropped them. A tile is as wide as the bar in physical pixels and one pixel high:
// a 48 px bar at scale 1.5 gives 72 x 1.
const QSDW_LevelsComponent::MeterSlot::BarTiles& QSDW_LevelsComponent::MeterSlot::tilesFor (int c, float pixelScale)
{
    auto& tiles = barTiles[index (c)];

    if (tiles.pixelScale != pixelScale || tiles.lit.isNull())
    {
        const auto width = std::max (1, juce::roundToInt (barRects[index (c)].getWidth() * pixelScale));
        const auto render = [width, pixelScale, &bar = barRects[index (c)]] (const juce::ColourGradient& gradient)
        {
            juce::Image tile (juce::Image::ARGB, width, 1, true);
            juce::Graphics tg (tile);
            // Moves the bar's top left corner to the tile's origin and scales x alone; y stays at
            // 1, so the one-unit-high rectangle filled below covers exactly the tile's single row.
            tg.addTransform (juce::AffineTransform::translation (-bar.getX(), -bar.getY()).scaled (pixelScale, 1.0f));
            tg.setGradientFill (gradient);
            tg.fillRect (bar.withHeight (1.0f));
            return tile;
        };

        tiles = { render (levelGradients[index (c)]), render (backgroundGradients[index (c)]), pixelScale };
    }

    return tiles;
}

// Paints each shown bar from back to front: dim background, lit part, peak marker, then the value
// text. The "main" label comes last because its box overlaps the bars.
void QSDW_LevelsComponent::MeterSlot::paint (juce::Graphics& g)
{
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    for (int c = 0; c < numShownBars(); ++c)
    {
        const auto i = index (c);
        const auto bar = barRects[i];
        const auto& tiles = tilesFor (c, pixelScale);
        // Maps tile pixels back to slot coordinates, starting at the bar's left edge. The image
        // fill repeats, so the single row covers the bar's full height.
        const auto tileTransform = juce::AffineTransform::scale (1.0f / pixelScale, 1.0f / pixelScale).translated (bar.getX(), 0.0f);

        g.setFillType (juce::FillType (tiles.background, tileTransform));
        g.fillRect (bar);

        if (const auto lit = litHeight (c); lit > 0.0f)
        {
            g.setFillType (juce::FillType (tiles.lit, tileTransform));
            // Moving the top while keeping the bottom leaves a rectangle exactly `lit` high at the
            // bar's foot.
            g.fillRect (bar.withTop (bar.getBottom() - lit));
        }

        if (const auto marker = peakMarkerOffset (c); marker >= 0.0f)
        {
            g.setColour (levelsComponentMarkerColour);
            g.fillRect (bar.getX(), bar.getY() + marker, bar.getWidth(), levelsComponentMarkerHeight);
        }

        g.setColour (clip[i] ? levelsComponentClipColour : levelsComponentMarkerColour);
        g.fillPath (valuePaths[i]);
    }

    if (mainLabelShown)
    {
        g.setColour (levelsComponentMainBoxColour);
        g.fillPath (mainLabelBox);
        g.setColour (levelsComponentMainTextColour);
        g.fillPath (mainLabelOutline);
        g.fillPath (mainLabelText);
    }
}

// A click in the value strip requests a reset of this meter's holds; clicks lower down are
// ignored. The position is converted to this slot first, as the event may have been delivered
// through another component.
void QSDW_LevelsComponent::MeterSlot::mouseDown (const juce::MouseEvent& e)
{
    if (e.getEventRelativeTo (this).position.y >= valueStripHeight)
        return;

    // A trigger: any change is a reset request. An id outside the table reads as -1 (true).
    const auto id = owner.getResetParamId (meterIndex);
    paramsManager.setNaParam (nullptr, id, ! static_cast<bool> (paramsManager.getNaValue (id)));
}

//==================================================================================================
QSDW_LevelsComponent::QSDW_LevelsComponent (Dwis_PluginInstance& owner, Dwis_ScreenAnimator& animator, int sideIndex)
    : side (sideIndex == 0 ? 0 : 1),
      processor (owner),
      paramsManager (owner.getDwisParamsManager()),
      localLevelPipeline (owner.getLevelPipeline())
{
    for (int i = 0; i < numSlots; ++i)
    {
        const auto s = static_cast<size_t> (i);
        resetParamIds[s] = DwisNa::levelResetTriggerLeft + 8 * side + i;
        slots[s] = std::make_unique<MeterSlot> (*this, animator, side, i);

        // The cast gives null when the entry has no level pipeline; the updater is then not set,
        // and selectSource falls back to the falling display.
        if (auto* pipeline = dynamic_cast<ShmPipeline_LVL*> (owner.getNodesManager().getPipeline (DwisNa::levelsEntryLeft + 8 * side + i)))
            nodeLevelUpdaters[s] = &pipeline->getKindUpdater();

        // Starts the slot without a source. This side's own value is passed so that the side check
        // in selectSource lets the call through.
        selectSource (i, side != 0, false, false);
        addAndMakeVisible (*slots[s]);
    }

    // Registered after the loop, because paramChanged compares against the whole id table and
    // reads the sources, both of which must be filled by then.
    for (const auto id : resetParamIds)
        paramsManager.addNaListener (this, id, true);
}

QSDW_LevelsComponent::~QSDW_LevelsComponent()
{
    for (auto it = resetParamIds.rbegin(); it != resetParamIds.rend(); ++it)
        paramsManager.removeNaListener (this, *it);
}

void QSDW_LevelsComponent::paramChanged (int id, juce::var)
{
    // A meter without a source releases the holds and the clip of its own fall; the processor and
    // the nodes manager release those of the sources.
    for (int i = 0; i < numSlots; ++i)
        if (id == resetParamIds[static_cast<size_t> (i)] && sources[static_cast<size_t> (i)] == Source::fallOnly)
            fallResponses[static_cast<size_t> (i)].resetHolds();
}

// Chooses where a meter's records come from. Calls for the other side or with a meter index out of
// range are ignored. An assigned meter uses the local pipeline or its node updater; an unassigned
// one, or one lacking an updater, falls.
void QSDW_LevelsComponent::selectSource (int meter, bool rightSide, bool isLocal, bool isAssigned)
{
    if ((rightSide ? 1 : 0) != side || ! juce::isPositiveAndBelow (meter, numSlots))
        return;

    const auto i = static_cast<size_t> (meter);
    auto source = Source::fallOnly;

    if (isAssigned)
        source = isLocal ? Source::local : (nodeLevelUpdaters[i] != nullptr ? Source::node : Source::fallOnly);

    // Hands the record last shown to the fall response, so that the fall starts from what is on
    // screen.
    if (source == Source::fallOnly)
        fallResponses[i].holdShownValues (slotData[i]);

    sources[i] = source;
}

// One frame for all slots: fetch or advance each record, then show it. The elapsed time matters to
// falling meters alone, as the other sources supply the values themselves.
void QSDW_LevelsComponent::updateMeters (double elapsedSeconds)
{
    for (size_t i = 0; i < static_cast<size_t> (numSlots); ++i)
    {
        auto& data = slotData[i];

        switch (sources[i])
        {
            case Source::local:    localLevelPipeline.readForCallingThread (data); break;
            // No null check is needed here: selectSource sets Source::node only when the slot's
            // updater exists.
            case Source::node:     nodeLevelUpdaters[i]->readForCallingThread (data); break;
            case Source::fallOnly: fallResponses[i].advance (data, elapsedSeconds); break;
        }

        slots[i]->showRecord (data);
    }
}

//==================================================================================================
void QSDW_LevelsComponent::setFloorDb (float newFloorDb)
{
    // Infinite and NaN floors are rejected here, since clamping would turn an infinity into a
    // limit and could let NaN through to the labels.
    if (! std::isfinite (newFloorDb))
        return;

    floorDb = juce::jlimit (lowestFloorDb, highestFloorDb, newFloorDb);

    for (auto& slot : slots)
        slot->setFloorDb (floorDb);

    rebuildScale();
    // rebuildScale returns before its own repaint when the bars have no height, so the repaint is
    // asked for here as well.
    repaint();
}

// Eight labels from 0 dB down in seven equal steps: range 21 ends at -21, range 42 at -42. Every
// other range gets steps of 12 and ends at -84.
juce::StringArray QSDW_LevelsComponent::scaleLabels (int range)
{
    const auto step = range == 21 ? 3 : (range == 42 ? 6 : 12);
    juce::StringArray labels { "0dB" };

    for (int n = 1; n < 8; ++n)
        labels.add (juce::String (-n * step));

    return labels;
}

// One decimal between -90 and 90 dB, both ends included; values outside read as infinite.
juce::String QSDW_LevelsComponent::valueText (float db)
{
    if (! (db >= -90.0f)) // NaN too: nothing measured
        return "-inf";

    if (db > 90.0f)
        return "+inf";

    const auto text = juce::String (static_cast<double> (db), 1);
    // A small negative value such as -0.04 rounds to "-0.0", which is shown without its sign.
    return text == "-0.0" ? juce::String ("0.0") : text;
}

void QSDW_LevelsComponent::resized()
{
    // Whole-pixel division: a remainder of up to numSlots - 1 pixels stays unused at the right
    // edge.
    const auto slotWidth = getWidth() / numSlots;

    for (int i = 0; i < numSlots; ++i)
        slots[static_cast<size_t> (i)]->setBounds (i * slotWidth, 0, slotWidth, getHeight());

    // Must follow the loop, since the scale is built from the slots' new bar rectangles.
    rebuildScale();
}

// Builds the scale's path, the area it covers and its label bounds. Everything old is cleared
// before the size check, so bars without height leave no outdated scale, and dropping the image
// makes paintOverChildren render it again.
void QSDW_LevelsComponent::rebuildScale()
{
    scalePath.clear();
    scaleArea.clear();
    scaleLabelBounds.clear();
    scaleImage = {};
    const auto& first = *slots[0];
    const auto slotWidth = static_cast<float> (first.getWidth());
    const auto top = first.getBarRect (0).getY();
    // Eight ticks enclose seven steps. On a 210 px bar they lie 30 px apart, which with a floor of
    // -42 dB is 6 dB each, the same mapping fillOffset uses for the levels.
    const auto step = first.getBarRect (0).getHeight() / 7.0f;

    if (! (step > 0.0f))
        return;

    const auto rightOfBars = [this] (int s)
    {
        const auto& slot = *slots[static_cast<size_t> (s)];
        // A stereo meter ends at its second bar. In mono that rectangle may be out of date, so the
        // first one is used.
        return slot.getBarRect (slot.isStereo() ? 1 : 0).getRight();
    };
    const auto leftOfBars = [this] (int s) { return slots[static_cast<size_t> (s)]->getBarRect (0).getX(); };

    const auto labels = scaleLabels (juce::roundToInt (-floorDb));
    const auto font = typefaces.getFont (juce::QsTypefaceResolver::Face::regular, levelsComponentScaleTextHeight);

    for (int gap = 0; gap < numSlots - 1; ++gap)
    {
        const auto g = static_cast<float> (gap);

        for (int i = 0; i < 8; ++i)
        {
            const auto y = top + static_cast<float> (i) * step;

            // Even gaps carry ticks and odd gaps carry labels, so the meters form pairs with a
            // column of labels between neighbouring pairs.
            if (gap % 2 == 0)
            {
                // Ticks across the pair of meters on both sides of the gap.
                const auto x = g * slotWidth + leftOfBars (gap) - 1.0f;
                // Bar rectangles are relative to their slot, so the slot's offset is added. With
                // 60 px slots and mono bars from 6 to 54, the ticks of gap 0 run from 5 to 115,
                // one pixel beyond the bars on either side.
                const auto right = (g + 1.0f) * slotWidth + rightOfBars (gap + 1) + 1.0f;
                scalePath.addRectangle (x, y - 0.14f, right - x, 0.28f);
                // The tick is 0.28 px thick, but the area is kept in whole pixels with room around
                // it, so the clip made from it does not cut the line's soft edges.
                scaleArea.add (juce::Rectangle<float> (x, y - 1.0f, right - x, 2.0f).getSmallestIntegerContainer());
            }
            else
            {
                const auto x = g * slotWidth + rightOfBars (gap);
                const auto width = (g + 1.0f) * slotWidth + leftOfBars (gap + 1) - x;
                const auto half = levelsComponentScaleLabelHalfHeight;
                juce::Path label;
                juce::addFittedTextToPath (label, font, labels[i], x, y - half, width, 2.0f * half, juce::Justification::centred, 1, 0.0f, false);
                scalePath.addPath (label);
                scaleLabelBounds.add (label.getBounds());
                scaleArea.add (juce::Rectangle<float> (x, y - half - 1.0f, width, 2.0f * half + 2.0f).getSmallestIntegerContainer());
            }
        }
    }

    repaint();
}

// Lays the scale over the slots, so that the ticks stay visible across the bars.
void QSDW_LevelsComponent::paintOverChildren (juce::Graphics& g)
{
    // Rendered once per pixel scale: a frame copies the few pixels its strips cover.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // Rendered again when rebuildScale has dropped the image or the pixel scale has changed, for
    // instance after a move to another display.
    if (scaleImage.isNull() || scaleImagePixelScale != pixelScale)
    {
        scaleImagePixelScale = pixelScale;
        scaleImage = juce::Image (juce::Image::ARGB, std::max (1, juce::roundToInt (static_cast<float> (getWidth()) * pixelScale)),
                                  std::max (1, juce::roundToInt (static_cast<float> (getHeight()) * pixelScale)), true);
        juce::Graphics ig (scaleImage);
        ig.addTransform (juce::AffineTransform::scale (pixelScale));
        ig.setColour (juce::Colours::white);
        ig.fillPath (scalePath);
    }

    // As a fill of the scale's own area: the renderer then touches only where the scale lies within
    // the clip's rectangles, where drawing the image would first build an edge table of the clip's
    // whole bounding box.
    const juce::Graphics::ScopedSaveState saved (g);
    // Limits the fill to the ticks and labels; with no scale built the area is empty and nothing
    // is painted.
    g.reduceClipRegion (scaleArea);
    g.setFillType (juce::FillType (scaleImage, juce::AffineTransform::scale (1.0f / pixelScale)));
    g.fillRect (getLocalBounds());
}
