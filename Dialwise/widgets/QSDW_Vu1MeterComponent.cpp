/*
 * Draws a needle meter from a prepared face, a turning needle and a hood mask. resized() builds
 * the paths, and renderFaces() either takes the cached faces or draws the lit one and derives the
 * unlit one from it. drawLitFace() walks the mark table once, collecting the bars, the line
 * joining them, the labels and the edges of the red band, and fills them afterwards. Needle and
 * marks share vuNeedleAngleA, so the needle points at the mark of its value.
 */
#include "Dialwise/widgets/QSDW_Vu1MeterComponent.h"

#include "Dialwise/meters/VuNeedleLaws.h"
#include "Dialwise/widgets/NeedleMeterBezel.h"
#include "Dialwise/widgets/NeedleMeterPalette.h"
#include "shared/kit/TextOutlines.h"

#include <iterator>
#include <vector>

namespace
{

constexpr juce::int64 vu1MeterLitKey = 0x0123456789012345;
constexpr juce::int64 vu1MeterUnlitKey = 0x0123450089012345;
constexpr juce::int64 vu1MeterMaskKey = 0x0123456789A5C0DE;

enum class Vu1Sign
{
    none,
    minus,
    plus
};

/** One mark of the scale and, for a labelled mark, where its label goes: its box is
    (w - F/d, yOut - k·N, F, 1.2N), and the label turns by the mark's angle times r. */
struct Vu1Mark
{
    float value;
    bool isLong;
    const char* text;
    float kerning, d, k;
    Vu1Sign sign;
    float r;
};

// Keep the rows in ascending order: the scale line joins them in turn, and the red band takes
// every row from the zero mark on. Rows without text leave d at 0, which is never divided by.
constexpr Vu1Mark vu1Marks[] {
    { -20.0f, true, "20", 0.0f, 3.23f, 2.125f, Vu1Sign::minus, 0.985f },
    { -10.0f, true, "10", -0.031f, 3.2f, 2.162f, Vu1Sign::minus, 0.983f },
    { -7.0f, true, "7", -0.031f, 1.63f, 2.478f, Vu1Sign::minus, 0.991f },
    { -6.0f, false, nullptr, 0, 0, 0, Vu1Sign::none, 0 },
    { -5.0f, true, "5", -0.031f, 1.7f, 2.58f, Vu1Sign::minus, 0.9905f },
    { -4.0f, false, nullptr, 0, 0, 0, Vu1Sign::none, 0 },
    { -3.0f, true, "3", 0.0f, 1.22f, 2.62f, Vu1Sign::minus, 0.999f },
    { -2.0f, true, "2", 0.0f, 1.05f, 2.615f, Vu1Sign::minus, 1.003f },
    { -1.0f, true, "1", 0.0f, 1.07f, 2.66f, Vu1Sign::minus, 1.002f },
    { -0.5f, false, nullptr, 0, 0, 0, Vu1Sign::none, 0 },
    { 0.0f, true, "0", 0.0f, 1.167f, 2.62f, Vu1Sign::none, 1.0f },
    { 0.5f, false, nullptr, 0, 0, 0, Vu1Sign::none, 0 },
    { 1.0f, true, "1", 0.0f, 0.9f, 2.48f, Vu1Sign::plus, 1.0076f },
    { 2.0f, true, "2", 0.0f, 0.96f, 2.3f, Vu1Sign::plus, 1.00524f },
    { 3.0f, true, "3", 0.0f, 1.155f, 2.27f, Vu1Sign::plus, 1.0005f },
};

// Index of the 0 row in vu1Marks; it must follow when rows are added or removed before it.
constexpr int vu1ZeroMark = 10;

} // namespace

AnalogMeterScale QSDW_Vu1MeterComponent::makeScale() noexcept
{
    // An angle of 2 pi (6.283) stands upright, so the scale reaches about 42 degrees to the left
    // and 45 to the right.
    return AnalogMeterScale::make (-22.0f, 3.2f, 5.5447698f, 7.0710449f);
}

QSDW_Vu1MeterComponent::QSDW_Vu1MeterComponent()
    : QSDW_AnalogMeterInterface (makeScale(), vuNeedleAngleA,
                                 juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, 14.0f).withExtraKerningFactor (0.0f))
{
}

QSDW_Vu1MeterComponent::~QSDW_Vu1MeterComponent() = default;

void QSDW_Vu1MeterComponent::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    drawScale = 1.0f;
    // The pivot lies below the bottom edge, so the needle's foot is out of view.
    pivot = { 0.5f * w, 1.05f * h };
    needlePath = makeNeedlePath (1.925f, 0.2f * h + 5.0f);
    maskPath = NeedleMeterBezel::makeHoodMask (w, h, drawScale);
    overlayArea = NeedleMeterBezel::getHoodArea (w, h, drawScale);
}

void QSDW_Vu1MeterComponent::paint (juce::Graphics& g)
{
    paintFace (g);
    g.setColour (NeedleMeterPalette::blackNeedle);
    fillNeedle (g, needlePath, needleAngle);
    // Comes last so that the hood covers the needle where they overlap.
    paintOverlay (g); // the hood mask

}

void QSDW_Vu1MeterComponent::renderFaces()
{
    const FaceKeys keys { vu1MeterLitKey, vu1MeterUnlitKey, vu1MeterMaskKey };

    if (! canRenderFaces() || takeCachedFaces (keys))
        return;

    const auto lit = drawFaceImage ([this] (juce::Graphics& g) { drawLitFace (g); });
    // The mask is made from `maskPath`, so resized() must have run for the current size.
    storeFaces (keys, lit, makeUnlitFrom (lit), makeMaskImage (maskPath));
}

void QSDW_Vu1MeterComponent::drawLitFace (juce::Graphics& g) const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto s = drawScale;
    const auto m = 2.0f * s;
    // The face is drawn at twice the component's coordinates: (w, 2.1h) is twice the pivot (0.5w,
    // 1.05h), and m is 2s.
    const auto turn = [w, h] (float angle) { return juce::AffineTransform::rotation (angle, w, 2.1f * h); };

    NeedleMeterBezel::drawFaceLayers (g, w, h, s, m);

    // The marks: the middle of the scale lifts the inner ends, its ends lower the outer ends.
    const auto longTop = 2.0f * (0.18f * h + 5.0f * s);
    const auto shortTop = 2.0f * (0.195f * h + 5.0f * s);
    const auto labelFont = meterFont.withHeight (22.9f * m);
    const auto N = 7.0f * m;
    const auto F = 40.0f * m;

    juce::Path marks, labels, scaleLine;
    std::vector<juce::Point<float>> bandInner, bandOuter;

    for (int j = 0; j < static_cast<int> (std::size (vu1Marks)); ++j)
    {
        const auto& mark = vu1Marks[j];
        const auto angle = vuNeedleAngleA (mark.value);
        const auto n = scale.positionOf (angle);
        // As n is squared, both sides bend alike: at n = 0 the inner end is raised by 6.6m, at n =
        // 1 or -1 not at all, while the outer end there drops by 5m.
        const auto yIn = 0.588f * h - 6.6f * m * (1.0f - n * n);
        const auto yOut = (mark.isLong ? longTop : shortTop) + 5.0f * m * n * n;

        juce::Path bar;
        // Each bar is built upright at x = w, 2m wide, and then turned about the pivot to its
        // angle.
        bar.startNewSubPath (w - m, yIn);
        bar.lineTo (w + m, yIn);
        bar.lineTo (w + m, yOut);
        bar.lineTo (w - m, yOut);
        bar.closeSubPath();
        marks.addPath (bar.createPathWithRoundedCorners (m), turn (angle));

        // Stroked 2m wide, the line covers from 0.2m to 2.2m outwards of the marks' inner ends.
        const auto linePoint = juce::Point<float> (w, yIn - 1.2f * m).transformedBy (turn (angle));

        if (j == 0)
            scaleLine.startNewSubPath (linePoint);
        else
            scaleLine.lineTo (linePoint);

        if (mark.text != nullptr)
        {
            juce::Path label;
            // The text is right-aligned, so d sets its right edge. For the 0 mark with m = 2, F is
            // 80 and the box runs from 68.6 left of w to 11.4 right of it.
            juce::addFittedTextToPath (label, labelFont.withExtraKerningFactor (mark.kerning), mark.text, w - F / mark.d,
                                       yOut - mark.k * N, F, 1.2f * N, juce::Justification::centredRight, 1, 0.0f, true);

            // The sign stands just left of the digits, at their middle height, whatever their
            // widths in the meter's typeface.
            const auto digits = label.getBounds();
            const auto xs = digits.getX() - 1.0f * m - 7.2f * m;
            const auto ys = digits.getCentreY() - 0.775f * m;

            if (mark.sign != Vu1Sign::none)
                label.addRoundedRectangle (xs, ys, 7.2f * m, 1.55f * m, 0.775f * m);

            if (mark.sign == Vu1Sign::plus)
                label.addRoundedRectangle (xs + 2.825f * m, ys - 2.825f * m, 1.55f * m, 7.2f * m, 0.775f * m);

            // The angles lie near 2 pi, so a small change of r shows: at 6 rad, r = 0.99 turns the
            // label 0.06 rad further left.
            labels.addPath (label, turn (angle * mark.r));
        }

        if (j >= vu1ZeroMark)
        {
            // The band starts at the right edge of the 0 bar and ends at the left edge of the last
            // bar, leaving both in ink.
            const auto x = j == vu1ZeroMark ? w + m : (j == static_cast<int> (std::size (vu1Marks)) - 1 ? w - m : w);
            bandInner.push_back (juce::Point<float> (x, yIn).transformedBy (turn (angle)));
            bandOuter.push_back (juce::Point<float> (x, 1.05f * shortTop + 5.0f * m * n * n).transformedBy (turn (angle)));
        }
    }

    // The two "VU" legends, right and left of the scale's top.
    juce::Path legend;
    juce::addFittedTextToPath (legend, labelFont.withExtraKerningFactor (0.035f), "VU", w - 0.824f * F, longTop - 47.7f * m,
                               1.2f * F, 1.2f * 22.9f * m, juce::Justification::centredRight, 1, 0.0f, true);
    legend.applyTransform (turn (0.5654867f));
    labels.addPath (legend);
    // This turn adds to the first: 0.5655 - 1.1184 = -0.5529 rad, which puts the second legend on
    // the left.
    legend.applyTransform (turn (-1.118407f));
    labels.addPath (legend);

    g.setColour (NeedleMeterPalette::scaleInk);
    g.fillPath (marks);
    g.strokePath (scaleLine.createPathWithRoundedCorners (20.0f * m), juce::PathStrokeType (2.0f * m));
    g.fillPath (labels);

    // Red goes on after the ink, so it covers the marks between the band's ends and leaves their
    // outer tips showing.
    g.setColour (NeedleMeterPalette::scaleRed);
    g.fillPath (NeedleMeterBezel::makeScaleBand (bandInner, bandOuter, 20.0f * m));
}
