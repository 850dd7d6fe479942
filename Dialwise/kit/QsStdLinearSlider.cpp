#include "Dialwise/kit/QsStdLinearSlider.h"

#include "shared/kit/TextOutlines.h"

#include <cmath>
#include <limits>

namespace juce
{

namespace
{

/** The smallest text box side, pixels. */
constexpr int minTextBoxSide = 14;

/** Gap between the text box and the track, pixels. */
constexpr int textBoxGap = 4;

/** A cached value matches when it is within the smallest normal double or within double epsilon
    relative to the larger of the two. */
bool matchesCached (const std::optional<double>& cached, double value) noexcept
{
    if (! cached.has_value())
        return false;

    const auto difference = std::abs (*cached - value);
    return difference < std::numeric_limits<double>::min()
        || difference <= std::numeric_limits<double>::epsilon() * jmax (std::abs (*cached), std::abs (value));
}

} // namespace

QsStdLinearSlider::QsStdLinearSlider (const String& componentName, bool isHorizontal)
    : QsSlider (componentName),
      horizontal (isHorizontal)
{
    ownLookAndFeel = std::make_unique<QsStdLinearSlider_LAF> (*this);
    setSliderStyle (horizontal ? LinearHorizontal : LinearVertical);
    // The look-and-feel's layout sizes the box; 0 x 0 here only asks for one.
    setTextBoxStyle (horizontal ? TextBoxLeft : TextBoxBelow, true, 0, 0);
    setSliderSnapsToMousePosition (false);
    setLookAndFeel (ownLookAndFeel.get());
}

QsStdLinearSlider::~QsStdLinearSlider()
{
    if (&getLookAndFeel() == ownLookAndFeel.get())
        setLookAndFeel (nullptr);
}

void QsStdLinearSlider::resized()
{
    QsSlider::resized();

    if (getWidth() > 0 && getHeight() > 0)
        ownLookAndFeel->updateTrackShapes();
}

//==============================================================================
QsStdLinearSlider::QsStdLinearSlider_LAF::QsStdLinearSlider_LAF (QsStdLinearSlider& sliderToStyle)
    : slider (sliderToStyle),
      horizontal (sliderToStyle.isHorizontalOrientation())
{
}

Slider::SliderLayout QsStdLinearSlider::QsStdLinearSlider_LAF::getSliderLayout (Slider& s)
{
    const auto w = s.getWidth();
    const auto h = s.getHeight();

    const auto boxLength = horizontal ? roundToInt (static_cast<double> (w) / 5.25) : w;
    const auto boxCross = horizontal ? h : roundToInt (static_cast<double> (h) / 5.25);

    // Horizontal: b runs along x and c across; vertical: b across (x) and c along (y).
    const auto b = boxLength;
    const auto c = boxCross;

    Slider::SliderLayout layout;
    layout.textBoxBounds = { b < minTextBoxSide ? -(minTextBoxSide - b) / 2 : 0,
                             (c < minTextBoxSide ? -(minTextBoxSide - c) / 2 : 0)
                                 + (horizontal ? 0 : h - jmax (c, minTextBoxSide)),
                             jmax (b, minTextBoxSide),
                             jmax (c, minTextBoxSide) };

    layout.sliderBounds = { 0, 0, w, h };

    if (horizontal)
        layout.sliderBounds.removeFromLeft (jmin (w, layout.textBoxBounds.getWidth() + textBoxGap));
    else
        layout.sliderBounds.removeFromBottom (jmin (h, layout.textBoxBounds.getHeight() + textBoxGap));

    return layout;
}

void QsStdLinearSlider::QsStdLinearSlider_LAF::updateTrackShapes()
{
    const auto area = getSliderLayout (slider).sliderBounds.toFloat();
    const auto t = outlineThickness;

    crossSize = horizontal ? area.getHeight() : area.getWidth();
    barThickness = crossSize - 4.0f * t;

    trackBackground.clear();
    trackBackground.addRoundedRectangle (area, crossSize / 2.0f);

    Path outline;
    outline.addRoundedRectangle (area.getX() + t / 2.0f, area.getY() + t / 2.0f, area.getWidth() - t,
                                 area.getHeight() - t, (crossSize - t) / 2.0f);
    trackOutline.clear();
    PathStrokeType (t, PathStrokeType::mitered, PathStrokeType::butt).createStrokedPath (trackOutline, outline);

    // The text box changes size with the track: its outlines are rebuilt too, not only when the
    // value changes, so that a rescaled editor never shows text laid out for the old size.
    barValue.reset();
    textValue.reset();
    slider.repaint();
}

void QsStdLinearSlider::QsStdLinearSlider_LAF::updateValueBar (float x, float y, float width, float height)
{
    const auto value = slider.getValue();
    barValue = value;

    // Linear in the value: the range's skew is not applied. JUCE keeps a slider's range longer than 0.
    const auto range = slider.getRange();
    const auto p = static_cast<float> ((value - range.getStart()) / range.getLength());

    const auto bar = barThickness;
    const auto m = (crossSize - bar) / 2.0f;

    valueBar.clear();

    if (horizontal)
    {
        valueBar.addRoundedRectangle (x + m, y + m, (width - 2.0f * m - bar) * p + bar, bar, bar / 2.0f);
    }
    else
    {
        const auto length = (height - 2.0f * (y + m) - bar) * p + bar;
        valueBar.addRoundedRectangle (x + m, height - (y + m) - length, bar, length, bar / 2.0f);
    }
}

void QsStdLinearSlider::QsStdLinearSlider_LAF::drawLinearSlider (Graphics& g, int x, int y, int width, int height,
                                                                 float, float, float, Slider::SliderStyle, Slider&)
{
    if (! matchesCached (barValue, slider.getValue()))
        updateValueBar (static_cast<float> (x), static_cast<float> (y), static_cast<float> (width),
                        static_cast<float> (height));

    g.setColour (Colour (trackBackgroundColour));
    g.fillPath (trackBackground);
    g.setColour (Colour (trackOutlineColour));
    g.fillPath (trackOutline);
    g.setColour (Colour (barColour));
    g.fillPath (valueBar);
}

void QsStdLinearSlider::QsStdLinearSlider_LAF::updateValueTextPath (Label& label)
{
    const auto length = static_cast<float> (horizontal ? label.getWidth() : label.getHeight());
    const auto cross = static_cast<float> (horizontal ? label.getHeight() : label.getWidth());

    const auto font = typefaces.withEmbeddedFace (label.getFont()).withHeight (0.95f * cross * 1.0f);

    if (! (font == label.getFont()) || ! typefaces.usesEmbeddedFace (label.getFont()))
    {
        label.setFont (font);
        label.repaint();
    }

    const auto text = slider.getTextFromValue (slider.getValue());
    addFittedTextToPath (valueText, font, text, 0.0f, 0.0f, length, cross, Justification::centred, 1, 0.0f, true);

    // A quarter turn counter-clockwise on screen, so that the text reads upwards, then down into the
    // label: the laid-out line (0 .. length along x) ends up spanning the label's height.
    if (! horizontal)
        valueText.applyTransform (AffineTransform::rotation (-MathConstants<float>::halfPi)
                                      .translated (0.0f, static_cast<float> (label.getHeight())));
}

void QsStdLinearSlider::QsStdLinearSlider_LAF::drawLabel (Graphics& g, Label& label)
{
    if (! matchesCached (textValue, slider.getValue()))
    {
        textValue = slider.getValue();
        updateValueTextPath (label);
    }

    if (label.isBeingEdited() && label.isEnabled())
    {
        g.setColour (label.findColour (Label::outlineColourId));
        g.drawRect (label.getLocalBounds());
        return;
    }

    g.setColour (Colour (valueTextColour));
    g.fillPath (valueText);
}

} // namespace juce
