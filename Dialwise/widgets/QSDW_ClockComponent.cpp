/*
 * Turns parameter changes into text and lit colours on two seven-segment displays, and draws their
 * captions and frames from one prebuilt path. The constructor registers for a fixed list of ids
 * and the changes arrive in paramChanged; where one needs a second value, it is read back from the
 * parameter store. The session display's colour depends on the alarm flag and two colour
 * parameters, so a change of any of the three ends in showAlarmState.
 */
#include "Dialwise/widgets/QSDW_ClockComponent.h"

#include "Dialwise/DwisNa.h"
#include "Dialwise/widgets/ScreenPalette.h"
#include "shared/kit/QsTypefaceResolver.h"
#include "shared/kit/TextOutlines.h"

#include <cmath>

namespace
{

constexpr int clockComponentColourId = 21;
constexpr int clockComponentAlarmColourId = 22;
constexpr int clockComponentTimeFormatId = 498;

// Constructor and destructor both walk this list, so an id added here is registered and removed
// alike; it also needs its own case in paramChanged.
constexpr int clockComponentListenedIds[] = { clockComponentColourId, clockComponentAlarmColourId, DwisNa::clockAlarm,
                                              clockComponentTimeFormatId, DwisNa::clockData, DwisNa::clockCounter };

const juce::Colour clockComponentDisplayBackground { 0xFF000000 };
const juce::Colour clockComponentCaptionColour { 0xFFEEEEEE };

juce::String clockComponentTwoDigits (int value)
{
    return juce::String (value).paddedLeft ('0', 2);
}

} // namespace

//==============================================================================
juce::Colour QSDW_ClockComponent::opaqueColourOf (const juce::var& value)
{
    juce::int64 bits = 0;

    if (value.isDouble())
    {
        const auto d = static_cast<double> (value);
        // Casting a NaN, infinite or out-of-range double to a 64-bit integer is undefined in C++,
        // so such values become 0. The bound lies just inside the integer's limit of about
        // 9.22e18.
        bits = std::isfinite (d) && std::abs (d) < 9.0e18 ? static_cast<juce::int64> (d) : 0;
    }
    else
    {
        bits = static_cast<juce::int64> (value);
    }

    // Keeps the low 24 bits and forces full alpha: 0x00FF8000 becomes 0xFFFF8000.
    return juce::Colour (static_cast<juce::uint32> (bits & 0xFFFFFF) | 0xFF000000u);
}

juce::String QSDW_ClockComponent::formatTime (int packedTime, bool use24Hour)
{
    // The low byte is the minute and the next one the hour: 3333 = 13 × 256 + 5 shows as 13:05 or
    // 01:05 PM.
    const auto minute = packedTime & 0xFF;
    const auto hour = (packedTime >> 8) & 0xFF;
    const auto minutes = ":" + clockComponentTwoDigits (minute);

    if (use24Hour)
        return clockComponentTwoDigits (hour) + minutes;

    // The 12-hour clock runs 12, 1, ..., 11 in each half of the day.
    const auto hourOfHalf = hour % 12 == 0 ? 12 : hour % 12;
    return clockComponentTwoDigits (hourOfHalf) + minutes + (hour < 12 ? " AM" : " PM");
}

juce::String QSDW_ClockComponent::formatSession (int seconds)
{
    const auto s = juce::jmax (0, seconds);
    // 90061 seconds show as 25:01:01, and 360000 seconds, which is 100 hours, wrap to 00:00:00.
    return clockComponentTwoDigits ((s / 3600) % 100) + ":" + clockComponentTwoDigits ((s / 60) % 60) + ":"
         + clockComponentTwoDigits (s % 60);
}

//==============================================================================
QSDW_ClockComponent::QSDW_ClockComponent (juce::QsParamsManager& manager, int sideIndex)
    : side (sideIndex),
      paramsManager (manager)
{
    for (auto* display : { &rtcDisplay, &sessionDisplay })
    {
        display->setColour (Dwis_7SegDisplay::backgroundColourId, clockComponentDisplayBackground);
        display->setColour (Dwis_7SegDisplay::unlitColourId, ScreenPalette::background);
        addAndMakeVisible (*display);
    }

    // Registration comes last because the initial calls lead to paramChanged, which writes to both
    // displays.
    for (const auto id : clockComponentListenedIds)
        paramsManager.addNaListener (this, id, false);
}

QSDW_ClockComponent::~QSDW_ClockComponent()
{
    // Done before the members are destroyed, so that no change can reach displays that are already
    // gone.
    for (const auto id : clockComponentListenedIds)
        paramsManager.removeNaListener (this, id);
}

void QSDW_ClockComponent::paramChanged (int id, juce::var value)
{
    switch (id)
    {
        case DwisNa::clockData:
            rtcDisplay.setDisplayText (formatTime (juce::QsParamsManager::naValueAsInt (value), use24Hour));
            break;

        case DwisNa::clockCounter:
            sessionDisplay.setDisplayText (formatSession (juce::QsParamsManager::naValueAsInt (value)));
            break;

        case clockComponentColourId:
            rtcDisplay.setColour (Dwis_7SegDisplay::litColourId, opaqueColourOf (value));
            // This colour also lights the session display while the alarm flag is true, so that
            // display is refreshed as well.
            showAlarmState (static_cast<bool> (paramsManager.getNaValue (DwisNa::clockAlarm)));
            break;

        case clockComponentAlarmColourId:
            showAlarmState (static_cast<bool> (paramsManager.getNaValue (DwisNa::clockAlarm)));
            break;

        case DwisNa::clockAlarm:
            showAlarmState (static_cast<bool> (value));
            break;

        case clockComponentTimeFormatId:
            use24Hour = juce::QsParamsManager::naValueAsInt (value) != 0;
            // The value passed in is only the format, so the time is fetched again; otherwise the
            // clock would keep its old form until the time next changed.
            rtcDisplay.setDisplayText (
                formatTime (juce::QsParamsManager::naValueAsInt (paramsManager.getNaValue (DwisNa::clockData)), use24Hour));
            break;

        default:
            break;
    }
}

// Takes just the flag and reads the matching colour from the store. The colour cases of
// paramChanged therefore rely on the store already holding the new colour when it notifies.
void QSDW_ClockComponent::showAlarmState (bool belowLimit)
{
    const auto id = belowLimit ? clockComponentColourId : clockComponentAlarmColourId;
    sessionDisplay.setColour (Dwis_7SegDisplay::litColourId, opaqueColourOf (paramsManager.getNaValue (id)));
}

void QSDW_ClockComponent::paint (juce::Graphics& g)
{
    g.fillAll (ScreenPalette::background);
    g.setColour (clockComponentCaptionColour);
    g.fillPath (captionPath);
}

void QSDW_ClockComponent::resized()
{
    const auto w = getWidth();
    const auto half = getHeight() / 2;

    // At a height of 400, half is 200 and each display is 156 high, at y 30 and 236, which leaves
    // the 30-pixel caption rows above them free.
    rtcDisplay.setBounds (40, 30, w - 80, half - 44);
    sessionDisplay.setBounds (40, half + 36, w - 80, half - 44);

    const auto font = juce::QsTypefaceResolver().getFont (juce::QsTypefaceResolver::Face::regular, 20.0f);
    const auto fw = static_cast<float> (w);
    const auto fh = static_cast<float> (half);

    // Captions and outlines gather in this one path, so it is emptied first; otherwise each resize
    // would add new outlines to the old ones.
    captionPath.clear();
    juce::addFittedTextToPath (captionPath, font, "REAL-TIME CLOCK", fw / 4.0f, 0.0f, fw / 2.0f, 30.0f,
                               juce::Justification::centredBottom, 1, 1.0f, false);
    juce::addFittedTextToPath (captionPath, font, "SESSION TIMER", fw / 4.0f, fh + 6.0f, fw / 2.0f, 30.0f,
                               juce::Justification::centredBottom, 1, 1.0f, false);

    for (const auto frameTop : { 1.0f, fh + 7.0f })
    {
        juce::Path frame;
        frame.addRoundedRectangle (1.0f, frameTop, fw - 1.0f, fh - 21.0f, 30.0f);

        juce::Path outline;
        // The stroke is converted to a fillable outline so that paint needs a single fillPath;
        // adding the frame itself would fill its whole inside.
        juce::PathStrokeType (1.0f).createStrokedPath (outline, frame);
        captionPath.addPath (outline);
    }

    repaint();
}
