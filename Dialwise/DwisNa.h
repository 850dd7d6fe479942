#pragma once

/** NA ids of the main plug-in that code refers to by name. The whole table (names, defaults, ranges,
    persisted and global sets) is in Dwis_ParamsManager. For the per-screen ids the left screen's id is
    named; the right screen's follows at the offset noted. */
namespace DwisNa
{
inline constexpr int isConnected = 0;
inline constexpr int connectedDeviceSerial = 1;
inline constexpr int shouldBeConnected = 2;
inline constexpr int selectedPreset = 9;
inline constexpr int systemExtIo = 15;
inline constexpr int screenTypeLeft = 16;         // + side
inline constexpr int screenBrightness = 18;
inline constexpr int clockData = 19;
inline constexpr int clockCounter = 20;
inline constexpr int clockAlarm = 23;
inline constexpr int lufsMessageLeft = 268;       // + side
inline constexpr int vuStyle = 346;
inline constexpr int vu1ReferenceShift = 388;
inline constexpr int vu2ReferenceShift = 389;
inline constexpr int ppmReferenceShift = 390;
inline constexpr int vuKeepMaximum = 493;        // the dBFS meter's text values keep their maximum
inline constexpr int lufsPlayLeft = 369;          // + 7 × side, as the three below
inline constexpr int lufsAutoPlayLeft = 370;
inline constexpr int lufsPropertyButtonLeft = 371;
inline constexpr int lufsPlayRight = 376;
inline constexpr int clockStopperStart = 396;
inline constexpr int clockStopperReset = 397;
inline constexpr int firstNodeEntry = 398;
inline constexpr int kMeterEntryLeft = 398;       // + side
inline constexpr int levelsEntryLeft = 400;       // + 8 × side + meter index
inline constexpr int lufsEntryALeft = 416;        // + 2 × side; entry B is the next id
inline constexpr int spectrumEntryLeft = 420;     // + side
inline constexpr int correlation30EntryLeft = 422; // + side
inline constexpr int correlation10EntryLeft = 424; // + side
inline constexpr int correlation3EntryLeft = 426;  // + side
inline constexpr int quadVuEntryLeft = 428;       // + 4 × side + needle
inline constexpr int dorroughEntryLeft = 436;     // + side
inline constexpr int lastNodeEntry = 437;
inline constexpr int channelAudition = 443;
inline constexpr int levelResetTriggerLeft = 452; // + 8 × side + meter index
inline constexpr int clockDurationOfSession = 499;
inline constexpr int clockAlarmThreshold = 500;
inline constexpr int vuScreenVariantLeft = 485;  // + side
inline constexpr int singleVuEntryLeft = 494;    // + side
inline constexpr int preparedToPlay = 503;
inline constexpr int poweredByDc = 508;
inline constexpr int spanOwner = 509;
inline constexpr int savedMeterTypeLeft = 510;
inline constexpr int savedMeterTypeRight = 511;

/** The reference-shift id of a VU style (NA 346: 0 PPM, 1 VU 1, 2 VU 2); -1 for the dBFS style, which
    has no shift, and for any value that is no style. */
constexpr int vuReferenceShiftOfStyle (int style) noexcept
{
    switch (style)
    {
        case 0:  return ppmReferenceShift;
        case 1:  return vu1ReferenceShift;
        case 2:  return vu2ReferenceShift;
        default: return -1;
    }
}
} // namespace DwisNa
