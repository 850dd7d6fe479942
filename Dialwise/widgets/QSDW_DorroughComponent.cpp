/*
 * Turns the meter source's average, peak and held-peak levels into lit LEDs over a prepared
 * background. Two parameters choose the scale and the source; each tick of the frame ticker then
 * reads or decays the data record, picks the channel for each row and converts levels to LED
 * counts. The caches of counts decide which lit paths are rebuilt and which rectangles are
 * repainted. Layout must run before anything can be drawn, since lit paths are copies of the LED
 * shapes it builds, and it must run again whenever the size or the scale changes.
 */
#include "Dialwise/widgets/QSDW_DorroughComponent.h"

#include "shared/kit/SoftShadows.h"
#include "shared/kit/TextOutlines.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

using Scale = QSDW_DorroughScale;

const juce::Colour QSDW_DorroughBackground { 0xff070707 };
const juce::Colour QSDW_DorroughGreenMark { 0xffbcca25 };
const juce::Colour QSDW_DorroughRedMark { 0xffc85642 };
const juce::Colour QSDW_DorroughGreyLabel { 0xffdddddd };

/** Base and highlight of each zone, unlit then lit; the red zone's unlit highlight differs between
    the rows (index 0) and the arc (index 1). */
struct QSDW_DorroughLedColours
{
    juce::uint32 base, highlight;
};

// Entry 2z is zone z unlit and entry 2z + 1 the same zone lit; layout copies this order into
// ledGradients. The lit colours are translucent (alpha 0x99 and 0xee), so they blend with the
// unlit LED beneath them and depend on the static layer being painted first.
constexpr QSDW_DorroughLedColours QSDW_DorroughLedColourTable[6] { { 0xff0c4102, 0xff2c4823 }, { 0x9982e500, 0xeea7ff10 },
                                                                   { 0xff48440c, 0xff6f693c }, { 0x99f8c101, 0xeef6bf01 },
                                                                   { 0xff470c0c, 0xff5f2f2a }, { 0x99f90310, 0xeeff2c1e } };
constexpr juce::uint32 QSDW_DorroughArcRedHighlight = 0xff5f2b2a;

// Two rows: LED k of a row at x = 74 + 15.5 k, 11.5 x 26.
constexpr float QSDW_DorroughRowX = 74.0f, QSDW_DorroughRowStep = 15.5f, QSDW_DorroughLedWidth = 11.5f, QSDW_DorroughLedHeight = 26.0f;
// With a height of 26 the rows cover y 94 to 120 and 156.4 to 182.4; the numbers lie in the space
// between them.
constexpr float QSDW_DorroughRowY[2] { 94.0f, 156.4f };
constexpr float QSDW_DorroughLedCorner = 1.3f;

// The arc: LEDs turned about a pivot 1210 pixels down, 0.27646017 rad over 19.5 LED steps.
constexpr float QSDW_DorroughPivotY = 1210.0f;
// The 40 LEDs have 39 steps between them, so 19.5 steps reach from the middle of the arc to the
// centre of either end LED.
constexpr float QSDW_DorroughArcStep = 0.27646017f / 19.5f;

} // namespace

// The side is clamped to 0 or 1 and initialised first because both parameter ids are computed from
// it: side 1 listens to entry 437 and type 360. The ticker is only built here; it starts when the
// component becomes visible.
QSDW_DorroughComponent::QSDW_DorroughComponent (const QSDW_MeterContext& meterContext, int sideIndex)
    : side (sideIndex == 0 ? 0 : 1),
      nodeEntryId (436 + side),
      typeId (359 + side),
      params (meterContext.params),
      context (meterContext),
      sideUpdater (meterContext.nodeUpdater<Shm_Updater_DORR> (436 + side)),
      localPipeline (meterContext.dorrough),
      ticker (meterContext.frames, [this] (double dt) { onFrame (dt); })
{
    setName ("METERS");
    // This holds because the static layer starts by filling its whole area with an opaque colour.
    setOpaque (true);

    // A scale change before the first frame shows these values again, so they start at the
    // record's floor rather than at 0 dB, which the arrays' zero initialisation would give.
    for (auto& indicator : shownValues)
        indicator.fill (Record::floorDb);

    // The caches are zero-initialised, and 0 is a real count: an unlit count of 0 would mean a
    // full bar of 40. The marker -1 matches no count, so the first setValue always gets through.
    invalidateRow (0);
    invalidateRow (1);
    fallResponse.resetHolds();

    params.addNaListener (this, nodeEntryId, false);
    params.addNaListener (this, typeId, false);
}

// Both registrations made in the constructor are undone here, while the members that paramChanged
// reaches are still alive.
QSDW_DorroughComponent::~QSDW_DorroughComponent()
{
    params.removeNaListener (this, nodeEntryId);
    params.removeNaListener (this, typeId);
}

// Width and height each get 16 bits of their own, so different sizes below 65536 cannot share a
// key: 300 x 200 adds 0x012c00c8 to the base. The side is left out, as the face depends on size
// alone.
juce::int64 QSDW_DorroughComponent::faceCacheKey (int width, int height) noexcept
{
    return static_cast<juce::int64> (0x2aa6789000000000LL) + (static_cast<juce::int64> (width & 0xffff) << 16) + (height & 0xffff);
}

//==============================================================================
void QSDW_DorroughComponent::paramChanged (int id, juce::var value)
{
    // The scale goes first, so that the fall response already has the new type when selectSource
    // releases its holds. The entry's value is not taken from the argument: selectSource reads it
    // again from the parameters, which lets both ids share that step.
    if (id == typeId)
        setScaleType (juce::QsParamsManager::naValueAsInt (value));

    if (id == typeId || id == nodeEntryId)
        selectSource();
}

void QSDW_DorroughComponent::setScaleType (int type)
{
    // A type from a saved state may be anything: the display keeps the one it shows, as the engines do.
    if (! Scale::isValidType (type))
        return;

    // Type, table and fall response change together, and before layOut, which uses the type to
    // choose rows or arc and the table to sort LEDs into zones. Changing only one would pair LED
    // counts of one scale with the zones of another.
    scaleType = type;
    scale = Scale::typeTable (type);
    fallResponse.setScaleType (type);
    layOut();

    // The shown values again on the new scale, without waiting for a change of level.
    invalidateRow (0);
    invalidateRow (1);
    setValues (shownValues[0][0], shownValues[1][0], shownValues[2][0], 0);

    if (hasTwoRows())
        setValues (shownValues[0][1], shownValues[1][1], shownValues[2][1], 1);

    repaint (ledArea);
}

// Decides where the next frames get their data. The two null tests passed to the chooser matter
// because onFrame dereferences the pointer of the chosen source without testing it again: local
// requires localPipeline and node requires sideUpdater.
void QSDW_DorroughComponent::selectSource()
{
    const auto entry = juce::NodeEntry::fromNaValue (params.getNaValue (nodeEntryId));
    source = chooseMeterSource (entry, context.ownInstanceId(), localPipeline != nullptr, sideUpdater != nullptr);
    channelMode = entry.channelMode;

    // Without a source the held peaks fall at once, here and in the side's node display.
    if (source == QSDW_MeterSource::fallOnly)
    {
        fallResponse.resetHolds();

        if (sideUpdater != nullptr)
            sideUpdater->resetPeakHolds();
    }

    // The lower row may show another channel now: the next frame draws it again. Until then it keeps
    // what it shows, which its lit paths still match.
    unlitCache[1].fill (invalidCount);
}

// Forgets what a row shows, so that its next setValue calls rebuild all lit paths even when the
// counts are the same as before. This is needed whenever the LED shapes or zones change, because
// the lit paths hold copies of the old geometry.
void QSDW_DorroughComponent::invalidateRow (int row) noexcept
{
    const auto r = static_cast<size_t> (row);

    for (auto& zone : litCache[r])
        zone.fill (invalidCount);

    unlitCache[r].fill (invalidCount);
    drawnCounts[r].fill (0); // paint skips the row until its next setValue
}

//==============================================================================
void QSDW_DorroughComponent::visibilityChanged()
{
    // Frames run only while the component is visible. Parameter changes still arrive when it is
    // hidden, so the scale and source are current when it is shown again.
    if (isVisible())
        ticker.start (*this);
    else
        ticker.stop();
}

// Brings data up to date, then shows it. In the fall-only case data is not read anew: the response
// works on the values left by the last source, which is why the record is a member and not a
// local.
void QSDW_DorroughComponent::onFrame (double dt)
{
    switch (source)
    {
        case QSDW_MeterSource::local: localPipeline->readForCallingThread (data); break;
        case QSDW_MeterSource::node:  sideUpdater->readForCallingThread (data); break;

        case QSDW_MeterSource::fallOnly:
            // The values arrived shifted by the reference level; they fall to the scale's bottom as
            // shown, which is the response's floor with no shift of its own.
            fallResponse.advance (data, dt);
            break;
    }

    showValues();
}

void QSDW_DorroughComponent::showValues()
{
    const auto twoRows = hasTwoRows();
    auto changed = false;
    // Emptied at the start of each frame; the setValue calls below fill it with the areas this
    // frame has to repaint.
    frameArea.clear();

    const auto show = [&] (size_t channel, int row)
    {
        const auto r = static_cast<size_t> (row);
        shownValues[0][r] = data.rms[channel];
        shownValues[1][r] = data.peak[channel];
        shownValues[2][r] = data.heldPeak[channel];

        // setValue stands on the left of the || on purpose. With the operands swapped, the first
        // change would short-circuit the rest and leave the remaining indicators at their old
        // LEDs.
        for (int k = 0; k < numIndicators; ++k)
            changed = setValue (k, shownValues[static_cast<size_t> (k)][r], row) || changed;
    };

    if (twoRows)
    {
        show (0, 0);
        show (channelMode != juce::NodeEntry::mono ? 1 : 0, 1);
    }
    else if (channelMode == juce::NodeEntry::stereo)
    {
        // The maximum is taken separately for each quantity, so the bar may come from one channel
        // and the peak from the other: averages of -20 and -14 dB show -14. It is written into
        // data itself, so getData then returns the louder value in channel 0.
        for (auto* values : { &data.rms, &data.peak, &data.heldPeak })
            (*values)[0] = std::max ((*values)[0], (*values)[1]);

        show (0, 0);
    }
    else
    {
        show (channelMode == juce::NodeEntry::rightChannel ? 1 : 0, 0);
    }

    if (changed)
        for (const auto& area : frameArea)
            repaint (area);
}

// Levels are compared as LED counts, so a change in dB that stays on the same LED costs nothing. A
// count n means LEDs 0 to n - 1 for the bar, but only LED n - 1 for the peak and held peak; 0
// lights none. A true result obliges the caller to repaint, since this method only rebuilds paths
// and collects areas.
bool QSDW_DorroughComponent::setValue (int indicator, float db, int row)
{
    const auto r = static_cast<size_t> (row);
    const auto k = static_cast<size_t> (indicator);
    const auto count = Scale::countOf (scaleType, db);

    if (unlitCache[r][k] == numLeds - count)
        return false;

    // The unlit count is the key for the early return, while drawnCounts keeps the lit count for
    // finding the area. They are separate because selectSource invalidates only the first and
    // still needs the old drawn count.
    unlitCache[r][k] = numLeds - count;
    const auto before = std::exchange (drawnCounts[r][k], count);
    auto& leds = ledShapes[r];

    if (indicator == 0)
    {
        // The LEDs that differ lie between the two counts: from 10 to 13 they are 10, 11 and 12.
        // As addToFrameArea sorts its arguments, the second call spans 9 to 13 and takes in the
        // neighbours too; a fall from 13 to 10 gives the same area.
        addToFrameArea (row, before, count - 1);
        addToFrameArea (row, count, before - 1);
    }
    else
    {
        // The single LED shown before goes off and the new one comes on. A count of 0 gives index
        // -1, for which addToFrameArea adds nothing.
        addToFrameArea (row, before - 1, before - 1);
        addToFrameArea (row, count - 1, count - 1);
    }

    if (indicator == 0)
    {
        // The bar is split by zone because each zone is filled with its own gradient. Lit LEDs
        // always run from 0 upwards, so the number in a zone fixes which ones they are, and a bar
        // that grows within one zone leaves the paths of the others untouched.
        const auto perZone = Scale::barLedsPerZone (scale, count);

        for (size_t z = 0; z < static_cast<size_t> (numZones); ++z)
        {
            if (litCache[r][z][0] == perZone[z])
                continue;

            litCache[r][z][0] = perZone[z];
            auto& lit = litShapes[r][z][0];
            lit.clear();

            for (int led = 0; led < count; ++led)
                if (static_cast<size_t> (Scale::zoneOfLed (scale, led)) == z)
                    lit.addPath (leds[static_cast<size_t> (led)]);
        }

        return true;
    }

    // A single LED belongs to one zone at most. The others get the number 0, so when a peak
    // crosses from one zone to the next its old path is cleared; a count of 0 gives zone -1, which
    // clears all of them.
    const auto litZone = count > 0 ? Scale::zoneOfLed (scale, count - 1) : -1;

    for (size_t z = 0; z < static_cast<size_t> (numZones); ++z)
    {
        const auto number = static_cast<int> (z) == litZone ? count : 0;

        if (litCache[r][z][k] == number)
            continue;

        litCache[r][z][k] = number;
        auto& lit = litShapes[r][z][k];
        lit.clear();

        if (number > 0)
            lit.addPath (leds[static_cast<size_t> (number - 1)]);
    }

    return true;
}

void QSDW_DorroughComponent::addToFrameArea (int row, int first, int last)
{
    const auto& leds = ledShapes[static_cast<size_t> (row)];

    // Clamping both ends to 0..39 drops indices outside the row, and empty shapes, such as the
    // second row of an arc, are skipped. The margin of 1.5 covers the outline, which reaches half
    // a pixel beyond the LED, and its smoothed edge.
    for (auto led = std::max (0, std::min (first, last)); led <= std::min (numLeds - 1, std::max (first, last)); ++led)
        if (const auto& shape = leds[static_cast<size_t> (led)]; ! shape.isEmpty())
            frameArea.add (shape.getBounds().expanded (1.5f).getSmallestIntegerContainer());
}

void QSDW_DorroughComponent::setValues (float average, float peak, float held, int row)
{
    setValue (0, average, row);
    setValue (1, peak, row);
    setValue (2, held, row);
}

std::uint64_t QSDW_DorroughComponent::getLitLeds (int indicator, int row) const
{
    if (row == 1 && ! hasTwoRows())
        return 0;

    const auto count = drawnCounts[static_cast<size_t> (row)][static_cast<size_t> (indicator)];

    // A bar of 5 gives binary 11111, a peak at count 5 only bit 4. The test for 64 keeps the shift
    // below the width of the type, where it would be undefined.
    if (indicator == 0)
        return count >= 64 ? ~std::uint64_t {} : (std::uint64_t { 1 } << count) - 1;

    return count > 0 ? std::uint64_t { 1 } << (count - 1) : 0;
}

juce::Rectangle<float> QSDW_DorroughComponent::getLedBounds (int row, int led) const
{
    return ledShapes[static_cast<size_t> (row)][static_cast<size_t> (led)].getBounds();
}

//==============================================================================
void QSDW_DorroughComponent::resized()
{
    layOut();
}

// Rebuilds all geometry for the present size and scale, then leaves the indicators at the bottom
// of the scale. After a resize the next frame raises them again; after a scale change setScaleType
// does so at once.
void QSDW_DorroughComponent::layOut()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    rebuildFaceImage();

    for (auto* path : { &greyLabels, &redLabels, &outlineShape, &greenLines, &redLines })
        path->clear();

    for (auto& row : ledShapes)
        for (auto& led : row)
            led.clear();

    for (auto& row : zoneShapes)
        for (auto& zone : row)
            zone.clear();

    const auto width = static_cast<float> (getWidth());

    if (hasTwoRows())
        layOutRows (width);
    else
        layOutArc (width);

    juce::Path outlines;
    // The LED shapes collected for the outline are replaced by their 1-pixel stroke, so paint can
    // fill a ready path instead of stroking up to 40 rectangles each time.
    juce::PathStrokeType (1.0f).createStrokedPath (outlines, outlineShape);
    outlineShape.swapWithPath (outlines);

    juce::Rectangle<float> area;

    for (const auto& row : ledShapes)
        for (const auto& led : row)
            if (! led.isEmpty())
                area = area.isEmpty() ? led.getBounds() : area.getUnion (led.getBounds());

    ledArea = area.expanded (2.0f).getSmallestIntegerContainer();
    // The cached background holds the old LEDs, marks and numbers, so it has to be drawn again.
    layer.invalidate();

    // The counts may be the same as before the layout, but the shapes are not. For an arc the
    // second row's shapes are empty, so setting its values replaces any lit paths left from a
    // two-row scale with empty ones.
    invalidateRow (0);
    invalidateRow (1);
    setValues (scale.minDb, scale.minDb, scale.minDb, 0);
    setValues (scale.minDb, scale.minDb, scale.minDb, 1);
    // The calls above collected LED areas, but the whole component is repainted here; the list is
    // kept for changes made by frames.
    frameArea.clear();
    repaint();
}

juce::Font QSDW_DorroughComponent::scaleFont() const
{
    return typefaces.getFont (juce::QsTypefaceResolver::Face::regular, 26.0f).withHorizontalScale (0.72f);
}

void QSDW_DorroughComponent::layOutRows (float width)
{
    const auto font = scaleFont();

    for (size_t r = 0; r < static_cast<size_t> (numRows); ++r)
    {
        for (int k = 0; k < numLeds; ++k)
        {
            auto& led = ledShapes[r][static_cast<size_t> (k)];
            led.addRoundedRectangle (QSDW_DorroughRowX + QSDW_DorroughRowStep * static_cast<float> (k), QSDW_DorroughRowY[r],
                                     QSDW_DorroughLedWidth, QSDW_DorroughLedHeight, QSDW_DorroughLedCorner);
            zoneShapes[r][static_cast<size_t> (Scale::zoneOfLed (scale, k))].addPath (led);

            if (r == 0)
                outlineShape.addPath (led);
        }
    }

    for (const auto& number : Scale::numbers (scaleType))
    {
        // The text is centred in a box 40 wide. A nonzero number at position 10 starts at 214 and
        // is centred on 234, close to the centre of LED 10 at 234.75; a zero sits 11 pixels
        // further right.
        const auto x = QSDW_DorroughRowX + QSDW_DorroughRowStep * static_cast<float> (number.position) - 4.0f - (number.value != 0 ? 11.0f : 0.0f);
        auto& labels = Scale::zoneOfLed (scale, number.position) == 2 ? redLabels : greyLabels;
        juce::addFittedTextToPath (labels, font, juce::String (number.value), x, 125.2f, 40.0f, 26.0f, juce::Justification::centred, 1, 0.0f, false);
    }

    // Zone marks above and below each row: green up to the first red zone, then red, green, red.
    const auto& b = scale.zoneBounds;
    // Gives the right edge of the last LED below bound k. For a bound of 20 that is LED 19, ending
    // at 380, so the green mark stops at 379 and the red one starts at 381.
    const auto rightEdge = [] (int k) { return QSDW_DorroughRowX + QSDW_DorroughRowStep * static_cast<float> (k - 1) + QSDW_DorroughLedWidth; };

    for (const auto y : { 91.0f, 123.0f, 153.4f, 185.4f })
    {
        const auto mark = [y] (juce::Path& path, float x0, float x1) { path.addLineSegment ({ x0, y, x1, y }, 2.0f); };
        mark (greenLines, 73.0f, rightEdge (b[1]) - 1.0f);
        mark (redLines, rightEdge (b[1]) + 1.0f, rightEdge (b[2]) - 1.0f);

        // When these bounds are equal the scale has no second green stretch, and the red mark
        // drawn above is the last.
        if (b[2] < b[3])
        {
            mark (greenLines, rightEdge (b[2]) + 1.0f, rightEdge (b[3]) - 1.0f);
            mark (redLines, rightEdge (b[3]) + 1.0f, rightEdge (b[4]) + 1.0f);
        }
    }

    // A highlight across the upper part of each row.
    const auto centreX = width / 2.0f;

    for (size_t i = 0; i < ledGradients.size(); ++i)
    {
        const auto colours = QSDW_DorroughLedColourTable[i];
        const juce::Colour base (colours.base), highlight (colours.highlight);
        auto& gradient = ledGradients[i];
        // A radial gradient with its centre far below gives almost flat bands. Position p lies at
        // y = 5190 - 5100 p on the centre line, so the two highlights fall at about 160.4 in the
        // lower row and 103 in the upper one.
        gradient = juce::ColourGradient (base, centreX, 5190.0f, base, centreX, 90.0f, true);
        gradient.addColour (0.9836470, base);
        gradient.addColour (0.9861961, highlight);
        gradient.addColour (0.9887451, base);
        gradient.addColour (0.9949020, base);
        gradient.addColour (0.9974510, highlight);
    }
}

void QSDW_DorroughComponent::layOutArc (float width)
{
    const auto font = scaleFont();
    const auto centreX = width / 2.0f + 4.0f;
    const auto turn = [centreX] (float angle) { return juce::AffineTransform::rotation (angle, centreX, QSDW_DorroughPivotY); };

    for (int j = 0; j < numLeds; ++j)
    {
        auto& led = ledShapes[0][static_cast<size_t> (j)];
        led.addRoundedRectangle (centreX - 5.75f, 110.0f, QSDW_DorroughLedWidth, QSDW_DorroughLedHeight, QSDW_DorroughLedCorner);
        // Each LED is built upright at the top of the circle and turned into place. LED 0 turns by
        // -19.5 steps and LED 39 by +19.5, so the middle of the arc falls between LEDs 19 and 20.
        led.applyTransform (turn ((static_cast<float> (j) - 19.5f) * QSDW_DorroughArcStep));
        zoneShapes[0][static_cast<size_t> (Scale::zoneOfLed (scale, j))].addPath (led);
        outlineShape.addPath (led);
    }

    const auto& numbers = Scale::numbers (scaleType);

    for (size_t i = 0; i < numbers.size(); ++i)
    {
        const auto& number = numbers[i];
        juce::Path text;
        juce::addFittedTextToPath (text, font, juce::String (number.value), centreX - 25.75f, 81.4f, 40.0f, 26.0f,
                                   juce::Justification::centred, 1, 0.0f, true);
        const auto angle = (static_cast<float> (number.position) - 19.5f) * QSDW_DorroughArcStep + Scale::arcNudge (scaleType, number, i == 0);
        (Scale::zoneOfLed (scale, number.position) == 2 ? redLabels : greyLabels).addPath (text, turn (angle));
    }

    // Zone marks: arcs just outside and inside the LEDs.
    const auto& b = scale.zoneBounds;
    // LED k is centred at k - 19.5 steps, so k - 20 is half a step earlier, midway between LEDs k
    // - 1 and k, where a zone boundary belongs.
    const auto at = [] (int k) { return static_cast<float> (k - 20) * QSDW_DorroughArcStep; };
    constexpr float gap = 0.0013823009f;

    // The LEDs reach from radius 1074 to 1100, which leaves 3 pixels between them and the centre
    // of either mark.
    for (const auto radius : { 1103.0f, 1071.0f })
    {
        const auto arc = [centreX, radius] (juce::Path& path, float from, float to)
        { path.addCentredArc (centreX, QSDW_DorroughPivotY, radius, radius, 0.0f, from, to, true); };

        arc (greenLines, at (0), at (b[1]) - gap);
        arc (redLines, at (b[1]) + gap, b[2] < b[3] ? at (b[2]) - gap : at (b[2]));

        if (b[2] < b[3])
        {
            arc (greenLines, at (b[2]) + gap, at (b[3]) - gap);
            arc (redLines, at (b[3]) + gap, at (b[4]));
        }
    }

    for (auto* lines : { &greenLines, &redLines })
    {
        // These arcs are open paths, and filling one would fill the area between the curve and its
        // chord. Their 2-pixel strokes take their place, so the static layer can fill them like
        // the rows' line segments, which are closed shapes already.
        juce::Path stroked;
        juce::PathStrokeType (2.0f).createStrokedPath (stroked, *lines);
        *lines = stroked;
    }

    // A highlight across the upper part of the arc.
    const auto middle = width / 2.0f;

    for (size_t i = 0; i < ledGradients.size(); ++i)
    {
        const auto colours = QSDW_DorroughLedColourTable[i];
        const juce::Colour base (colours.base), highlight (i == 4 ? QSDW_DorroughArcRedHighlight : colours.highlight);
        auto& gradient = ledGradients[i];
        // Along the middle, position p lies at y = 1335 - 1225 p: the highlight peaks at 123 and
        // fades to the base colour at 110 and 136, the two ends of an upright LED.
        gradient = juce::ColourGradient (base, middle, 1335.0f, base, middle, 110.0f, true);
        gradient.addColour (0.9787755, base);
        gradient.addColour (0.98938775, highlight);
    }
}

//==============================================================================
void QSDW_DorroughComponent::rebuildFaceImage()
{
    const auto key = faceCacheKey (getWidth(), getHeight());
    face = juce::ImageCache::getFromHashCode (key);

    if (face.isValid())
        return;

    face = juce::Image (juce::Image::ARGB, 2 * getWidth(), 2 * getHeight(), true);
    {
        // The inner scope ends the drawing context before the image is handed to the cache.
        juce::Graphics g (face);
        drawFace (g, face.getWidth(), face.getHeight());
    }

    juce::ImageCache::addImageToCache (face, key);
}

// Coordinates here are pixels of the double-size image, so they are twice those of the component:
// the window from y 130 to 430 ends up at 65 to 215, around the LEDs.
void QSDW_DorroughComponent::drawFace (juce::Graphics& g, int imageWidth, int) const
{
    const auto w = static_cast<float> (imageWidth);

    g.fillAll (juce::Colour (0xff1b1919));

    juce::Path plate;
    plate.addRoundedRectangle (45.0f, 60.0f, w - 90.0f, 440.0f, 14.0f);
    juce::QsShadowStyle shadow;
    juce::setShadowParams (shadow, juce::Colours::black, { 18, 18 }, 40, 0);
    juce::drawShadowForShapeWithMode (shadow, g, plate, true);

    g.setColour (juce::Colours::black);
    g.fillPath (plate);

    g.setColour (juce::Colour (0xff515a61));
    g.fillRoundedRectangle (47.0f, 62.0f, std::max (0.0f, w - 94.0f), 436.0f, 12.0f);

    g.setColour (juce::Colour (0xff020103));
    g.drawRoundedRectangle (90.0f, 110.0f, std::max (0.0f, w - 180.0f), 340.0f, 38.0f, 2.0f);

    // The bezel: a ring lit from the upper left.
    juce::Path ring;
    ring.addRoundedRectangle (100.0f, 120.0f, w - 200.0f, 320.0f, 28.0f);
    juce::Path bezel;
    // The stroke is 20 wide and centred on the ring, so it reaches 10 to either side: its outer
    // edge meets the outline at 90 and its inner edge the window at 110. The corner radii follow
    // the same rule, 38, 28 and 18.
    juce::PathStrokeType (20.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (bezel, ring);
    const auto inner = w - 200.0f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff343434), inner / 2.2f + 90.0f, 110.0f, juce::Colour (0xff878787),
                                             inner + 110.0f - inner / 2.2f, 450.0f, false));
    g.fillPath (bezel);

    juce::Path window;
    window.addRoundedRectangle (110.0f, 130.0f, std::max (0.0f, w - 220.0f), 300.0f, 18.0f);
    g.setColour (juce::Colour (0xff030203));
    g.fillPath (window);
    juce::setShadowParams (shadow, juce::Colours::black, { 4, 4 }, 40, 2);
    juce::drawShadowForShape (shadow, g, window);
}

void QSDW_DorroughComponent::drawStaticLayer (juce::Graphics& g)
{
    g.fillAll (QSDW_DorroughBackground);

    if (face.isValid())
        g.drawImageTransformed (face, juce::AffineTransform::scale (0.5f));

    for (size_t z = 0; z < static_cast<size_t> (numZones); ++z)
    {
        g.setGradientFill (ledGradients[2 * z]);

        for (const auto& row : zoneShapes)
            g.fillPath (row[z]);
    }

    // Marks and numbers lie beside the LEDs, never on them: they can go under the lit LEDs.
    g.setColour (QSDW_DorroughGreenMark);
    g.fillPath (greenLines);
    g.setColour (QSDW_DorroughRedMark);
    g.fillPath (redLines);
    g.fillPath (redLabels);
    g.setColour (QSDW_DorroughGreyLabel);
    g.fillPath (greyLabels);
}

// Paints from back to front: the cached layer with all LEDs unlit, the lit shapes over it, and the
// black outlines last so that lit LEDs do not cover them. An LED that went off needs no drawing of
// its own, because the layer already shows it unlit.
void QSDW_DorroughComponent::paint (juce::Graphics& g)
{
    const auto renderBackground = [this] (juce::Graphics& background) { drawStaticLayer (background); };

    // A frame's paint covers only the LEDs that changed: each is filled from the layer.
    layer.paint (g, getLocalBounds(), frameArea, renderBackground);

    for (size_t z = 0; z < static_cast<size_t> (numZones); ++z)
    {
        auto gradientSet = false;

        for (size_t r = 0; r < static_cast<size_t> (numRows); ++r)
        {
            for (size_t k = 0; k < static_cast<size_t> (numIndicators); ++k)
            {
                // Skips both an empty zone (0) and an invalidated one (-1), whose path may still
                // hold the shapes of an earlier layout.
                if (litCache[r][z][k] <= 0)
                    continue;

                // The zone's gradient is set at the first shape that needs it, then shared by the
                // remaining indicators and rows.
                if (! gradientSet)
                {
                    g.setGradientFill (ledGradients[2 * z + 1]);
                    gradientSet = true;
                }

                g.fillPath (litShapes[r][z][k]);
            }
        }
    }

    g.setColour (juce::Colours::black);
    g.fillPath (outlineShape);
}
