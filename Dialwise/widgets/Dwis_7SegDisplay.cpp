/*
 * Turns a time text into lit and unlit seven-segment shapes and paints them in two colours. A
 * readable text is parsed into a State of segment masks, colon bits and AM/PM flags; an unreadable
 * one leaves the display as it was. Layout derives one unit, the digit height in pixels, from the
 * component's size, and builds segment shapes at the origin. Those shapes are then placed, slanted
 * and sorted by the state's bits into the lit and unlit paths. Painting only fills these cached
 * paths, so a change of state or size must rebuild them before the repaint.
 */
#include "Dialwise/widgets/Dwis_7SegDisplay.h"

#include "shared/kit/QsTypefaceResolver.h"

namespace
{

// Proportions of the layout, in digit heights.
constexpr float sevenSegDigitWidth = 0.56f;
constexpr float sevenSegPairGap = 0.14f;     // between the two digits of a pair
constexpr float sevenSegColonWidth = 0.3f;
constexpr float sevenSegMargin = 0.12f;      // left, right, and above and below the digits
constexpr float sevenSegAmPmWidth = 0.56f;   // the AM/PM column with its gap
constexpr float sevenSegHeightUnits = 1.24f; // digit height plus both margins
constexpr float sevenSegMinimumUnit = 4.0f;  // below this nothing readable fits

/** Width of a layout in digit heights. */
float sevenSegWidthUnits (int digits, bool amPm) noexcept
{
    // Each pair carries one inner gap, and colons stand only between pairs. Four digits without
    // AM/PM give 2.24 + 0.28 + 0.3 + 0.08 + 0.24 = 3.14 units; six digits give 4.70.
    const auto pairs = static_cast<float> (digits / 2);
    return sevenSegDigitWidth * static_cast<float> (digits) + sevenSegPairGap * pairs
         + sevenSegColonWidth * (pairs - 1.0f) + Dwis_7SegDisplay::slant + 2.0f * sevenSegMargin
         + (amPm ? sevenSegAmPmWidth : 0.0f);
}

/** A segment: a hexagon of thickness t along a bar of length L centred on (cx, cy). */
juce::Path sevenSegBar (float cx, float cy, float length, float t, bool vertical)
{
    // The tips lie on the bar's axis at half the length, and the shoulders sit d further in, which
    // makes 45-degree points. A length below t would cross the shoulders over, so callers keep it
    // at t or more.
    const auto h = length / 2.0f;
    const auto d = t / 2.0f;
    juce::Path p;

    if (vertical)
    {
        p.startNewSubPath (cx, cy - h);
        p.lineTo (cx + d, cy - h + d);
        p.lineTo (cx + d, cy + h - d);
        p.lineTo (cx, cy + h);
        p.lineTo (cx - d, cy + h - d);
        p.lineTo (cx - d, cy - h + d);
    }
    else
    {
        p.startNewSubPath (cx - h, cy);
        p.lineTo (cx - h + d, cy - d);
        p.lineTo (cx + h - d, cy - d);
        p.lineTo (cx + h, cy);
        p.lineTo (cx + h - d, cy + d);
        p.lineTo (cx - h + d, cy + d);
    }

    p.closeSubPath();
    return p;
}

/** The outline of a label in the bold face, scaled into the box keeping its proportions, centred. */
juce::Path sevenSegLabel (const juce::String& label, juce::Rectangle<float> box)
{
    const juce::QsTypefaceResolver fonts;
    juce::GlyphArrangement glyphs;
    // The font height of 100 does not affect the result, because the outline is scaled into the
    // box afterwards.
    glyphs.addLineOfText (fonts.getFont (juce::QsTypefaceResolver::Face::bold, 100.0f), label, 0.0f, 0.0f);

    juce::Path outline;
    glyphs.createPath (outline);

    if (! outline.isEmpty())
        outline.applyTransform (outline.getTransformToScaleToFit (box, true, juce::Justification::centred));

    return outline;
}

} // namespace

//==============================================================================
std::uint8_t Dwis_7SegDisplay::glyphMask (juce::juce_wchar character) noexcept
{
    static constexpr std::uint8_t digitMasks[] = { 0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F };

    // The range check keeps the table index within its ten entries.
    if (character >= '0' && character <= '9')
        return digitMasks[character - '0'];

    return character == '-' ? 0x40 : 0x00;
}

std::optional<Dwis_7SegDisplay::State> Dwis_7SegDisplay::parseTimeText (const juce::String& input)
{
    State result;
    auto body = input.trimEnd();

    if (body.endsWith ("AM") || body.endsWith ("PM"))
    {
        result.hasAmPm = 1;
        result.amPm = body.endsWith ("AM") ? 1 : 2;
        body = body.dropLastCharacters (2).trimEnd();
    }

    const auto length = body.length();

    // Six digits are not accepted together with AM/PM: "12:34:56 PM" is cut to eight characters
    // with hasAmPm set and is refused.
    if (! (length == 5 || (length == 8 && result.hasAmPm == 0)))
        return std::nullopt;

    result.digitCount = static_cast<std::uint8_t> (length == 5 ? 4 : 6);
    std::size_t digit = 0;

    for (int i = 0; i < length; ++i)
    {
        const auto c = body[i];

        // With i % 3 == 2 at positions 2 and 5, i / 3 gives colon bits 0 and 1, so "12:34:56"
        // yields colonBits 3. Another character there leaves the colon unlit without refusing the
        // text. The remaining 4 or 6 characters fit the digits array.
        if (i % 3 == 2)
        {
            if (c == ':')
                result.colonBits = static_cast<std::uint8_t> (result.colonBits | (1 << (i / 3)));
        }
        else
        {
            result.digits[digit++] = glyphMask (c);
        }
    }

    return result;
}

//==============================================================================
Dwis_7SegDisplay::Dwis_7SegDisplay()
{
    setInterceptsMouseClicks (false, false);
    readColours();
    // This differs from the default state, whose digits are blank, so it is taken over. The unit
    // is still 0 here, so the paths stay empty until the first layout.
    setDisplayText ("--:--");
}

Dwis_7SegDisplay::~Dwis_7SegDisplay() = default;

void Dwis_7SegDisplay::setDisplayText (const juce::String& newText)
{
    const auto parsed = parseTimeText (newText);

    if (! parsed.has_value())
        return;

    // Stored before the comparison, since different texts can show the same state, such as one
    // with an extra trailing space.
    text = newText;

    if (*parsed == state)
        return;

    // Must be compared before state is overwritten. Positions and shapes depend only on the size,
    // the digit count and the presence of AM/PM, so other changes just re-sort the existing
    // shapes.
    const auto sameLayout = parsed->digitCount == state.digitCount && parsed->hasAmPm == state.hasAmPm;
    state = *parsed;

    if (sameLayout)
        buildFilledPaths();
    else
        layOut();

    repaint();
}

juce::Point<float> Dwis_7SegDisplay::slanted (juce::Point<float> p) const noexcept
{
    // The digits' bottom line stays; the top leans right by slant × unit.
    return { p.x + slant * (top + unit - p.y), p.y };
}

// A component without its own look and feel takes its parent's, so a new parent can bring other
// colours.
void Dwis_7SegDisplay::parentHierarchyChanged()
{
    readColours();
    repaint();
}

void Dwis_7SegDisplay::lookAndFeelChanged()
{
    readColours();
    repaint();
}

void Dwis_7SegDisplay::colourChanged()
{
    readColours();
    repaint();
}

void Dwis_7SegDisplay::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (unlitColour);
    g.fillPath (unlitPath);
    g.setColour (litColour);
    g.fillPath (litPath);
}

void Dwis_7SegDisplay::resized()
{
    layOut();
}

//==============================================================================
void Dwis_7SegDisplay::layOut()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto n = static_cast<int> (state.digitCount);
    const auto widthUnits = sevenSegWidthUnits (n, state.hasAmPm != 0);

    // The tighter dimension decides. For four digits, 400 x 62 pixels allows 127 by width but 50
    // by height, so the unit is 50.
    unit = juce::jmax (juce::jmin (w / widthUnits, h / sevenSegHeightUnits), 0.0f);

    if (unit < sevenSegMinimumUnit)
        unit = 0.0f;

    // Centres the layout in both directions. At 314 x 124 pixels with four digits the unit is 100,
    // top and the first x are 12, the digits start at 12, 82, 168 and 238, and the colon at 138.
    top = (h - sevenSegHeightUnits * unit) / 2.0f + sevenSegMargin * unit;
    auto x = (w - unit * widthUnits) / 2.0f + sevenSegMargin * unit;

    for (int pair = 0; pair < n / 2; ++pair)
    {
        if (pair > 0)
        {
            colonX[static_cast<std::size_t> (pair - 1)] = x;
            x += sevenSegColonWidth * unit;
        }

        digitX[static_cast<std::size_t> (2 * pair)] = x;
        digitX[static_cast<std::size_t> (2 * pair + 1)] = x + (sevenSegDigitWidth + sevenSegPairGap) * unit;
        x += (2.0f * sevenSegDigitWidth + sevenSegPairGap) * unit;
    }

    // The gap of 0.14 and the label box of 0.42 together fill the 0.56 reserved for the AM/PM
    // column.
    amPmX = x + sevenSegPairGap * unit;

    // Shapes come first, because the filled paths are assembled from copies of them.
    buildShapes();
    buildFilledPaths();
}

void Dwis_7SegDisplay::buildShapes()
{
    const auto u = unit;
    const auto w = sevenSegDigitWidth * u;
    const auto t = 0.1f * u;
    // At least half a pixel is kept at each segment end so that neighbours stay apart at small
    // sizes. With a unit of 0 this would make the lengths negative, which the lower limit t
    // prevents. At a unit of 100, lh is 43.6 and lv is 42.6.
    const auto gap = juce::jmax (0.012f * u, 0.5f);
    const auto lh = juce::jmax (w - t - 2.0f * gap, t);
    const auto lv = juce::jmax (u / 2.0f - t / 2.0f - 2.0f * gap, t);
    const auto upperY = (t / 2.0f + u / 2.0f) / 2.0f;
    const auto lowerY = (u / 2.0f + u - t / 2.0f) / 2.0f;

    // The index order must match the segment bits of State::digits, as buildFilledPaths uses the
    // bit number as the index.
    segmentShapes[0] = sevenSegBar (w / 2.0f, t / 2.0f, lh, t, false);
    segmentShapes[1] = sevenSegBar (w - t / 2.0f, upperY, lv, t, true);
    segmentShapes[2] = sevenSegBar (w - t / 2.0f, lowerY, lv, t, true);
    segmentShapes[3] = sevenSegBar (w / 2.0f, u - t / 2.0f, lh, t, false);
    segmentShapes[4] = sevenSegBar (t / 2.0f, lowerY, lv, t, true);
    segmentShapes[5] = sevenSegBar (t / 2.0f, upperY, lv, t, true);
    segmentShapes[6] = sevenSegBar (w / 2.0f, u / 2.0f, lh, t, false);

    const auto side = 0.11f * u;
    colonShape.clear();

    for (const auto centreY : { 0.3f * u, 0.7f * u })
        colonShape.addRoundedRectangle (0.15f * u - side / 2.0f, centreY - side / 2.0f, side, side, 0.2f * side);

    amShape.clear();
    pmShape.clear();

    if (state.hasAmPm != 0 && u > 0.0f)
    {
        // The boxes are centred at 0.30 and 0.70 of the digit height, level with the two colon
        // dots.
        amShape = sevenSegLabel ("AM", { 0.0f, 0.19f * u, 0.42f * u, 0.22f * u });
        pmShape = sevenSegLabel ("PM", { 0.0f, 0.59f * u, 0.42f * u, 0.22f * u });
    }
}

void Dwis_7SegDisplay::buildFilledPaths()
{
    litPath.clear();
    unlitPath.clear();

    if (unit <= 0.0f)
        return;

    // Moves a shape from the origin to x and top, then shears it about the digits' bottom line.
    // The shear must stay equal to the formula in slanted(), which reports where points are drawn.
    const auto placed = [this] (float x)
    {
        return juce::AffineTransform::translation (x, top)
            .followedBy (juce::AffineTransform (1.0f, -slant, slant * (top + unit), 0.0f, 1.0f, 0.0f));
    };

    for (int i = 0; i < state.digitCount; ++i)
    {
        const auto transform = placed (digitX[static_cast<std::size_t> (i)]);

        for (int j = 0; j < 7; ++j)
        {
            const auto on = (state.digits[static_cast<std::size_t> (i)] >> j) & 1;
            (on != 0 ? litPath : unlitPath).addPath (segmentShapes[static_cast<std::size_t> (j)], transform);
        }
    }

    // There is one colon fewer than there are pairs: one for four digits, two for six.
    for (int k = 0; k < state.digitCount / 2 - 1; ++k)
    {
        const auto on = (state.colonBits >> k) & 1;
        (on != 0 ? litPath : unlitPath).addPath (colonShape, placed (colonX[static_cast<std::size_t> (k)]));
    }

    if (state.hasAmPm != 0)
    {
        const auto transform = placed (amPmX);
        (state.amPm == 1 ? litPath : unlitPath).addPath (amShape, transform);
        (state.amPm == 2 ? litPath : unlitPath).addPath (pmShape, transform);
    }
}

void Dwis_7SegDisplay::readColours()
{
    const auto colourFor = [this] (int id, juce::uint32 fallback)
    {
        // The fallback applies only when neither the component nor its look and feel defines the
        // colour; findColour alone would not know these defaults.
        if (isColourSpecified (id) || getLookAndFeel().isColourSpecified (id))
            return findColour (id);

        return juce::Colour (fallback);
    };

    backgroundColour = colourFor (backgroundColourId, 0xFF1C211C);
    litColour = colourFor (litColourId, 0xFF39FF14);
    unlitColour = colourFor (unlitColourId, 0xFF000000);
    // An opaque component must cover its whole area, which fillAll does only with an opaque
    // background; otherwise the parent has to be drawn beneath.
    setOpaque (backgroundColour.isOpaque());
}
