/*
 * Runs a pair of hour and minute sliders as one value. A change of either slider arrives in
 * `slidersChanged`, which adds both up, wraps the sum with `wrapMinutes`, writes it back through
 * `show` and only then calls `onChange`, so a listener gets the value on display. The slider
 * ranges reach past 24 and 59, and that extra room is what makes the carry possible. No separate
 * count of minutes is stored: `getValue` works it out from the sliders.
 */
#include "Dialwise/widgets/QsTimeOfDayEditor.h"

namespace juce
{

namespace
{

const Colour timeOfDayEditorBlack { 0xFF000000 };
const Colour timeOfDayEditorWhite { 0xFFFFFFFF };
const Colour timeOfDayEditorOutline { 0x66FFFFFF };
constexpr float timeOfDayEditorFontHeight = 18.0f;

/** A typed number: optional leading spaces and sign, then the leading digits; 0 without digits. */
double timeOfDayEditorReadNumber (const String& typed)
{
    // Reading stops at the first character that is not a digit: "-7x" gives -7, "12:30" gives 12
    // and "abc" gives 0. A number beyond the slider's range may pass, as the slider limits it
    // afterwards.
    auto p = typed.getCharPointer();

    while (*p == ' ')
        ++p;

    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    // A double, because a long run of typed digits would overflow an int.
    double value = 0.0;

    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10.0 + static_cast<double> (*p - '0');

    return negative ? -value : value;
}

} // namespace

//==============================================================================
void QsTimeOfDayEditor::EditorLAF::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    const auto font = fonts.getFont (QsTypefaceResolver::Face::regular,
                                     jmin (16.0f, static_cast<float> (button.getHeight()) * 0.6f));
    g.setFont (font);
    g.setColour (button.findColour (button.getToggleState() ? TextButton::textColourOnId : TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The indents of the toolkit's classic button text.
    const auto yIndent = jmin (4, button.proportionOfHeight (0.3f));
    const auto cornerSize = jmin (button.getHeight(), button.getWidth()) / 2;
    const auto fontHeight = roundToInt (font.getHeight() * 0.6f);
    // An edge joined to a neighbouring button gets the smaller indent. With a corner size of 10 a
    // free side has 2 + 10 / 2 = 7 pixels and a joined one 2 + 10 / 4 = 4 in whole numbers, both
    // capped by `fontHeight`.
    const auto leftIndent = jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = button.getWidth() - leftIndent - rightIndent;

    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          Justification::centred, 2);
}

Button* QsTimeOfDayEditor::EditorLAF::createSliderButton (Slider&, bool isIncrement)
{
    // The slider that asks for the button takes ownership of it.
    auto* button = new TextButton (isIncrement ? "+" : "-");
    button->setColour (TextButton::buttonColourId, timeOfDayEditorBlack);
    button->setColour (TextButton::textColourOffId, timeOfDayEditorWhite);
    button->setColour (TextButton::textColourOnId, timeOfDayEditorWhite);
    // The outline the button background of this look draws.
    button->setColour (ComboBox::outlineColourId, timeOfDayEditorOutline);
    return button;
}

Label* QsTimeOfDayEditor::EditorLAF::createSliderTextBox (Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    // These replace colours the base class has put into the label, so they have to follow its
    // call.
    label->setColour (Label::textColourId, timeOfDayEditorWhite);
    label->setColour (Label::backgroundColourId, timeOfDayEditorBlack);
    label->setColour (Label::outlineColourId, timeOfDayEditorOutline);
    label->setColour (Label::textWhenEditingColourId, timeOfDayEditorWhite);
    label->setColour (Label::backgroundWhenEditingColourId, timeOfDayEditorBlack);
    label->setColour (Label::outlineWhenEditingColourId, timeOfDayEditorOutline);
    label->setFont (fonts.getFont (QsTypefaceResolver::Face::regular, timeOfDayEditorFontHeight));
    return label;
}

//==============================================================================
int QsTimeOfDayEditor::wrapMinutes (int minutes) noexcept
{
    // Without this early return the remainder would turn 24:00 (1440) into 00:00.
    if (minutes >= 0 && minutes <= minutesPerDay)
        return minutes;

    // A remainder of a negative number is not positive in C++, hence the added day: -61 stays -61,
    // plus 1440 is 1379, which is 22:59. For 1500 the first remainder is 60, and the last one
    // takes the added day off again.
    return ((minutes % minutesPerDay) + minutesPerDay) % minutesPerDay;
}

QsTimeOfDayEditor::QsTimeOfDayEditor (int minuteOfDay, int minuteStep)
{
    hourSlider.setLookAndFeel (&laf);
    minuteSlider.setLookAndFeel (&laf);

    // Below 0 only with single steps: a step of 5 from 0 would land on -5, which is no minute.
    const auto lowest = minuteStep <= 1 ? -1.0 : 0.0;

    // One past 24:00 on the hours and one past 59 on the minutes, so that both step round the clock.
    setupSlider (hourSlider, lowest, 25.0, 1.0);
    setupSlider (minuteSlider, lowest, 60.0, static_cast<double> (minuteStep));
    // The ranges must be set before this, as a slider fits a value to the range it has at that
    // moment. It also snaps to the interval: with a step of 5, 12:03 shows as 12:05.
    show (wrapMinutes (minuteOfDay));

    hourSlider.onValueChange = [this] { slidersChanged(); };
    minuteSlider.onValueChange = [this] { slidersChanged(); };

    colonLabel.setText (":", dontSendNotification);
    colonLabel.setJustificationType (Justification::centred);
    // The column is only 12 pixels wide: a label's usual side borders would squeeze the colon flat.
    colonLabel.setBorderSize ({});
    colonLabel.setEditable (false);
    colonLabel.setFont (QsTypefaceResolver().getFont (QsTypefaceResolver::Face::regular, timeOfDayEditorFontHeight));
    colonLabel.setColour (Label::textColourId, timeOfDayEditorWhite);
    addAndMakeVisible (colonLabel);

    setOpaque (true);
}

QsTimeOfDayEditor::~QsTimeOfDayEditor()
{
    // The sliders only refer to `laf` and do not own it. It is also declared before them, so it is
    // destroyed after them; keep that order.
    hourSlider.setLookAndFeel (nullptr);
    minuteSlider.setLookAndFeel (nullptr);
}

int QsTimeOfDayEditor::getValue() const noexcept
{
    return roundToInt (hourSlider.getValue()) * 60 + roundToInt (minuteSlider.getValue());
}

void QsTimeOfDayEditor::setupSlider (Slider& slider, double lowest, double highest, double interval)
{
    slider.setSliderStyle (Slider::IncDecButtons);
    slider.setIncDecButtonsMode (Slider::incDecButtonsDraggable_Vertical);
    slider.setRange (lowest, highest, interval);
    slider.setTextBoxStyle (Slider::TextBoxLeft, false, 48, 32);
    slider.setTextBoxIsEditable (true);
    // A slider that has just passed its end holds -1 or 60 until `show` corrects it; the limit
    // turns these into "00" and "59" in the box.
    slider.textFromValueFunction = [] (double value) { return String (jlimit (0, 59, roundToInt (value))).paddedLeft ('0', 2); };
    slider.valueFromTextFunction = [] (const String& typed) { return timeOfDayEditorReadNumber (typed); };
    // Assigning the text functions does not refresh the box by itself.
    slider.updateText();
    addAndMakeVisible (slider);
}

void QsTimeOfDayEditor::slidersChanged()
{
    // Whichever slider stepped past its end, the sum goes round the clock: 23:60 is 24:00,
    // 24:01 is 00:01, 11:-1 is 10:59 and -1:30 is 23:30.
    show (wrapMinutes (getValue()));
    notifyChange();
}

void QsTimeOfDayEditor::show (int minutes)
{
    // Silent, since a notification would lead straight back into `slidersChanged`. The minutes
    // must be wrapped already: 1440 splits into 24 and 0, but a negative count would give a
    // negative minute.
    hourSlider.setValue (minutes / 60, dontSendNotification);
    minuteSlider.setValue (minutes % 60, dontSendNotification);
}

void QsTimeOfDayEditor::notifyChange()
{
    if (onChange != nullptr)
        onChange (getValue());
}

void QsTimeOfDayEditor::paint (Graphics& g)
{
    // The constructor declares the component opaque, so the whole area has to be filled here.
    g.fillAll (timeOfDayEditorBlack);
}

void QsTimeOfDayEditor::resized()
{
    auto inner = Rectangle<int> (8, 6, jmax (0, getWidth() - 16), jmax (0, getHeight() - 12));
    // The colon gets what the two equal sliders leave: at a width of 200, `inner` is 184 wide,
    // each slider (184 - 12) / 2 = 86 and the colon 12.
    const auto half = jmax (0, (inner.getWidth() - 12) / 2);

    hourSlider.setBounds (inner.removeFromLeft (jmin (inner.getWidth(), half)));
    minuteSlider.setBounds (inner.removeFromRight (jmin (inner.getWidth(), half)));
    colonLabel.setBounds (inner);
}

} // namespace juce
