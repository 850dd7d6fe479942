/*
 * Draws a meter with three needles, two numeric readouts and a face kept as cached images. The
 * value setters only move angles or rebuild readout outlines; addChanges then reports what differs
 * from the last painted state, and changesRepainted makes the current state the new reference. The
 * geometry comes from resized, which has to run before painting or rendering the faces because
 * both use its paths and scale. The face is drawn only when its images are not found under their
 * keys.
 */
#include "Dialwise/widgets/QSDW_DbfsMeterComponent.h"

#include "Dialwise/meters/VuNeedleLaws.h"
#include "Dialwise/widgets/NeedleMeterBezel.h"
#include "Dialwise/widgets/NeedleMeterPalette.h"
#include "shared/kit/TextOutlines.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace
{

// The three keys must stay distinct, since the lit, unlit and mask images are stored and found
// again by them.
constexpr juce::int64 dbfsMeterLitKey = 0x3456789012345678;
constexpr juce::int64 dbfsMeterUnlitKey = 0x3456780012345678;
constexpr juce::int64 dbfsMeterMaskKey = 0x3456789012A5C0DE;

/** The scale's marks: -40 to -10 dB in steps of 5, then -9 to +6 dB in steps of 1. */
constexpr int dbfsMeterNumMarks = 23;
// Mark 17 is +1 dB, so the 0 dB mark itself is still drawn in the ordinary ink, although the red
// band starts at it.
constexpr int dbfsMeterFirstRedMark = 17;
constexpr int dbfsMeterZeroMark = 16;

float dbfsMeterMarkValue (int j) noexcept
{
    // Mark 3 gives -25 and mark 6 gives -10; from mark 7 on the value is j - 16, which runs from
    // -9 to +6 at mark 22.
    return j <= 6 ? -40.0f + 5.0f * static_cast<float> (j) : static_cast<float> (j - 16);
}

/** The length of mark j in units of a: the tens and 0 and +5 long, the fives medium, the rest short. */
float dbfsMeterMarkLength (int j) noexcept
{
    // By value, marks 16 and 21 are 0 and +5 dB, 17 to 20 are +1 to +4, 11 is -5 and 22 is +6.
    // What falls to the default is -9 to -6 and -4 to -1.
    switch (j)
    {
        case 0: case 2: case 4: case 6: return 19.0f;
        case 16: case 21:               return 22.0f;
        case 17: case 18: case 19: case 20: return 11.0f;
        case 1: case 3: case 5: case 11: case 22: return 10.0f;
        default:                        return 2.8f;
    }
}

// Writes a sign and one decimal, or a signed "inf" once the magnitude exceeds the limit: with a
// limit of 90, -12.34 reads "-12.3" and -95 reads "-inf". Exactly 0 takes the minus sign. snprintf
// keeps the text and its terminator within the 16 characters.
void dbfsMeterFormat (std::array<char, 16>& chars, float value, float limit)
{
    const auto sign = value > 0.0f ? '+' : '-';
    const auto magnitude = std::abs (value);

    if (magnitude > limit)
        std::snprintf (chars.data(), chars.size(), "%cinf", sign);
    else
        std::snprintf (chars.data(), chars.size(), "%c%.1f", sign, static_cast<double> (magnitude));
}

} // namespace

AnalogMeterScale QSDW_DbfsMeterComponent::makeScale() noexcept
{
    // The angles are radians from upright: the scale starts about 49 degrees to the left and spans
    // 99 degrees, so it ends about 50 degrees to the right.
    return AnalogMeterScale::make (-40.0f, 6.0f, -0.8545132f, -0.8545132f + 1.727876f);
}

juce::String QSDW_DbfsMeterComponent::readoutText (float decibels, float limit)
{
    std::array<char, 16> chars {};
    dbfsMeterFormat (chars, decibels, limit);
    return juce::String (chars.data());
}

// The current and painted angles of the two extra needles start out equal at the scale's lower
// end, so there is no movement to report until a value arrives.
QSDW_DbfsMeterComponent::QSDW_DbfsMeterComponent()
    : QSDW_AnalogMeterInterface (makeScale(), vuNeedleAngleDbfs,
                                 juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, 14.0f)),
      holdPeakNeedleAngle (scale.angleMin),
      rmsNeedleAngle (scale.angleMin),
      paintedHoldPeakAngle (scale.angleMin),
      paintedRmsAngle (scale.angleMin)
{
}

QSDW_DbfsMeterComponent::~QSDW_DbfsMeterComponent() = default;

//==================================================================================================
void QSDW_DbfsMeterComponent::setShowRmsNeedle (bool show)
{
    // std::exchange stores the new flag and returns the old one, so setting the same state again
    // causes no repaint.
    if (std::exchange (showRmsNeedle, show) != show)
        repaint();
}

void QSDW_DbfsMeterComponent::setShowHoldPeakNeedle (bool show)
{
    if (std::exchange (showHoldPeakNeedle, show) != show)
        repaint();
}

void QSDW_DbfsMeterComponent::setShowTextValues (bool show)
{
    if (std::exchange (showTextValues, show) != show)
        repaint();
}

// Resets the two readouts only; the needles keep their values and angles.
void QSDW_DbfsMeterComponent::resetValues()
{
    rmsReadoutValue = peakReadoutValue = restingInputDb;
    layOutReadout (peakReadoutPath, peakShown, peakReadoutValue, peakReadoutLimit, peakValueArea, false);
    layOutReadout (rmsReadoutPath, rmsShown, rmsReadoutValue, rmsReadoutLimit, rmsValueArea, false);
}

// Only the angle changes here. The needle appears in its new place once addChanges has reported
// the sweep from the painted angle and that area is repainted.
void QSDW_DbfsMeterComponent::setValue2 (float decibels)
{
    holdPeakNeedleAngle = followInput (holdPeakNeedleValue, decibels);
}

void QSDW_DbfsMeterComponent::setValue3 (float decibels)
{
    rmsNeedleAngle = followInput (rmsNeedleValue, decibels);
}

void QSDW_DbfsMeterComponent::setPeakValue1 (float decibels)
{
    peakReadoutValue = decibels;
    layOutReadout (peakReadoutPath, peakShown, peakReadoutValue, peakReadoutLimit, peakValueArea, false);
}

// Feeds the RMS readout in spite of its name; the peak readout belongs to setPeakValue1.
void QSDW_DbfsMeterComponent::setPeakValue2 (float decibels)
{
    rmsReadoutValue = decibels;
    layOutReadout (rmsReadoutPath, rmsShown, rmsReadoutValue, rmsReadoutLimit, rmsValueArea, false);
}

// Rebuilds a readout's outline only when its formatted text differs, so going from -12.34 to
// -12.31 costs no more than the formatting. `force` skips that test for resized, where the same
// text needs a new place.
void QSDW_DbfsMeterComponent::layOutReadout (juce::Path& path, ReadoutChars& shown, float value, float limit,
                                             juce::Rectangle<int> area, bool force)
{
    // Zero-filled so that the comparison of whole arrays depends on the text alone and not on
    // leftover characters behind its terminator.
    ReadoutChars chars {};
    dbfsMeterFormat (chars, value, limit);

    if (! force && chars == shown)
        return;

    shown = chars;
    // Both readouts share this flag, so a change to either makes addChanges report both value
    // areas.
    readoutsChanged = true;
    juce::addFittedTextToPath (path, meterFont.withHeight (valueTextHeight), juce::String (chars.data()),
                               static_cast<float> (area.getX()), static_cast<float> (area.getY()),
                               static_cast<float> (area.getWidth()), static_cast<float> (area.getHeight()),
                               juce::Justification::centred, 1, 0.0f, true);
}

//==================================================================================================
void QSDW_DbfsMeterComponent::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    drawScale = 1.0f;
    const auto s = drawScale;

    // The pivot lies below the bottom edge: at a height of 200 it is at y 210, while tipY is 45.
    pivot = { w * 0.5f, h * 1.05f };
    const auto tipY = 0.2f * h + 5.0f;
    rmsNeedlePath = makeNeedlePath (1.25f, tipY);
    needlePath = makeNeedlePath (1.925f * s, tipY);
    holdPeakNeedlePath = makeNeedlePath (1.0f * s, tipY);
    maskPath = NeedleMeterBezel::makeHoodMask (w, h, s);
    overlayArea = NeedleMeterBezel::getHoodArea (w, h, s);

    // The value areas: the label areas grown by 1.37 about their centres and moved down by 23s.
    const auto valueAreaOf = [s] (juce::Rectangle<int> label)
    {
        const auto centre = label.getCentre().toFloat();
        // The RMS label, 60 by 22 around (70, 174), grows to 82.2 by 30.14 around (70, 197) and is
        // rounded outwards to x 28, y 181, 84 wide and 32 high.
        return juce::Rectangle<float> (1.37f * static_cast<float> (label.getWidth()), 1.37f * static_cast<float> (label.getHeight()))
            .withCentre (centre)
            .translated (0.0f, 23.0f * s)
            .getSmallestIntegerContainer();
    };

    rmsLabelArea = { 40, 163, 60, 22 };
    peakLabelArea = { 286, 163, 60, 22 };
    rmsValueArea = valueAreaOf (rmsLabelArea);
    peakValueArea = valueAreaOf (peakLabelArea);
    valueTextHeight = 20.0f * s;
    readoutFont = meterFont.withHeight (juce::jlimit (0.1f, 10000.0f, 16.5f * s));

    const auto layOutCaption = [this] (juce::Path& path, const char* text, juce::Rectangle<int> area)
    {
        juce::addFittedTextToPath (path, readoutFont, text, static_cast<float> (area.getX()), static_cast<float> (area.getY()),
                                   static_cast<float> (area.getWidth()), static_cast<float> (area.getHeight()),
                                   juce::Justification::centred, 1, 0.0f, true);
    };

    layOutCaption (rmsCaptionPath, "RMS", rmsLabelArea);
    layOutCaption (peakCaptionPath, "PEAK", peakLabelArea);
    // Forced because the text may be unchanged while its outline still has to be laid out; this
    // must follow the lines that set the value areas and text height.
    layOutReadout (peakReadoutPath, peakShown, peakReadoutValue, peakReadoutLimit, peakValueArea, true);
    layOutReadout (rmsReadoutPath, rmsShown, rmsReadoutValue, rmsReadoutLimit, rmsValueArea, true);
}

// The order sets the depth: hold peak needle, RMS needle, main needle, then the texts. The overlay
// comes last so that the hood covers whatever reaches under it.
void QSDW_DbfsMeterComponent::paint (juce::Graphics& g)
{
    paintFace (g);

    if (showHoldPeakNeedle)
    {
        g.setColour (NeedleMeterPalette::holdPeakNeedle);
        fillNeedle (g, holdPeakNeedlePath, holdPeakNeedleAngle);
    }

    if (showRmsNeedle)
    {
        g.setColour (NeedleMeterPalette::scaleRed);
        fillNeedle (g, rmsNeedlePath, rmsNeedleAngle);
    }

    g.setColour (NeedleMeterPalette::blackNeedle);
    fillNeedle (g, needlePath, needleAngle);

    if (showTextValues)
    {
        g.setColour (NeedleMeterPalette::caption);
        fillIfRepainted (g, rmsCaptionPath, rmsLabelArea);
        fillIfRepainted (g, peakCaptionPath, peakLabelArea);
        fillIfRepainted (g, peakReadoutPath, peakValueArea);
        g.setColour (NeedleMeterPalette::scaleRed);
        fillIfRepainted (g, rmsReadoutPath, rmsValueArea);
    }

    paintOverlay (g); // the hood mask
}

//==================================================================================================
void QSDW_DbfsMeterComponent::addChanges (NeedleMeterChanges& changes) const
{
    QSDW_AnalogMeterInterface::addChanges (changes);
    addNeedleSweep (changes, holdPeakNeedlePath, paintedHoldPeakAngle, holdPeakNeedleAngle);
    addNeedleSweep (changes, rmsNeedlePath, paintedRmsAngle, rmsNeedleAngle);

    if (readoutsChanged)
    {
        // The value areas derive from fixed pixel positions and can reach past a small component,
        // hence the clipping to its bounds.
        changes.add (peakValueArea.getIntersection (getLocalBounds()));
        changes.add (rmsValueArea.getIntersection (getLocalBounds()));
    }
}

// Must follow the painting of the reported changes: copying the angles any earlier would lose the
// needles' old positions, and their old images would stay on screen.
void QSDW_DbfsMeterComponent::changesRepainted()
{
    QSDW_AnalogMeterInterface::changesRepainted();
    paintedHoldPeakAngle = holdPeakNeedleAngle;
    paintedRmsAngle = rmsNeedleAngle;
    readoutsChanged = false;
}

//==================================================================================================
void QSDW_DbfsMeterComponent::renderFaces()
{
    const FaceKeys keys { dbfsMeterLitKey, dbfsMeterUnlitKey, dbfsMeterMaskKey };

    // Ends here when no face can be rendered or the cache supplied the images. Otherwise the lit
    // face is drawn, the unlit one derived from it, and both are stored with the mask under the
    // keys.
    if (! canRenderFaces() || takeCachedFaces (keys))
        return;

    const auto lit = drawFaceImage ([this] (juce::Graphics& g) { drawLitFace (g); });
    storeFaces (keys, lit, makeUnlitFrom (lit), makeMaskImage (maskPath));
}

void QSDW_DbfsMeterComponent::drawLitFace (juce::Graphics& g) const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto s = drawScale;
    const auto a = 2.0f * s * 800.0f / 840.0f;
    // The face is laid out at twice the component's size: this centre (w, 2.1h) is the needles'
    // pivot (w / 2, 1.05h) doubled, which keeps marks and needles in line.
    const auto turn = [w, h] (float angle) { return juce::AffineTransform::rotation (angle, w, 2.1f * h); };

    NeedleMeterBezel::drawFaceLayers (g, w, h, s, a);

    // The labels, each in a square box of 43a placed along the scale.
    struct Label
    {
        const char* text;
        float x, y;
    };

    // Positions are in units of a, about 1.905 at scale 1: the box of "-40" then starts at (40,
    // 111) and is 82 pixels square.
    const Label labels[] { { "-40", 21.0f, 58.4f },
                           { "-30", 67.5f + 21.0f, 58.4f - 27.0f },
                           { "-20", 2.0f * 67.5f + 21.0f, 58.4f - 38.0f },
                           { "-10", 3.0f * 69.0f + 21.0f, 58.4f - 35.0f },
                           { "0", 4.0f * 69.7f + 21.0f, 58.4f - 16.0f },
                           { "+5", 5.0f * 63.3f + 21.0f, 58.4f } };

    const auto drawLabel = [&g, a] (const Label& label)
    {
        g.drawFittedText (label.text, juce::roundToInt (label.x * a), juce::roundToInt (label.y * a), juce::roundToInt (43.0f * a),
                          juce::roundToInt (43.0f * a), juce::Justification::centred, 1);
    };

    g.setColour (NeedleMeterPalette::scaleInk);
    g.setFont (meterFont.withHeight (24.0f * a));

    for (int i = 0; i < 4; ++i)
        drawLabel (labels[i]);

    // The marks: each standing upright between its inner and outer end, then turned to its value.
    // q flattens the arc: in the middle of the scale both ends move towards the pivot.
    const auto flattening = [this] (float angle) { const auto n = scale.positionOf (angle); return 1.0f - n * n; };
    // With h = 200 and scale 1, the inner ends start from 105 and the outer ones from 86. The 0 dB
    // mark, 22a long, reaches up to about 44 before flattening, which adds up to 41.9 to the inner
    // and 45.7 to the outer end.
    const auto outerBase = 2.0f * (0.19f * h + 5.0f * s);

    for (int j = 0; j < dbfsMeterNumMarks; ++j)
    {
        if (j == dbfsMeterFirstRedMark)
            g.setColour (NeedleMeterPalette::scaleRed);

        const auto angle = scale.linearAngle (dbfsMeterMarkValue (j));
        const auto q = flattening (angle);
        const auto yIn = 0.525f * h + 22.0f * a * q;
        const auto yOut = outerBase - dbfsMeterMarkLength (j) * a + 24.0f * a * q;

        juce::Path mark;
        mark.startNewSubPath (w - a, yIn);
        mark.lineTo (w + a, yIn);
        mark.lineTo (w + a, yOut);
        mark.lineTo (w - a, yOut);
        mark.closeSubPath();
        // The corner radius a is half the mark's width of 2a, which rounds off its ends.
        g.fillPath (mark.createPathWithRoundedCorners (a), turn (angle));
    }

    // The loop left the colour on red, so "0", "+5" and the band below come out red; drawing them
    // before the loop would give them the ordinary ink.
    drawLabel (labels[4]);
    drawLabel (labels[5]);

    // The red band from 0 dB to +6 dB, along the marks' inner ends.
    std::vector<juce::Point<float>> inner, outer;

    for (int j = dbfsMeterZeroMark; j < dbfsMeterNumMarks; ++j)
    {
        const auto angle = scale.linearAngle (dbfsMeterMarkValue (j));
        const auto q = flattening (angle);
        // At 0 dB the band starts half a mark's width to the right, at that mark's edge; the other
        // points lie on the centre lines of their marks.
        const auto x = j == dbfsMeterZeroMark ? w + a : w;
        inner.push_back (juce::Point<float> (x, 0.525f * h + 22.0f * a * q).transformedBy (turn (angle)));
        outer.push_back (juce::Point<float> (x, outerBase - 3.8f * a + 24.0f * a * q).transformedBy (turn (angle)));
    }

    // Each list holds seven points, for 0 to +6 dB, in the same order and already turned into
    // place, so equal indexes belong to the same mark.
    g.fillPath (NeedleMeterBezel::makeScaleBand (inner, outer, 10.0f * a));
}
