/*
 * Turns loudness values, measuring times and play states into display texts, with fixed texts for
 * input outside the range a function covers.
 */
#include "Dialwise/meters/LufsTexts.h"

#include <cstdio>

juce::String formatDuration (std::int64_t t)
{
    if (t <= 0)
        return "00:00:00.0";

    constexpr std::int64_t hundredHours = 3600000;

    if (t >= hundredHours)
        return "t > 99 h";

    // Each unit is its whole count less what the larger unit took: t = 37254 gives 1 h, 62 - 60 =
    // 2 min, 3725 - 3720 = 5 s and 4 tenths, so "01:02:05.4".
    const auto hours = t / 36000;
    const auto minutes = t / 600 - 60 * hours;
    const auto seconds = t / 10 - 60 * (t / 600);
    const auto tenths = t % 10;

    char text[32] {};
    std::snprintf (text, sizeof (text), "%02lld:%02lld:%02lld.%lld", static_cast<long long> (hours), static_cast<long long> (minutes),
                   static_cast<long long> (seconds), static_cast<long long> (tenths));
    return text;
}

juce::String formatDecimals (int property, double value)
{
    if (property < 1 || property > 4)
        return "E_R_R_O_R";

    return formatLoudness (value, 1);
}

juce::String formatLoudness (double value, int decimals)
{
    // Negative zero, or a small negative value that rounds to zero, would print a minus in front of
    // a zero; a zero has no sign.
    const auto text = juce::String (value, decimals);
    // With one decimal -0.04 gives "-0.0", whose rest is only zeros and the point, so the minus
    // goes; "-0.1" keeps it.
    return text.startsWithChar ('-') && text.substring (1).containsOnly ("0.") ? text.substring (1) : text;
}

juce::String formatPlayState (int state)
{
    switch (state)
    {
        case 1:  return "STOPPED";
        case 2:  return "PLAYING";
        case 3:  return "PAUSED";
        default: return "READY";
    }
}
