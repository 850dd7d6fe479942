/*
 * Checks a seven-segment time display from text to pixels: which texts parse into which segment
 * masks, where the digits, colons and AM/PM label are laid out, and which colour every part is
 * drawn in. The helpers above the tests build expected states and work out, from the display's own
 * unit, top and digit positions, where to sample a rendered image. Those positions are upright, so
 * a point passes through the display's slanted() before its pixel is read. Each test makes its own
 * display and shares only constants and helpers, so the tests can run in any order.
 */
#include "Dialwise/widgets/Dwis_7SegDisplay.h"

#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Bit k of `colons` is colon k, so 3 lights both colons of a six-digit text. `amPm` is 0 for no
// label, 1 for AM and 2 for PM, and hasAmPm follows from it. The digits must fit the state's fixed
// array, since the copy does not check.
Dwis_7SegDisplay::State sevenSegTestState (std::vector<std::uint8_t> digits, int colons, int amPm)
{
    Dwis_7SegDisplay::State s;
    s.digitCount = static_cast<std::uint8_t> (digits.size());
    std::copy (digits.begin(), digits.end(), s.digits.begin());
    s.colonBits = static_cast<std::uint8_t> (colons);
    s.hasAmPm = amPm != 0 ? 1 : 0;
    s.amPm = static_cast<std::uint8_t> (amPm);
    return s;
}

// Masks of the digits and the dash.
namespace sevenSegMask
{
// Bit j is segment j: 0 is the top, 1 to 5 run clockwise from the upper right to the upper left,
// and 6 is the middle bar. So d1 = 0x06 is the two right-hand segments, d7 = 0x07 adds the top,
// and dash = 0x40 is the middle bar alone.
constexpr std::uint8_t d0 = 0x3F, d1 = 0x06, d2 = 0x5B, d3 = 0x4F, d4 = 0x66, d5 = 0x6D, d6 = 0x7D, d7 = 0x07,
                       d8 = 0x7F, d9 = 0x6F, dash = 0x40, blank = 0x00;
} // namespace sevenSegMask

// Colours far apart, so that every pixel is classified without doubt.
const juce::Colour sevenSegTestBackground { 0xFF302010 };
const juce::Colour sevenSegTestLit { 0xFF40FF40 };
const juce::Colour sevenSegTestUnlit { 0xFF4040E0 };

void sevenSegTestUseColours (Dwis_7SegDisplay& display)
{
    display.setColour (Dwis_7SegDisplay::backgroundColourId, sevenSegTestBackground);
    display.setColour (Dwis_7SegDisplay::litColourId, sevenSegTestLit);
    display.setColour (Dwis_7SegDisplay::unlitColourId, sevenSegTestUnlit);
}

/** The centre of segment j of digit i, unslanted, in the display's coordinates. */
juce::Point<float> sevenSegTestSegmentCentre (const Dwis_7SegDisplay& display, int i, int j)
{
    // A digit is one unit high and 0.56 wide, with strokes 0.1 thick. With a unit of 100, w is 56
    // and t is 10, which puts the upper uprights' centres at y = 27.5, the lower ones' at 72.5 and
    // the middle bar at (28, 50). The array must keep the bit order of the masks, because callers
    // use j for both.
    const auto u = display.getUnit();
    const auto w = 0.56f * u;
    const auto t = 0.1f * u;
    const auto upper = (t / 2 + u / 2) / 2;
    const auto lower = (u / 2 + u - t / 2) / 2;
    const juce::Point<float> centres[] = { { w / 2, t / 2 }, { w - t / 2, upper }, { w - t / 2, lower }, { w / 2, u - t / 2 },
                                           { t / 2, lower }, { t / 2, upper },     { w / 2, u / 2 } };
    return centres[j] + juce::Point<float> (display.getDigitX (i), display.getTop());
}

juce::Colour sevenSegTestPixelAt (const juce::Image& image, juce::Point<float> p, float scale)
{
    // Pixel n covers n up to n + 1, so the scaled position is floored; rounding could step over to
    // the neighbouring pixel.
    return image.getPixelAt (static_cast<int> (std::floor (p.x * scale)), static_cast<int> (std::floor (p.y * scale)));
}

/** Pixels close to `colour` around the AM (boxTop 0.19) or PM (0.59) label: the bounding box of
    its slanted box, in image pixels. */
int sevenSegTestLabelPixels (const juce::Image& image, const Dwis_7SegDisplay& display, float scale, float boxTop, juce::Colour colour)
{
    const auto u = display.getUnit();
    const auto y0 = display.getTop() + boxTop * u;
    const auto y1 = y0 + 0.22f * u;
    // The slant pushes higher points further right, so the box's leftmost point is its lower left
    // corner and its rightmost the upper right one. With a unit of 100 and a top of 12, the AM box
    // spans y = 31 to 53 and the PM box y = 71 to 93.
    const auto left = display.slanted ({ display.getAmPmX(), y1 }).x;
    const auto right = display.slanted ({ display.getAmPmX() + 0.42f * u, y0 }).x;
    const auto area = (juce::Rectangle<float>::leftTopRightBottom (left, y0, right, y1) * scale).toNearestInt();
    // The helper counts pixels that differ by more than the tolerance of 24, so the close ones are
    // the area less that count.
    return area.getWidth() * area.getHeight() - qs::test::countPixelsDifferentFrom (image, colour, 24, area);
}

} // namespace

TEST (Dwis_7SegDisplay, ParsesTimeTextsIntoSegmentMasksColonsAndAmPm)
{
    using namespace sevenSegMask;

    struct Case
    {
        const char* text;
        std::optional<Dwis_7SegDisplay::State> expected;
    };

    // Together the cases fix the reading rule: trailing white space goes first, then an upper-case
    // AM or PM, and what remains must be five or eight characters, with digits in pairs and a
    // separator after each pair but the last. Only ':' lights a colon, and an unknown character in
    // a digit's place is blank rather than an error. A leading space counts as a character, so "
    // 12:34" has six and is refused, and a label goes with four digits only.
    const Case cases[] = {
        { "12:34", sevenSegTestState ({ d1, d2, d3, d4 }, 1, 0) },
        { "12 34", sevenSegTestState ({ d1, d2, d3, d4 }, 0, 0) },
        { "01:23:45", sevenSegTestState ({ d0, d1, d2, d3, d4, d5 }, 3, 0) },
        { "67.89", sevenSegTestState ({ d6, d7, d8, d9 }, 0, 0) },
        { "--:--", sevenSegTestState ({ dash, dash, dash, dash }, 1, 0) },
        { "ab:c_", sevenSegTestState ({ blank, blank, blank, blank }, 1, 0) },
        { "12:34 \t ", sevenSegTestState ({ d1, d2, d3, d4 }, 1, 0) },
        { "09:15 PM", sevenSegTestState ({ d0, d9, d1, d5 }, 1, 2) },
        { "09:15AM", sevenSegTestState ({ d0, d9, d1, d5 }, 1, 1) },
        { "88:88 AM  ", sevenSegTestState ({ d8, d8, d8, d8 }, 1, 1) },
        // Lower case is no label: eight characters, six digits, the second separator no colon.
        { "09:15 pm", sevenSegTestState ({ d0, d9, d1, d5, blank, blank }, 1, 0) },
        { "12:34:56 PM", std::nullopt },
        { "9:15", std::nullopt },
        { " 12:34", std::nullopt },
        { "12:345", std::nullopt },
        { "", std::nullopt },
        { "AM", std::nullopt },
        { "PM PM", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (Dwis_7SegDisplay::parseTimeText (c.text), c.expected);
    }
}

TEST (Dwis_7SegDisplay, UnreadableTextsChangeNothing)
{
    Dwis_7SegDisplay display;
    display.setBounds (0, 0, 400, 124);
    EXPECT_EQ (display.getDisplayText(), "--:--");

    display.setDisplayText ("12:34");
    // The unit shows whether a refused text touched the layout: at 400 x 124 four digits are
    // limited by the height to 100, while six would be limited by the width to about 85.
    const auto unit = display.getUnit();

    for (const auto* text : { "9:15", "12:34:56 PM", "" })
    {
        display.setDisplayText (text);
        EXPECT_EQ (display.getDisplayText(), "12:34");
        EXPECT_EQ (display.getState(), *Dwis_7SegDisplay::parseTimeText ("12:34"));
        EXPECT_EQ (display.getUnit(), unit);
    }
}

TEST (Dwis_7SegDisplay, LaysTheDigitsOutCentredInDigitHeights)
{
    struct Case
    {
        // The unit is the smaller of width / B and height / 1.24, and the spare room is split
        // evenly. At 414 x 124 the height gives 100, four digits take 314, and the 100 left over
        // moves the first digit from 12 to 62. Digits step by 0.70 units, a colon's gap starts
        // 0.56 after its left neighbour and is 0.30 wide: 82 + 56 = 138, then 168. Below the
        // smallest unit, every x falls on the middle of the width and the top on the middle of the
        // height.
        int width, height;
        const char* text;
        float unit, top;
        std::vector<float> digitX, colonX;
        float amPmX;
    };

    // B = 3.14 digit heights for 4 digits, 3.70 with AM/PM, 4.70 for 6 digits; 1.24 high.
    const Case cases[] = {
        { 314, 124, "12:34", 100.0f, 12.0f, { 12, 82, 168, 238 }, { 138 }, 308.0f },
        { 414, 124, "12:34", 100.0f, 12.0f, { 62, 132, 218, 288 }, { 188 }, 358.0f },
        { 314, 224, "12:34", 100.0f, 62.0f, { 12, 82, 168, 238 }, { 138 }, 308.0f },
        { 370, 124, "12:34 AM", 100.0f, 12.0f, { 12, 82, 168, 238 }, { 138 }, 308.0f },
        { 470, 124, "12:34:56", 100.0f, 12.0f, { 12, 82, 168, 238, 324, 394 }, { 138, 294 }, 464.0f },
        // Too small for a unit of 4 pixels: only the background.
        { 12, 124, "12:34", 0.0f, 62.0f, { 6, 6, 6, 6 }, { 6 }, 6.0f },
        { 314, 4, "12:34", 0.0f, 2.0f, { 157, 157, 157, 157 }, { 157 }, 157.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " " + c.text);
        Dwis_7SegDisplay display;
        display.setDisplayText (c.text);
        display.setBounds (0, 0, c.width, c.height);

        EXPECT_NEAR (display.getUnit(), c.unit, 1.0e-3f);
        EXPECT_NEAR (display.getTop(), c.top, 1.0e-3f);

        for (std::size_t i = 0; i < c.digitX.size(); ++i)
            EXPECT_NEAR (display.getDigitX (static_cast<int> (i)), c.digitX[i], 1.0e-3f) << "digit " << i;

        for (std::size_t k = 0; k < c.colonX.size(); ++k)
            EXPECT_NEAR (display.getColonX (static_cast<int> (k)), c.colonX[k], 1.0e-3f) << "colon " << k;

        EXPECT_NEAR (display.getAmPmX(), c.amPmX, 1.0e-3f);
    }
}

TEST (Dwis_7SegDisplay, DrawsEverySegmentColonAndLabelLitOrUnlitAtBothScales)
{
    for (const float scale : { 1.0f, 2.0f })
    {
        for (const auto* text : { "12:34 PM", "88:88", "67 09", "01:23:45", "--:-- AM", "  :  " })
        {
            SCOPED_TRACE (juce::String (text) + " at " + juce::String (scale));
            Dwis_7SegDisplay display;
            sevenSegTestUseColours (display);
            display.setBounds (0, 0, 480, 130);
            display.setDisplayText (text);
            ASSERT_GT (display.getUnit(), 40.0f);

            const auto image = qs::test::renderComponent (display, scale);
            // The expected lighting is read from the display's state, so this test ties the
            // drawing to the state and leaves the parsing to the test of parseTimeText.
            const auto& state = display.getState();
            const auto expect = [] (bool on) { return on ? sevenSegTestLit : sevenSegTestUnlit; };

            // The digits start 0.12 units in from the edges, so the corner pixel is background for
            // every text here.
            EXPECT_EQ (image.getPixelAt (1, 1), sevenSegTestBackground);

            const auto shows = [&] (juce::Point<float> unslanted, bool on)
            {
                return qs::test::coloursClose (sevenSegTestPixelAt (image, display.slanted (unslanted), scale), expect (on), 2);
            };

            for (int i = 0; i < state.digitCount; ++i)
                for (int j = 0; j < 7; ++j)
                    EXPECT_TRUE (shows (sevenSegTestSegmentCentre (display, i, j), ((state.digits[static_cast<std::size_t> (i)] >> j) & 1) != 0))
                        << "digit " << i << " segment " << j;

            const auto u = display.getUnit();

            // Four digits have one colon and six have two. The gap is 0.30 units wide, so 0.15 is
            // its middle, and the two dots sit at 0.3 and 0.7 of the digit height.
            for (int k = 0; k < state.digitCount / 2 - 1; ++k)
                for (const auto y : { 0.3f, 0.7f })
                    EXPECT_TRUE (shows ({ display.getColonX (k) + 0.15f * u, display.getTop() + y * u }, ((state.colonBits >> k) & 1) != 0))
                        << "colon " << k;

            if (state.hasAmPm != 0)
            {
                // Both labels are drawn whenever the text has one, the chosen one lit and the
                // other unlit. The minimum of 20 pixels proves that a label is there at all, and
                // the zero that none of it has the other colour; for PM the two expectations swap.
                const auto amLit = state.amPm == 1;
                EXPECT_GT (sevenSegTestLabelPixels (image, display, scale, 0.19f, expect (amLit)), 20);
                EXPECT_EQ (sevenSegTestLabelPixels (image, display, scale, 0.19f, expect (! amLit)), 0);
                EXPECT_GT (sevenSegTestLabelPixels (image, display, scale, 0.59f, expect (! amLit)), 20);
                EXPECT_EQ (sevenSegTestLabelPixels (image, display, scale, 0.59f, expect (amLit)), 0);
            }
        }
    }
}

TEST (Dwis_7SegDisplay, ANewTextDrawsAsAFreshDisplayShowingIt)
{
    // From one text to another the display must show what a display made for the second one shows,
    // whether the layout changes (digit count, AM/PM) or only the digits do.
    const std::pair<const char*, const char*> steps[] = {
        { "12:34", "12:35" }, { "12:34", "12:34:56" }, { "12:34:56", "12:34 AM" }, { "12:34 AM", "07:59 PM" }, { "12:34 PM", "--:--" },
    };

    for (const auto& [from, to] : steps)
    {
        SCOPED_TRACE (juce::String (from) + " -> " + to);
        Dwis_7SegDisplay changed, fresh;
        sevenSegTestUseColours (changed);
        sevenSegTestUseColours (fresh);

        // Here the size comes first, so each new text has to redo the layout itself. At 420 x 110
        // the height limits the unit for all three layouts, so what changes between them is how
        // far the centred digits are shifted sideways.
        changed.setBounds (0, 0, 420, 110);
        changed.setDisplayText (from);
        changed.setDisplayText (to);

        // The fresh one is laid out for its text by its first size.
        fresh.setDisplayText (to);
        fresh.setBounds (0, 0, 420, 110);

        const auto a = qs::test::renderComponent (changed);
        const auto b = qs::test::renderComponent (fresh);
        int differing = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0);
    }
}

TEST (Dwis_7SegDisplay, ColoursComeFromTheDisplayThenItsLookAndFeelThenTheDefaults)
{
    // Declared before the display, so that it outlives it; the display also lets go of it at the
    // end of the test.
    juce::LookAndFeel_V4 look;
    look.setColour (Dwis_7SegDisplay::litColourId, juce::Colour (0xFFAA5500));

    Dwis_7SegDisplay display;
    display.setBounds (0, 0, 314, 124);
    display.setDisplayText ("18:88");
    // Both points are worked out once, as colours do not move the layout. The unit is 100 here, so
    // before the slant they are (82 + 28, 12 + 50) = (110, 62) and (12 + 28, 12 + 5) = (40, 17).
    const auto litPoint = display.slanted (sevenSegTestSegmentCentre (display, 1, 6));   // '8': g lit
    const auto unlitPoint = display.slanted (sevenSegTestSegmentCentre (display, 0, 0)); // '1': a unlit

    const auto check = [&] (juce::uint32 background, juce::uint32 lit, juce::uint32 unlit)
    {
        const auto image = qs::test::renderComponent (display);
        EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (background));
        EXPECT_EQ (sevenSegTestPixelAt (image, litPoint, 1.0f), juce::Colour (lit));
        EXPECT_EQ (sevenSegTestPixelAt (image, unlitPoint, 1.0f), juce::Colour (unlit));
    };

    check (0xFF1C211C, 0xFF39FF14, 0xFF000000);
    EXPECT_TRUE (display.isOpaque());

    display.setLookAndFeel (&look);
    // The look sets only the lit colour, so the other two must still come from the defaults.
    check (0xFF1C211C, 0xFFAA5500, 0xFF000000);

    display.setColour (Dwis_7SegDisplay::litColourId, juce::Colour (0xFF0000FF));
    display.setColour (Dwis_7SegDisplay::unlitColourId, juce::Colour (0xFF0B0909));
    display.setColour (Dwis_7SegDisplay::backgroundColourId, juce::Colour (0xFF000000));
    check (0xFF000000, 0xFF0000FF, 0xFF0B0909);

    // A see-through background lets the parent show through.
    display.setColour (Dwis_7SegDisplay::backgroundColourId, juce::Colour (0x80000000));
    // JUCE does not paint what lies behind an opaque component, so the flag has to follow the
    // background's alpha or the parent would be missing beneath it.
    EXPECT_FALSE (display.isOpaque());

    display.setLookAndFeel (nullptr);
}

TEST (Dwis_7SegDisplay, TakesNoMouseClicks)
{
    juce::Component parent;
    parent.setBounds (0, 0, 400, 200);
    parent.setVisible (true);
    Dwis_7SegDisplay display;
    parent.addAndMakeVisible (display);
    display.setBounds (50, 50, 300, 100);

    // The point lies well inside the display, which covers x = 50 to 350 and y = 50 to 150, so
    // getting the parent back means the display let the hit pass through. The parent has to be
    // visible, or JUCE would find no component there.
    EXPECT_EQ (parent.getComponentAt (200, 100), &parent);
}
