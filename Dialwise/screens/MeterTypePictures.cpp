/*
 * Paints small illustrations of meter screens with fixed sample readings, chosen by a screen type
 * number. getPicture looks for a finished image in the ImageCache and, on a miss, has draw render
 * one and stores it. draw maps a fixed design space onto the target area, and the helper for each
 * picture works purely in those design units. pictureFor is the one mapping behind both the cache
 * key and the drawing, so screen types that share a picture also share its cached image.
 */
#include "Dialwise/screens/MeterTypePictures.h"

#include "shared/kit/QsTypefaceResolver.h"

#include <array>
#include <cmath>

using namespace juce;

namespace
{
// The screens' palette, and the LED colours of the bar meters.
const Colour screenBackground (0xFF0B0909);
const Colour screenBorder (0xFF6A6A6A);
const Colour cream (0xFFE6DAC6);
const Colour midGrey (0xFF888888);
const Colour teal (0xFF4C7470);
const Colour amber (0xFFE3A018);
const Colour lightGrey (0xFFD9D9D9);
const Colour signalRed (0xFFD60000);
const Colour ledGreen (0xFF3FAE4A);

// The resolver here is a temporary, made anew for each label.
Font lato (float height, bool bold = false)
{
    return QsTypefaceResolver().getFont (bold ? QsTypefaceResolver::Face::bold : QsTypefaceResolver::Face::regular, height);
}

// Text too wide for its area is cut without an ellipsis. The colour and font stay set on g
// afterwards, so callers set their own colour before drawing anything else.
void label (Graphics& g, const String& text, Rectangle<float> area, float height, Colour colour,
            Justification justification = Justification::centred, bool bold = false)
{
    g.setColour (colour);
    g.setFont (lato (height, bold));
    g.drawText (text, area, justification, false);
}

/** An LED colour for a level 0 (floor) ... 1 (full scale): green, then amber, then red at the top. */
Colour ledColour (float position)
{
    return position > 0.86f ? signalRed : position > 0.7f ? amber : ledGreen;
}

/** A vertical bar of LED segments lit up to `level` (0 ... 1), unlit ones dim, with a peak segment. */
void drawLedBar (Graphics& g, Rectangle<float> area, int segments, float level, float peak)
{
    const auto pitch = area.getHeight() / (float) segments;
    // With 24 segments, a level of 0.62 gives 14.88, so 15 are lit; a peak of 0.70 gives 16.8,
    // rounded to 17, so index 16 lights as well and index 15 stays dim between them. A peak of 0
    // gives index -1, which matches no segment.
    const auto litCount = roundToInt (level * (float) segments);
    const auto peakIndex = roundToInt (peak * (float) segments) - 1;

    for (int i = 0; i < segments; ++i)
    {
        // The segment's upper end, so the last one reaches exactly 1. Of 24 segments, 16 are
        // green, 4 amber and 4 red.
        const auto position = (float) (i + 1) / (float) segments;
        const auto colour = ledColour (position);
        const auto lit = i < litCount || i == peakIndex;
        g.setColour (lit ? colour : colour.withAlpha (0.16f));
        // Counted up from the bottom; the half unit taken off each end leaves a gap of one unit
        // between neighbours.
        g.fillRect (area.getX(), area.getBottom() - (float) (i + 1) * pitch + 0.5f, area.getWidth(), pitch - 1.0f);
    }
}

//==============================================================================
/** Segments a..g of a seven-segment digit, bit 0 = a. */
constexpr std::array<int, 10> sevenSegmentDigits { 0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F };

// Builds all seven bars from the box and lets the digit's mask decide which are bright. The bar
// thickness t is a fifth of the box width, so the digit scales with its box.
void drawSevenSegmentDigit (Graphics& g, Rectangle<float> box, int digit, Colour on)
{
    const auto w = box.getWidth(), h = box.getHeight(), t = w * 0.2f;
    const auto x = box.getX(), y = box.getY();

    // Horizontal (a, g, d) and vertical (f, b, e, c) bars with pointed ends.
    auto horizontal = [&] (float cy)
    {
        Path p;
        p.startNewSubPath (x + t * 0.5f, cy);
        p.lineTo (x + t, cy - t * 0.5f);
        p.lineTo (x + w - t, cy - t * 0.5f);
        p.lineTo (x + w - t * 0.5f, cy);
        p.lineTo (x + w - t, cy + t * 0.5f);
        p.lineTo (x + t, cy + t * 0.5f);
        p.closeSubPath();
        return p;
    };
    // The tips stop t / 2 short of the given ends, while the horizontal bars' tips lie on this
    // bar's centre line. That keeps neighbouring segments apart: in a 26-wide box t is 5.2, so the
    // tips are 2.6 apart.
    auto vertical = [&] (float cx, float top, float bottom)
    {
        Path p;
        p.startNewSubPath (cx, top + t * 0.5f);
        p.lineTo (cx + t * 0.5f, top + t);
        p.lineTo (cx + t * 0.5f, bottom - t);
        p.lineTo (cx, bottom - t * 0.5f);
        p.lineTo (cx - t * 0.5f, bottom - t);
        p.lineTo (cx - t * 0.5f, top + t);
        p.closeSubPath();
        return p;
    };

    const auto top = y + t * 0.5f, middle = y + h * 0.5f, bottom = y + h - t * 0.5f;
    // The order must follow the mask's bits, because the loop below tests bit s for segments[s].
    const Path segments[] = {
        horizontal (top),                                     // a
        vertical (x + w - t * 0.5f, top, middle),             // b
        vertical (x + w - t * 0.5f, middle, bottom),          // c
        horizontal (bottom),                                  // d
        vertical (x + t * 0.5f, middle, bottom),              // e
        vertical (x + t * 0.5f, top, middle),                 // f
        horizontal (middle),                                  // g
    };

    // A digit outside 0 to 9 is clamped, which keeps the table index in range.
    const auto mask = sevenSegmentDigits[(size_t) jlimit (0, 9, digit)];

    for (int s = 0; s < 7; ++s)
    {
        // Unlit segments are still painted, very faintly, like those of a real display.
        g.setColour ((mask >> s) & 1 ? on : on.withAlpha (0.07f));
        g.fillPath (segments[s]);
    }
}

void drawClock (Graphics& g)
{
    const int digits[] = { 1, 0, 2, 4, 3, 6 };
    const float digitWidth = 26.0f, digitHeight = 52.0f, pairGap = 7.0f, colonWidth = 16.0f;
    // Centres the row in a width of 252: 156 for the digits, 21 for the pair gaps and 32 for the
    // colons make 209, so x starts at 21.5.
    auto x = (252.0f - (6.0f * digitWidth + 3.0f * pairGap + 2.0f * colonWidth)) * 0.5f;

    for (int i = 0; i < 6; ++i)
    {
        drawSevenSegmentDigit (g, { x, 38.0f, digitWidth, digitHeight }, digits[i], amber);
        x += digitWidth;

        // An even index is the first digit of a pair and is followed by the narrow gap; an odd one
        // ends a pair and is followed by a colon, except after the last digit.
        if (i % 2 == 0)
        {
            x += pairGap;
        }
        else if (i < 5)
        {
            g.setColour (amber);
            g.fillEllipse (x + colonWidth * 0.5f - 2.5f, 52.0f, 5.0f, 5.0f);
            g.fillEllipse (x + colonWidth * 0.5f - 2.5f, 72.0f, 5.0f, 5.0f);
            x += colonWidth;
        }
    }

    label (g, "TIME OF DAY", { 0.0f, 14.0f, 252.0f, 16.0f }, 13.0f, midGrey);
    label (g, "SESSION  00:42:17", { 0.0f, 106.0f, 252.0f, 20.0f }, 15.0f, cream);
}

void drawKMeter (Graphics& g)
{
    label (g, "K-20", { 0.0f, 6.0f, 252.0f, 16.0f }, 13.0f, cream, Justification::centred, true);

    // Scale between the two bars, from +4 at the top to -40 at the bottom.
    const auto top = 28.0f, bottom = 140.0f;
    const std::pair<int, const char*> marks[] = { { 4, "+4" }, { 0, "0" }, { -10, "-10" }, { -20, "-20" }, { -30, "-30" }, { -40, "-40" } };

    for (const auto& [db, text] : marks)
    {
        // The source range runs downwards from 4 to -40, so larger values land higher: 0 dB is at
        // about 38.2 and -20 dB at about 89.1.
        const auto y = jmap ((float) db, 4.0f, -40.0f, top, bottom);
        g.setColour (midGrey);
        g.drawHorizontalLine (roundToInt (y), 108.0f, 114.0f);
        g.drawHorizontalLine (roundToInt (y), 138.0f, 144.0f);
        label (g, text, { 110.0f, y - 6.0f, 32.0f, 12.0f }, 10.0f, lightGrey);
    }

    // Both bars span the same top and bottom as the scale, so the 22 segments stand for 2 dB each.
    // Changing either end means changing the scale with it.
    drawLedBar (g, { 48.0f, top, 56.0f, bottom - top }, 22, 0.78f, 0.86f);
    drawLedBar (g, { 148.0f, top, 56.0f, bottom - top }, 22, 0.70f, 0.82f);
}

void drawLevels (Graphics& g)
{
    const float levels[] = { 0.62f, 0.74f, 0.45f, 0.52f, 0.88f, 0.8f, 0.3f, 0.36f };

    for (int i = 0; i < 8; ++i)
    {
        const auto x = 18.0f + (float) i * 28.5f;
        // The peak sits slightly above the level and is capped at 1, so its segment index can't
        // pass the last one.
        drawLedBar (g, { x, 14.0f, 20.0f, 110.0f }, 24, levels[i], jmin (1.0f, levels[i] + 0.08f));
        label (g, String (i + 1), { x - 4.0f, 128.0f, 28.0f, 14.0f }, 11.0f, lightGrey);
    }
}

void drawLoudness (Graphics& g)
{
    label (g, "-23.0", { 10.0f, 8.0f, 170.0f, 60.0f }, 56.0f, cream, Justification::centredLeft, true);
    label (g, "LUFS", { 180.0f, 32.0f, 64.0f, 22.0f }, 17.0f, amber, Justification::centredLeft, true);
    label (g, "S  -21.4", { 14.0f, 66.0f, 110.0f, 18.0f }, 15.0f, lightGrey, Justification::centredLeft);
    label (g, "LRA  6.2", { 130.0f, 66.0f, 110.0f, 18.0f }, 15.0f, lightGrey, Justification::centredLeft);

    // The loudness history with its target line.
    const Rectangle<float> graph (12.0f, 90.0f, 228.0f, 50.0f);
    g.setColour (midGrey.withAlpha (0.5f));
    g.drawRect (graph, 1.0f);
    g.setColour (amber.withAlpha (0.7f));
    g.drawHorizontalLine (roundToInt (graph.getY() + 18.0f), graph.getX(), graph.getRight());

    Path history;
    for (int i = 0; i <= 56; ++i)
    {
        // 57 points make 56 steps, so the first and last fall exactly on the graph's sides.
        const auto x = graph.getX() + (float) i * graph.getWidth() / 56.0f;
        // The two waves add up to at most 15 either way around an offset of 22, so the line stays
        // between 7 and 37 of the graph's 50 units without any clipping.
        const auto y = graph.getY() + 22.0f + 10.0f * std::sin ((float) i * 0.37f) + 5.0f * std::sin ((float) i * 1.3f);
        if (i == 0)
            history.startNewSubPath (x, y);
        else
            history.lineTo (x, y);
    }
    g.setColour (teal.brighter (0.6f));
    g.strokePath (history, PathStrokeType (2.0f));
}

void drawSpectrum (Graphics& g)
{
    const Rectangle<float> area (12.0f, 12.0f, 228.0f, 118.0f);
    const auto pitch = area.getWidth() / 30.0f;

    for (int band = 0; band < 30; ++band)
    {
        // A music-like spectrum: strong lows, a presence bump, falling highs, with a little wobble.
        const auto f = (float) band / 29.0f;
        // The upper limit leaves room for the cap mark: at 0.95 the bar is 112.1 high and the
        // mark's top reaches 11.9, level with the area's top at 12.
        const auto level = jlimit (0.08f, 0.95f, 0.82f - 0.55f * f + 0.12f * std::sin (f * 9.0f) + 0.05f * std::sin ((float) band * 2.1f));
        const auto height = level * area.getHeight();
        const auto x = area.getX() + (float) band * pitch;
        // The gradient spans the whole area, not the single bar, so a colour means the same height
        // in each band and only tall bars come near amber.
        g.setGradientFill (ColourGradient (teal.brighter (0.3f), 0.0f, area.getBottom(), amber, 0.0f, area.getY(), false));
        g.fillRect (x + 0.5f, area.getBottom() - height, pitch - 1.5f, height);
        g.setColour (lightGrey);
        g.fillRect (x + 0.5f, area.getBottom() - height - 6.0f, pitch - 1.5f, 2.0f);
    }

    g.setColour (midGrey);
    g.drawHorizontalLine (roundToInt (area.getBottom()) + 1, area.getX(), area.getRight());
    label (g, "20", { 8.0f, 134.0f, 30.0f, 12.0f }, 10.0f, lightGrey, Justification::centredLeft);
    label (g, "1k", { 111.0f, 134.0f, 30.0f, 12.0f }, 10.0f, lightGrey);
    label (g, "20k", { 214.0f, 134.0f, 30.0f, 12.0f }, 10.0f, lightGrey, Justification::centredRight);
}

// Draws one bar per band up or down from a centre line, where a full unit of correlation is half
// the area's height, 48 units.
void drawCorrelation (Graphics& g)
{
    const Rectangle<float> area (12.0f, 14.0f, 228.0f, 96.0f);
    const auto zero = area.getCentreY();
    const auto pitch = area.getWidth() / 30.0f;

    label (g, "+1", { 0.0f, 2.0f, 24.0f, 12.0f }, 10.0f, lightGrey);
    label (g, "-1", { 0.0f, 106.0f, 24.0f, 12.0f }, 10.0f, lightGrey);

    for (int band = 0; band < 30; ++band)
    {
        // Mostly in phase; a few high bands swing out of phase.
        const auto value = band > 22 && band % 3 == 0 ? -0.35f - 0.05f * (float) (band % 4)
                                                       : 0.85f - 0.4f * (float) band / 29.0f + 0.08f * std::sin ((float) band * 1.7f);
        // The height is kept positive and the sign only picks the direction: band 24 has -0.35 and
        // hangs 16.8 below zero, and band 27 has -0.5 and hangs 24.
        const auto height = std::abs (value) * area.getHeight() * 0.5f;
        const auto x = area.getX() + (float) band * pitch;
        g.setColour (value >= 0.0f ? teal.brighter (0.5f) : signalRed);
        g.fillRect (x + 0.5f, value >= 0.0f ? zero - height : zero, pitch - 1.5f, height);
    }

    // Drawn after the bars so that the zero line stays visible over their ends.
    g.setColour (lightGrey);
    g.drawHorizontalLine (roundToInt (zero), area.getX(), area.getRight());

    // The broadband correlation below: a scale from -1 to +1 with its marker.
    const Rectangle<float> meter (24.0f, 122.0f, 204.0f, 14.0f);
    g.setColour (midGrey.withAlpha (0.4f));
    g.fillRect (meter);
    g.setColour (lightGrey);
    g.drawVerticalLine (roundToInt (meter.getCentreX()), meter.getY(), meter.getBottom());
    g.setColour (amber);
    // The marker is 6 wide and centred at 0.82 of the scale, which reads as 2 * 0.82 - 1 = 0.64.
    g.fillRect (meter.getX() + meter.getWidth() * 0.82f - 3.0f, meter.getY() - 2.0f, 6.0f, meter.getHeight() + 4.0f);
}

// Draws one dial; needlePosition runs from 0 at the left end of the scale to 1 at the right.
void drawVuFace (Graphics& g, Rectangle<float> face, float needlePosition)
{
    g.setColour (cream);
    g.fillRoundedRectangle (face, 3.0f);

    // The pivot lies below the face, which flattens the arc: on a face 67 high it is about 18.8
    // under the bottom edge, with a radius of about 63.7.
    const Point<float> pivot (face.getCentreX(), face.getBottom() + face.getHeight() * 0.28f);
    const auto radius = face.getHeight() * 0.95f;
    // Angles are measured clockwise from straight up, the convention of addCentredArc; the (sin,
    // -cos) vectors below follow it, so ticks and needle line up with the arc.
    const auto start = degreesToRadians (-42.0f), redFrom = degreesToRadians (22.0f), end = degreesToRadians (42.0f);

    Path scale;
    scale.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, start, redFrom, true);
    g.setColour (screenBackground);
    g.strokePath (scale, PathStrokeType (1.2f));
    Path red;
    red.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, redFrom, end, true);
    g.setColour (signalRed);
    g.strokePath (red, PathStrokeType (3.0f));

    for (int i = 0; i <= 8; ++i)
    {
        const auto angle = start + (end - start) * (float) i / 8.0f;
        const Point<float> direction (std::sin (angle), -std::cos (angle));
        // Ticks are 10.5 degrees apart; the seventh, at 21, is still dark, and the last two, at
        // 31.5 and 42, are red.
        g.setColour (angle > redFrom ? signalRed : screenBackground);
        g.drawLine (Line<float> (pivot + direction * radius, pivot + direction * (radius + 5.0f)), 1.2f);
    }

    label (g, "VU", { face.getCentreX() - 15.0f, face.getY() + face.getHeight() * 0.5f, 30.0f, 14.0f }, 12.0f,
           screenBackground, Justification::centred, true);

    // A position of 0.8 gives -42 + 84 * 0.8 = 25.2 degrees, just inside the red part.
    const auto angle = start + (end - start) * needlePosition;
    const Point<float> needle (std::sin (angle), -std::cos (angle));
    // The needle starts at the pivot outside the face, so it is clipped to the face; the saved
    // state lifts that clip again before the next dial is drawn.
    Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (face.toNearestInt());
    g.setColour (screenBackground);
    g.drawLine (Line<float> (pivot, pivot + needle * (radius + 6.0f)), 1.4f);
}

void drawQuadVu (Graphics& g)
{
    const float needles[] = { 0.55f, 0.62f, 0.35f, 0.8f };

    for (int i = 0; i < 4; ++i)
    {
        // The index fills the grid row by row: i = 2 is the left dial of the lower row, at (8,
        // 77).
        const auto x = 8.0f + (float) (i % 2) * 121.0f;
        const auto y = 6.0f + (float) (i / 2) * 71.0f;
        drawVuFace (g, { x, y, 115.0f, 67.0f }, needles[i]);
    }
}

// Places the LEDs on a 240 degree arc that opens downwards, from lower left over the top to lower
// right, with the reading near its centre.
void drawLedArc (Graphics& g, Point<float> centre, float radius, float level, const String& reading)
{
    constexpr int leds = 29;

    for (int i = 0; i < leds; ++i)
    {
        const auto position = (float) i / (float) (leds - 1);
        const auto angle = degreesToRadians (-120.0f + 240.0f * position);
        const auto dot = centre + Point<float> (std::sin (angle), -std::cos (angle)) * radius;
        // These limits differ from ledColour's: amber begins at LED index 18 and red at 24.
        const auto colour = position > 0.85f ? signalRed : position > 0.62f ? amber : ledGreen;
        // The comparison includes the level itself, so the first LED is lit even at 0. A level of
        // 0.66 lights indices 0 to 18, the last of them amber.
        g.setColour (position <= level ? colour : colour.withAlpha (0.15f));
        g.fillEllipse (Rectangle<float> (6.0f, 6.0f).withCentre (dot));
    }

    label (g, reading, Rectangle<float> (70.0f, 20.0f).withCentre (centre.translated (0.0f, 4.0f)), 17.0f, cream,
           Justification::centred, true);
}

void drawDorrough (Graphics& g)
{
    drawLedArc (g, { 66.0f, 74.0f }, 50.0f, 0.66f, "-12");
    drawLedArc (g, { 186.0f, 74.0f }, 50.0f, 0.58f, "-15");
    label (g, "L", { 56.0f, 126.0f, 20.0f, 16.0f }, 13.0f, lightGrey, Justification::centred, true);
    label (g, "R", { 176.0f, 126.0f, 20.0f, 16.0f }, 13.0f, lightGrey, Justification::centred, true);
}

enum class Picture
{
    none, clock, kMeter, levels, loudness, spectrum, correlation, quadVu, dorrough
};

// Types without a case of their own, such as 0 and 2, give none, which the functions below treat
// as having no picture.
Picture pictureFor (int screenType) noexcept
{
    switch (screenType)
    {
        case 1: return Picture::clock;
        case 3: return Picture::kMeter;
        case 4: return Picture::levels;
        case 5: case 6: case 7: case 8: return Picture::loudness;
        case 9: return Picture::spectrum;
        case 10: case 11: case 12: return Picture::correlation;
        case 13: case 14: return Picture::quadVu;
        case 15: return Picture::dorrough;
        default: return Picture::none;
    }
}
} // namespace

namespace MeterTypePictures
{

// The ImageCache is shared by the whole process, so each picture needs a key that nothing else
// uses; 0 is reserved for no picture. The casts are on constants too large for a signed 64-bit
// value.
juce::int64 getCacheKey (int screenType) noexcept
{
    switch (pictureFor (screenType))
    {
        case Picture::clock: return 0x7654321098765432;
        case Picture::kMeter: return 0x7890123456789012;
        case Picture::levels: return 0x6789012345678901;
        case Picture::loudness: return (juce::int64) 0x8901234567890123;
        case Picture::spectrum: return (juce::int64) 0x9012345678901234;
        case Picture::correlation: return (juce::int64) 0x9876543210987654;
        case Picture::quadVu: return (juce::int64) 0x8885432109876543;
        case Picture::dorrough: return (juce::int64) 0xABCDEFFEDCBAABCD;
        case Picture::none: break;
    }

    return 0;
}

// Width and height are scaled separately, so the picture fills the area even when the proportions
// differ.
void draw (juce::Graphics& g, int screenType, juce::Rectangle<float> area)
{
    const auto picture = pictureFor (screenType);

    if (picture == Picture::none || area.isEmpty())
        return;

    // Keeps the embedded faces loaded while the picture's labels ask for them.
    const QsTypefaceResolver typefaces;
    // Restores the caller's transform and clip on return.
    Graphics::ScopedSaveState state (g);
    g.addTransform (AffineTransform::scale (area.getWidth() / (float) designWidth, area.getHeight() / (float) designHeight)
                        .translated (area.getX(), area.getY()));
    // Set after the transform, so the clip is in design units and nothing spills outside the area.
    g.reduceClipRegion (0, 0, designWidth, designHeight);

    g.setColour (screenBackground);
    g.fillRect (0, 0, designWidth, designHeight);

    switch (picture)
    {
        case Picture::clock: drawClock (g); break;
        case Picture::kMeter: drawKMeter (g); break;
        case Picture::levels: drawLevels (g); break;
        case Picture::loudness: drawLoudness (g); break;
        case Picture::spectrum: drawSpectrum (g); break;
        case Picture::correlation: drawCorrelation (g); break;
        case Picture::quadVu: drawQuadVu (g); break;
        case Picture::dorrough: drawDorrough (g); break;
        case Picture::none: break;
    }

    // Drawn last so that the frame lies over whatever reaches the edges.
    g.setColour (screenBorder);
    g.drawRect (Rectangle<float> (0.0f, 0.0f, (float) designWidth, (float) designHeight), 2.0f);
}

// Returns a null image for a type without a picture. The size counts only on a cache miss, since
// it isn't part of the key. The returned Image shares its pixels with the cached one, so callers
// must not draw into it.
juce::Image getPicture (int screenType, int width, int height)
{
    const auto key = getCacheKey (screenType);

    if (key == 0)
        return {};

    // The ImageCache drops images that nobody else has held for a while, so a later call may
    // render the picture again, at the size asked for then.
    if (auto cached = ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    // The first tile to ask decides the size every later tile gets: one laid out tiny first (a panel
    // before its real size) must not leave all of them blurred.
    Image picture (Image::ARGB, jmax (minimumWidth, width), jmax (minimumHeight, height), true);
    {
        // The inner block ends the Graphics before the image is cached and handed out, so all
        // drawing into it is complete by then.
        Graphics g (picture);
        draw (g, screenType, picture.getBounds().toFloat());
    }

    ImageCache::addImageToCache (picture, key);
    return picture;
}

} // namespace MeterTypePictures
