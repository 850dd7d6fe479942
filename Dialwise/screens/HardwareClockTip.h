#pragma once

/** The tip of the clock controls that only the hardware unit drives (the clock screen's start/stop
    button, the metronome screen's EXTERNAL indicator). */
inline constexpr const char* hardwareClockTip =
    "Because relationship between channels strongly depends on all devices in the chain (like audio interface, cables etc.) "
    "it is not possible to receive exactly the same results on device as in DSP chain. That's why it's pointless to show "
    "hardware Clock in DSP domain.";
