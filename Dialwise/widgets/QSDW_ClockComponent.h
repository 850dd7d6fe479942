#pragma once

#include "Dialwise/widgets/Dwis_7SegDisplay.h"
#include "framework/params/QsParamsManager.h"

/** The clock face of the clock screen: the local time of day (NA 19 "CLOCK DATA") on one
    seven-segment display, the session timer (NA 20 "CLOCK COUNTER", whole seconds) on another, each
    under its caption in a rounded frame.

    The time shows in 24-hour form or, while NA 498 "CLOCK TIME FORMAT 12/24" is 0, in 12-hour form
    with AM/PM. The clock is lit in NA 21 "CLOCK COLOUR"; the session timer too while NA 23
    "CLOCK ALARM" is true, and in NA 22 "CLOCK ALARM COLOUR" once the session has reached its alarm
    limit. Both displays draw black with unlit segments in the face's own dark colour.

    The values come from the clock processor through the parameter store; the face repaints only
    the display whose text or colour changes. Message thread only. */
class QSDW_ClockComponent : public juce::Component,
                            public juce::QsParamsManager::NonAutomatableParamListener
{
public:
    /** Listens to NA 21, 22, 23, 498, 19 and 20, each with an initial call. The manager must outlive
        the face. */
    QSDW_ClockComponent (juce::QsParamsManager& manager, int side);

    /** Removes the six registrations. */
    ~QSDW_ClockComponent() override;

    /** The RGB of a colour parameter (NA 21, 22), opaque. The value comes from the store (a saved
        state or the settings file): any number, or none, which reads as black. */
    static juce::Colour opaqueColourOf (const juce::var& value);

    /** The text NA 19 shows as: hour × 256 + minute, as "HH:MM" in 24-hour form, else
        "HH:MM AM" / "HH:MM PM" on the 12-hour clock (12:05 AM just after midnight, 12:30 PM just
        after noon). */
    static juce::String formatTime (int packedTime, bool use24Hour);

    /** The session timer's text for a count of seconds: "HH:MM:SS", hours modulo 100. A negative
        count (only a damaged saved state holds one) reads 00:00:00. */
    static juce::String formatSession (int seconds);

    int getSide() const noexcept { return side; }
    const Dwis_7SegDisplay& getClockDisplay() const noexcept { return rtcDisplay; }
    const Dwis_7SegDisplay& getSessionDisplay() const noexcept { return sessionDisplay; }

    void paramChanged (int id, juce::var value) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void showAlarmState (bool belowLimit);

    const int side;
    juce::QsParamsManager& paramsManager;
    Dwis_7SegDisplay rtcDisplay, sessionDisplay;
    bool use24Hour = true;
    juce::Path captionPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QSDW_ClockComponent)
};
