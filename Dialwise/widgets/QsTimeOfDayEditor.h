#pragma once

#include "shared/kit/QsTypefaceResolver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce
{

/** Two increment/decrement sliders, hours and minutes, with a colon between them: the content of a
    time picker's pop-up bubble.

    The value is a number of minutes from 0 to 1440: a time of day, or a duration of up to 24 hours,
    where 24:00 is a value of its own. Stepping past either end goes round the clock: a step up from
    23:59 gives 24:00 and one more 00:01; a step down from 00:00 gives 23:59. The minute slider carries
    into the hours (10:59 + 1 minute = 11:00). With a minute step above 1 neither slider goes below 0.

    Message thread only. */
class QsTimeOfDayEditor : public Component
{
public:
    /** Draws the sliders' "+" and "-" buttons and value boxes white on black in the kit's face. */
    class EditorLAF : public LookAndFeel_V4
    {
    public:
        void drawButtonText (Graphics& g, TextButton& button, bool isMouseOver, bool isButtonDown) override;
        Button* createSliderButton (Slider& slider, bool isIncrement) override;
        Label* createSliderTextBox (Slider& slider) override;

    private:
        QsTypefaceResolver fonts;
    };

    static constexpr int minutesPerDay = 1440;

    /** A count of minutes as the value it stands for: 0 to 1440 stay as they are, other values are
        taken round the clock (-1 gives 1439, 1441 gives 1, 2000 gives 560). */
    static int wrapMinutes (int minutes) noexcept;

    /** The hours and minutes of the value, wrapped; a minute step of 1 or less lets both sliders
        step below 0 to go round the clock. */
    QsTimeOfDayEditor (int minuteOfDay, int minuteStep);
    ~QsTimeOfDayEditor() override;

    /** Called with the new value after every change of either slider. */
    std::function<void (int)> onChange;

    /** hours × 60 + minutes of the two sliders. */
    int getValue() const noexcept;

    Slider& getHourSlider() noexcept { return hourSlider; }
    Slider& getMinuteSlider() noexcept { return minuteSlider; }

    void paint (Graphics& g) override;
    void resized() override;

private:
    void setupSlider (Slider& slider, double lowest, double highest, double interval);
    void slidersChanged();
    void show (int minutes);
    void notifyChange();

    EditorLAF laf;
    Slider hourSlider, minuteSlider;
    Label colonLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsTimeOfDayEditor)
};

} // namespace juce
