#pragma once

#include "Dialwise/kit/QsSlider.h"
#include "shared/kit/QsTypefaceResolver.h"

#include <optional>

namespace juce
{

/** A linear kit slider drawn as a rounded track with a growing value bar, its read-only value text
    at the left end (horizontal) or at the bottom (vertical), drawn as filled glyph outlines. It owns
    its look-and-feel and applies it to itself. The main menu bar's "BRIGHT" slider. Message thread. */
class QsStdLinearSlider : public QsSlider
{
public:
    class QsStdLinearSlider_LAF;

    QsStdLinearSlider (const String& componentName, bool isHorizontal);

    /** Drops its look-and-feel before destroying it. */
    ~QsStdLinearSlider() override;

    bool isHorizontalOrientation() const noexcept { return horizontal; }

    QsStdLinearSlider_LAF& getOwnLookAndFeel() noexcept { return *ownLookAndFeel; }

    /** The stock resizing, then the track shapes when the slider has an area. */
    void resized() override;

private:
    const bool horizontal;
    std::unique_ptr<QsStdLinearSlider_LAF> ownLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsStdLinearSlider)
};

//==============================================================================
/** The look-and-feel a `QsStdLinearSlider` owns: lays the text box and the track out, caches the
    track, value-bar and value-text paths and rebuilds them only when the geometry or the value
    changed. Message thread. */
class QsStdLinearSlider::QsStdLinearSlider_LAF : public LookAndFeel_V4
{
public:
    static constexpr uint32 barColour = 0xFF98CFC9;
    static constexpr uint32 trackBackgroundColour = 0xFF000000;
    static constexpr uint32 trackOutlineColour = 0xFF98CFC9;
    static constexpr uint32 valueTextColour = 0xFF98CFC9;

    /** Outline thickness of the track, pixels. */
    static constexpr float outlineThickness = 1.0f;

    explicit QsStdLinearSlider_LAF (QsStdLinearSlider& sliderToStyle);

    /** The text box at the left end (horizontal) or the bottom (vertical), a fifth of the length
        (at least 14 pixels, centred on its share when it is shorter), and the track in the rest less
        a 4-pixel gap. */
    Slider::SliderLayout getSliderLayout (Slider& slider) override;

    void drawLinearSlider (Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, Slider::SliderStyle style,
                           Slider& slider) override;

    /** Draws the slider's text box: the value text as filled outlines, or a frame while it is edited. */
    void drawLabel (Graphics& g, Label& label) override;

    /** Rebuilds the track shapes from the layout; the slider's resized calls it. */
    void updateTrackShapes();

    /** Rebuilds the value-text outlines for the label's size and the slider's value. */
    void updateValueTextPath (Label& label);

    float getCrossSize() const noexcept { return crossSize; }
    float getBarThickness() const noexcept { return barThickness; }
    const Path& getTrackBackground() const noexcept { return trackBackground; }
    const Path& getTrackOutline() const noexcept { return trackOutline; }
    const Path& getValueBar() const noexcept { return valueBar; }
    const Path& getValueText() const noexcept { return valueText; }

private:
    void updateValueBar (float x, float y, float width, float height);

    QsStdLinearSlider& slider;
    const bool horizontal;
    const QsTypefaceResolver typefaces;

    float crossSize = 0.0f;
    float barThickness = 0.0f;
    std::optional<double> barValue, textValue;
    Path trackBackground, trackOutline, valueBar, valueText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsStdLinearSlider_LAF)
};

} // namespace juce
