/*
 * Reads the time through juce::Time, behind one stateless object shared by the callers of
 * systemWallClock().
 */
#include "Dialwise/QSDW_WallClock.h"

namespace
{

class SystemWallClock final : public QSDW_WallClock
{
public:
    juce::int64 nowMilliseconds() const override { return juce::Time::currentTimeMillis(); }

    TimeOfDay localTimeOfDay (juce::int64 secondsSinceEpoch) const override
    {
        // juce::Time gives 00:00 when the local conversion fails.
        const juce::Time time (secondsSinceEpoch * 1000);
        return { time.getHours(), time.getMinutes() };
    }
};

} // namespace

const QSDW_WallClock& systemWallClock()
{
    // Created on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const SystemWallClock clock;
    return clock;
}
