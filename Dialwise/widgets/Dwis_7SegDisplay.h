#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <optional>

/** A time text such as "12:34", "12:34:56" or "09:15 PM" drawn as slanted seven-segment digits with
    colon dots and, for texts ending in AM or PM, both labels. Every segment, colon and label is always
    drawn: the ones that are on in the lit colour, the others in the unlit colour, over the background.

    It takes no mouse clicks and ignores texts it cannot read (see `parseTimeText`). Geometry is built
    in `resized` and on a change of digit count or AM/PM; a change of digits only rebuilds the two
    filled paths; `paint` fills the background and the two paths.

    Message thread only. */
class Dwis_7SegDisplay : public juce::Component
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x7E5E0001, // default 0xFF1C211C
        litColourId = 0x7E5E0002,        // default 0xFF39FF14
        unlitColourId = 0x7E5E0003       // default 0xFF000000
    };

    /** What a text shows. Segment bits of a digit: 0 a (top), 1 b (upper right), 2 c (lower right),
        3 d (bottom), 4 e (lower left), 5 f (upper left), 6 g (middle). */
    struct State
    {
        std::array<std::uint8_t, 6> digits {}; // masks; only the first digitCount are shown
        std::uint8_t digitCount = 4;           // 4 or 6
        std::uint8_t colonBits = 0;            // bit k: the k-th separator is a colon
        std::uint8_t hasAmPm = 0;              // 1: the AM and PM labels are drawn
        std::uint8_t amPm = 0;                 // 1 AM, 2 PM, 0 none

        bool operator== (const State&) const = default;
    };

    /** Reads a time text: trailing white space is dropped; a text ending in "AM" or "PM" (case
        matters) shows the labels with that one lit and is read without it. What is left must have
        5 characters (4 digits) or, without AM/PM, 8 characters (6 digits). Every third character
        (positions 2 and 5) is a separator, lighting its colon when it is ':'; the others are digits:
        '0'..'9' and '-' (middle bar), any other character a blank digit. Nothing for other texts. */
    static std::optional<State> parseTimeText (const juce::String& text);

    /** The segment mask of one digit character. */
    static std::uint8_t glyphMask (juce::juce_wchar character) noexcept;

    /** Shows "--:--" until the first readable text. */
    Dwis_7SegDisplay();
    ~Dwis_7SegDisplay() override;

    /** Shows the text when it is readable (and repaints when that changes what is shown); an
        unreadable text changes nothing. */
    void setDisplayText (const juce::String& text);

    /** The last readable text. */
    const juce::String& getDisplayText() const noexcept { return text; }
    const State& getState() const noexcept { return state; }

    // Geometry of the current layout, in component pixels; a unit of 0 draws only the background.
    static constexpr float slant = 0.08f; // lean of the digits, as a share of their height

    float getUnit() const noexcept { return unit; }
    float getTop() const noexcept { return top; }
    float getDigitX (int index) const noexcept { return digitX[static_cast<std::size_t> (index)]; }
    float getColonX (int index) const noexcept { return colonX[static_cast<std::size_t> (index)]; }
    float getAmPmX() const noexcept { return amPmX; }

    /** Where a point given in unslanted component coordinates is drawn. */
    juce::Point<float> slanted (juce::Point<float> p) const noexcept;

    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

private:
    void layOut();
    void buildShapes();
    void buildFilledPaths();
    void readColours();

    State state;
    juce::String text;

    float unit = 0.0f;
    float top = 0.0f;
    std::array<float, 6> digitX {};
    std::array<float, 2> colonX {};
    float amPmX = 0.0f;

    std::array<juce::Path, 7> segmentShapes;
    juce::Path colonShape, amShape, pmShape;
    juce::Path litPath, unlitPath;

    juce::Colour backgroundColour, litColour, unlitColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dwis_7SegDisplay)
};
