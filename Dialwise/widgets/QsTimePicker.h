#pragma once

#include "Dialwise/widgets/QsTimeOfDayPopup.h"

#include <memory>

namespace juce
{

/** A small field that shows a time of day or a duration of up to 24 hours as "HH:MM" and edits it
    in a pop-up bubble (`QsTimeOfDayPopup`) that a click, Return or Space opens under the field.

    The value is a number of minutes from 0 to 1440 (24:00 is a value of its own, so that a session
    of a whole day can be entered and shown); values outside go round the clock. Up and Down step a
    minute, Page Up and Page Down an hour, round the clock as well.

    The pop-up lives in the picker's parent, over all of it, and closes on a second click, on a click
    beside its editor, on Escape, when the picker loses its parent and when the picker goes.

    Message thread only. */
class QsTimePicker : public Component,
                     public SettableTooltipClient
{
public:
    enum ColourIds
    {
        textColourId = 0x2AF1001,       // default 0xFFFFFFFF
        backgroundColourId = 0x2AF1002, // default 0x59000000
        outlineColourId = 0x2AF1003     // default 0x66FFFFFF
    };

    /** 12:00, minute step 1. */
    QsTimePicker();

    /** Closes the pop-up first. */
    ~QsTimePicker() override;

    /** Called with the new value when a change is to be notified: every change made with the keys or
        in the pop-up, and `setMinuteOfDay` with notify. */
    std::function<void (int)> onChange;

    /** Stores the value taken round the clock (see `QsTimeOfDayEditor::wrapMinutes`); a value it
        already has changes nothing and notifies nothing. */
    void setMinuteOfDay (int minutes, bool notify);
    int getMinuteOfDay() const noexcept { return minuteOfDay; }

    /** The pop-up's minute step; an open pop-up is opened again with it. */
    void setMinuteStep (int step);
    int getMinuteStep() const noexcept { return minuteStep; }

    /** "HH:MM": 12:00, 00:05, 23:59, 24:00. */
    String getTimeText() const;

    void showPopup();
    void closePopup();
    bool isPopupOpen() const noexcept { return popup != nullptr; }
    QsTimeOfDayPopup* getPopup() const noexcept { return popup.get(); }

    void mouseDown (const MouseEvent& e) override;
    void parentHierarchyChanged() override;
    void paint (Graphics& g) override;
    bool keyPressed (const KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    int minuteOfDay = 720;
    int minuteStep = 1;
    std::unique_ptr<QsTimeOfDayPopup> popup;
    Component::SafePointer<Component> popupWatcher;
    QsTypefaceResolver fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QsTimePicker)
};

} // namespace juce
