#pragma once

#include "framework/metering/MData_LUFS.h"

/** Tells a display of a loudness source, after it asked the source for a reset, whether the
    records it reads still hold the measurement before the reset. A source takes a reset some time
    after the request (a node at its writer's next tick, the own engine at its worker's next pass);
    until then its records carry the old measurement, which the display must not show again.

    A record belongs to a newer measurement once its measurement number differs from the old
    one's, its measured time is below the old one's, or a maximum (true peak, momentary) is below
    the old one's: within one measurement none of these can happen, and a reset does at least one
    of them unless the old measurement had neither measured time nor a maximum (then there is
    nothing old to show, and the watch does not wait). A source that shows none of this within
    `giveUpSeconds` is taken as it is.

    Used by one thread at a time (the display's). */
class LufsResetWatch
{
public:
    using Record = juce::qs::dsp_meter::MData_LUFS;

    static constexpr double giveUpSeconds = 1.0;

    /** The reset was asked for; `shown` is the source's record as the display read it last. */
    void arm (const Record& shown) noexcept;

    /** Waits no longer (the display reads another source now). */
    void disarm() noexcept { armed = false; }

    bool isArmed() const noexcept { return armed; }

    /** Whether `record`, read `elapsedSeconds` after the previous call, still holds the measurement
        before the reset. Once it does not, the watch disarms. */
    bool holdsOldMeasurement (const Record& record, double elapsedSeconds) noexcept;

private:
    Record old;
    double waitedSeconds = 0.0;
    bool armed = false;
};
