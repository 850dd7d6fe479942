#pragma once

// The data records name size_t unqualified.
#include <cstddef>
#include <stddef.h>

#include <cstdint>
#include <optional>

#include "framework/metering/MData_Correl_WMB.h"
#include "framework/metering/MData_Dorr.h"
#include "framework/metering/MData_FFT.h"
#include "framework/metering/MData_KMTR.h"
#include "framework/metering/MData_LEVEL.h"
#include "framework/metering/MData_LUFS.h"
#include "framework/metering/MData_VU_dbfs.h"
#include "shared/link/ShmSegmentAccess.h"

namespace juce
{

/** The 128-byte result payloads of the segment's records: each kind's data record, field by field
    and without gaps, after the f64 time stamp (seconds) of the result; ch0 and ch1 are the two
    channels; little-endian.

    | record | kind        | offsets after the time stamp                                          |
    |--------|-------------|-----------------------------------------------------------------------|
    | 1      | K-meter     | 8, 12 peak; 16, 20 peak max; 24, 28 RMS; 32, 36 RMS max; 40, 48 overs; |
    |        |             | 56 the scale the values are on (u8: bit 7 set, bits 0-6 its offset in  |
    |        |             | dB, 12, 14 or 20; 0: not told)                                         |
    | 2      | levels      | 8, 12 level; 16, 20 peak; 24, 28 max; 32, 33 clip                      |
    | 4      | loudness    | 8 true peak (f64); 16 M, 20 S, 24 I, 28 LRA; 32, 36 short-term counts; |
    |        |             | 40 TP max, 44 M max, 48 last I, 52 I min, 56 I max; 60, 61, 62 flags; |
    |        |             | 63 measured time (f64 ms); 71 measurement number; 75 play state (u8);  |
    |        |             | 76 integration time (u8: bit 7 set, bits 0-1 the time; 0: not told);   |
    |        |             | 77 auto play (u8: bit 7 set, bit 0 on; 0: not told)                    |
    | 5      | spectrum    | 8..127: up to 30 band levels                                           |
    | 6, 7, 8| correlation | 8 wide-band value; from 12 up to 29 band values                        |
    | 9      | VU/dBFS     | 8, 12 peak; 16, 20 held peak; 24, 28 peak marker; 32, 36 RMS needle;   |
    |        |             | 40, 44 RMS marker (the record's third pair after its fourth)          |
    | 10     | Dorrough    | 8, 12 RMS; 16, 20 peak; 24, 28 held peak                               |

    Encoders write what they list and leave every other byte of the buffer as it is. Decoders treat
    the payload as outside input: every float comes back finite (a non-finite value becomes the
    field's floor or default), counts are never negative, flags are 0 or 1 and the play state is a
    valid one (READY otherwise). Decoders of band vectors fill the record's existing bands, up to
    the bands the payload carries, and never allocate. Plain functions; any thread. */
struct ShmPayloadCodec
{
    using Kmeter = qs::dsp_meter::MData_KMTR<2>;
    using Levels = qs::dsp_meter::MData_LEVEL;
    using Lufs = qs::dsp_meter::MData_LUFS;
    using PlayState = qs::dsp_meter::lufs::LufsPlayState;
    using Spectrum = qs::dsp_meter::MData_FFT;
    using Correlation = qs::dsp_meter::MData_Correl_WMB;
    using Vu = qs::dsp_meter::MData_VU_dbfs<2>;
    using Dorrough = qs::dsp_meter::MData_Dorr<2>;

    /** Bands a payload carries at most. */
    static constexpr std::size_t maxSpectrumBands = 30;
    static constexpr std::size_t maxCorrelationBands = 29;

    static void encode (const Kmeter& data, double timeStamp, ShmPayload& payload) noexcept;
    static void encode (const Levels& data, double timeStamp, ShmPayload& payload) noexcept;
    static void encode (const Lufs& data, PlayState playState, double timeStamp, ShmPayload& payload) noexcept;
    static void encode (const Spectrum& data, double timeStamp, ShmPayload& payload) noexcept;
    static void encode (const Correlation& data, double timeStamp, ShmPayload& payload) noexcept;
    static void encode (const Vu& data, double timeStamp, ShmPayload& payload) noexcept;
    static void encode (const Dorrough& data, double timeStamp, ShmPayload& payload) noexcept;

    /** Loudness: the integration time (0..3) the node measures with, into byte 76. */
    static void encodeIntegrationTime (std::uint8_t integrationTime, ShmPayload& payload) noexcept;

    /** Loudness: the integration time (0..3) of byte 76; nothing from a node that did not tell it. */
    static std::optional<std::uint8_t> integrationTimeOf (const ShmPayload& payload) noexcept;

    /** Loudness: whether the node's measurement follows its host's transport (auto play), into
        byte 77. */
    static void encodeAutoPlay (bool autoPlay, ShmPayload& payload) noexcept;

    /** Loudness: the auto play of byte 77; nothing from a node that did not tell it. */
    static std::optional<bool> autoPlayOf (const ShmPayload& payload) noexcept;

    /** K-meter: the offset (dB above dBFS: 12, 14 or 20) of the scale the node measured on, into
        byte 56. */
    static void encodeKmeterScale (int offsetDb, ShmPayload& payload) noexcept;

    /** K-meter: the scale offset of byte 56 (dB, 1..127); nothing from a node that did not tell it. */
    static std::optional<int> kmeterScaleOf (const ShmPayload& payload) noexcept;

    /** The result's time stamp (seconds); 0 when it is not finite. */
    static double timeStampOf (const ShmPayload& payload) noexcept;

    static void decode (const ShmPayload& payload, Kmeter& data) noexcept;
    static void decode (const ShmPayload& payload, Levels& data) noexcept;
    static void decode (const ShmPayload& payload, Lufs& data, PlayState& playState) noexcept;

    /** Fills the first min(bands, 30) bands. */
    static void decode (const ShmPayload& payload, Spectrum& data) noexcept;

    /** The wide-band value and the first min(bands, 29) bands; a 30th band keeps its value. */
    static void decode (const ShmPayload& payload, Correlation& data) noexcept;

    static void decode (const ShmPayload& payload, Vu& data) noexcept;
    static void decode (const ShmPayload& payload, Dorrough& data) noexcept;
};

} // namespace juce
