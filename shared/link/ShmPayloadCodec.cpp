/*
 * Translates meter results to and from fixed byte offsets of a record's payload. Each encode()
 * stores the time stamp at byte 0 and its fields after it; the decoders skip that stamp, which
 * timeStampOf() reads on its own. Small helpers do the byte copies and replace unusable input with
 * a fallback, so a decoder never fails, it only substitutes. The K-meter scale, integration time
 * and auto play have their own functions and bytes, which encode() leaves alone, so they can be
 * stored before or after it.
 */
#include "shared/link/ShmPayloadCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace juce
{

namespace
{

// Byte 76 of a loudness payload: bit 7 set by nodes that tell their integration time, bits 0-1 the
// time. Nodes built before leave it 0 (their writer's buffer starts zeroed).
constexpr std::size_t lufsIntegrationTimeByte = 76;
constexpr std::uint8_t lufsIntegrationTimeTold = 0x80;
constexpr std::uint8_t lufsIntegrationTimeBits = 0x03;

// Byte 77 likewise: bit 7 set by nodes that tell their auto play, bit 0 whether it is on.
constexpr std::size_t lufsAutoPlayByte = 77;
// Byte 56 means this in a K-meter payload only, just past the second over count (48..55); a
// loudness payload has a float there.
constexpr std::size_t kmeterScaleByte = 56;
constexpr std::uint8_t kmeterScaleTold = 0x80;
constexpr std::uint8_t kmeterScaleBits = 0x7F;
constexpr std::uint8_t lufsAutoPlayTold = 0x80;
constexpr std::uint8_t lufsAutoPlayOn = 0x01;

// Copies bytes instead of writing through a cast pointer because some fields are unaligned, such
// as the loudness measured time at 63. The argument's type decides how many bytes are written, so
// changing a field's type in a data record changes the layout. Nothing checks the range: offset
// plus size must stay within the payload.
template <typename T>
void put (ShmPayload& payload, std::size_t offset, T value) noexcept
{
    static_assert (std::is_trivially_copyable_v<T>);
    std::memcpy (payload.data() + offset, &value, sizeof (T));
}

// The caller names T, which has to match the type that put() stored at this offset.
template <typename T>
T get (const ShmPayload& payload, std::size_t offset) noexcept
{
    T value {};
    std::memcpy (&value, payload.data() + offset, sizeof (T));
    return value;
}

/** A float of the payload, or `fallback` when it is not finite. */
float getFloat (const ShmPayload& payload, std::size_t offset, float fallback) noexcept
{
    const auto value = get<float> (payload, offset);
    return std::isfinite (value) ? value : fallback;
}

// The same rule for a double: NaN and both infinities give the fallback, while a finite value
// passes unchanged however large it is.
double getDouble (const ShmPayload& payload, std::size_t offset, double fallback) noexcept
{
    const auto value = get<double> (payload, offset);
    return std::isfinite (value) ? value : fallback;
}

// Any non-zero byte counts as set, so 0xFF also reads as 1.
std::uint8_t getFlag (const ShmPayload& payload, std::size_t offset) noexcept
{
    return payload[offset] != 0 ? 1 : 0;
}

// A negative count reads as 0; for example -5 becomes 0 and 7 stays 7.
std::int32_t getCount (const ShmPayload& payload, std::size_t offset) noexcept
{
    return std::max (get<std::int32_t> (payload, offset), 0);
}

/** Writes channels 0 and 1 of a pair at `offset` and `offset + 4`. */
template <typename Pair>
void putPair (ShmPayload& payload, std::size_t offset, const Pair& values) noexcept
{
    // The cast fixes each channel at four bytes whatever the element type is, so channel 1 always
    // starts right behind channel 0.
    put (payload, offset, static_cast<float> (values[0]));
    put (payload, offset + 4, static_cast<float> (values[1]));
}

// Each channel is checked alone: a bad value in one leaves the other's reading intact.
template <typename Pair>
void getPair (const ShmPayload& payload, std::size_t offset, Pair& values, float fallback) noexcept
{
    values[0] = getFloat (payload, offset, fallback);
    values[1] = getFloat (payload, offset + 4, fallback);
}

constexpr std::size_t bandsOffset = 8;
// Bands start four bytes later than in a spectrum because the wide-band value takes bytes 8..11.
constexpr std::size_t correlationBandsOffset = 12;

// 8 + 4 * 30 and 12 + 4 * 29 both give 128, so the last band ends exactly at the payload's end.
// Raising a maximum or moving an offset alone stops the build here.
static_assert (bandsOffset + 4 * ShmPayloadCodec::maxSpectrumBands == ShmLayout::payloadSize);
static_assert (correlationBandsOffset + 4 * ShmPayloadCodec::maxCorrelationBands == ShmLayout::payloadSize);

} // namespace

double ShmPayloadCodec::timeStampOf (const ShmPayload& payload) noexcept
{
    return getDouble (payload, 0, 0.0);
}

//==============================================================================
void ShmPayloadCodec::encode (const Kmeter& data, double timeStamp, ShmPayload& payload) noexcept
{
    put (payload, 0, timeStamp);
    putPair (payload, 8, data.peak);
    putPair (payload, 16, data.peakMax);
    putPair (payload, 24, data.rms);
    putPair (payload, 32, data.rmsMax);
    // The over counts are read back as 64-bit values, hence the step of eight between them.
    put (payload, 40, data.overCount[0]);
    put (payload, 48, data.overCount[1]);
}

void ShmPayloadCodec::decode (const ShmPayload& payload, Kmeter& data) noexcept
{
    getPair (payload, 8, data.peak, Kmeter::floorDb);
    getPair (payload, 16, data.peakMax, Kmeter::floorDb);
    getPair (payload, 24, data.rms, Kmeter::floorDb);
    getPair (payload, 32, data.rmsMax, Kmeter::floorDb);
    // Every bit pattern is a valid unsigned count, so no fallback is needed.
    data.overCount[0] = get<std::uint64_t> (payload, 40);
    data.overCount[1] = get<std::uint64_t> (payload, 48);
}

void ShmPayloadCodec::encodeKmeterScale (int offsetDb, ShmPayload& payload) noexcept
{
    // The clamp keeps the low bits from being 0, which readers take as not told, and from spilling
    // into bit 7. An offset of 14 is stored as 0x8E; 0 would be stored as 1 and 200 as 127.
    payload[kmeterScaleByte] = static_cast<std::uint8_t> (kmeterScaleTold | (std::clamp (offsetDb, 1, 127) & kmeterScaleBits));
}

std::optional<int> ShmPayloadCodec::kmeterScaleOf (const ShmPayload& payload) noexcept
{
    const auto byte = payload[kmeterScaleByte];

    // Both parts must hold: 0x00 lacks the marker bit, and 0x80 has it but carries no offset. 0x8E
    // passes and yields 14.
    if ((byte & kmeterScaleTold) == 0 || (byte & kmeterScaleBits) == 0)
        return std::nullopt;

    return byte & kmeterScaleBits;
}

//==============================================================================
void ShmPayloadCodec::encode (const Levels& data, double timeStamp, ShmPayload& payload) noexcept
{
    put (payload, 0, timeStamp);
    putPair (payload, 8, data.level);
    putPair (payload, 16, data.peak);
    putPair (payload, 24, data.max);
    // Clip bytes go out as they are; decoding reduces them to 0 or 1.
    payload[32] = data.clip[0];
    payload[33] = data.clip[1];
}

void ShmPayloadCodec::decode (const ShmPayload& payload, Levels& data) noexcept
{
    getPair (payload, 8, data.level, Levels::floorDb);
    getPair (payload, 16, data.peak, Levels::floorDb);
    getPair (payload, 24, data.max, Levels::floorDb);
    data.clip[0] = getFlag (payload, 32);
    data.clip[1] = getFlag (payload, 33);
}

//==============================================================================
void ShmPayloadCodec::encode (const Lufs& data, PlayState playState, double timeStamp, ShmPayload& payload) noexcept
{
    put (payload, 0, timeStamp);
    put (payload, 8, data.truePeak);
    put (payload, 16, data.momentary);
    put (payload, 20, data.shortTerm);
    put (payload, 24, data.integrated);
    put (payload, 28, data.loudnessRange);
    put (payload, 32, data.shortTermBelowMin);
    put (payload, 36, data.shortTermAboveMax);
    put (payload, 40, data.truePeakMax);
    put (payload, 44, data.momentaryMax);
    put (payload, 48, data.lastIntegrated);
    put (payload, 52, data.integratedMin);
    put (payload, 56, data.integratedMax);
    payload[60] = data.warning;
    payload[61] = data.warningHeld;
    payload[62] = data.timerReached;
    // From here the fields are packed without padding: the time fills 63..70, the number 71..74
    // and the play state 75. Inserting a field would move those behind it and break readers built
    // with the old offsets.
    put (payload, 63, data.measuredTime);
    put (payload, 71, data.measurementNumber);
    payload[75] = static_cast<std::uint8_t> (playState);
}

void ShmPayloadCodec::decode (const ShmPayload& payload, Lufs& data, PlayState& playState) noexcept
{
    // A fresh record supplies the fallbacks, so they follow the record type's own initial values.
    const Lufs defaults;

    data.truePeak = getDouble (payload, 8, defaults.truePeak);
    data.momentary = getFloat (payload, 16, defaults.momentary);
    data.shortTerm = getFloat (payload, 20, defaults.shortTerm);
    data.integrated = getFloat (payload, 24, defaults.integrated);
    data.loudnessRange = getFloat (payload, 28, defaults.loudnessRange);
    data.shortTermBelowMin = getCount (payload, 32);
    data.shortTermAboveMax = getCount (payload, 36);
    data.truePeakMax = getFloat (payload, 40, defaults.truePeakMax);
    data.momentaryMax = getFloat (payload, 44, defaults.momentaryMax);
    data.lastIntegrated = getFloat (payload, 48, defaults.lastIntegrated);
    data.integratedMin = getFloat (payload, 52, defaults.integratedMin);
    data.integratedMax = getFloat (payload, 56, defaults.integratedMax);
    data.warning = getFlag (payload, 60);
    data.warningHeld = getFlag (payload, 61);
    data.timerReached = getFlag (payload, 62);
    data.measuredTime = getDouble (payload, 63, defaults.measuredTime);
    // Taken as it stands, negative values included, unlike the two counts above.
    data.measurementNumber = get<std::int32_t> (payload, 71);

    const auto state = payload[75];
    // The range is checked on the raw byte before the cast, so no value above PAUSED becomes an
    // enumerator. A state added after PAUSED would read as READY until this bound is raised.
    playState = state <= static_cast<std::uint8_t> (PlayState::PAUSED) ? static_cast<PlayState> (state) : PlayState::READY;
}

void ShmPayloadCodec::encodeIntegrationTime (std::uint8_t integrationTime, ShmPayload& payload) noexcept
{
    // The marker bit sets a told time of 0 (0x80) apart from an untouched zero byte. Time 2 is
    // stored as 0x82; bits above the lowest two are dropped, so 5 would be stored as 1.
    payload[lufsIntegrationTimeByte] = static_cast<std::uint8_t> (lufsIntegrationTimeTold | (integrationTime & lufsIntegrationTimeBits));
}

std::optional<std::uint8_t> ShmPayloadCodec::integrationTimeOf (const ShmPayload& payload) noexcept
{
    const auto byte = payload[lufsIntegrationTimeByte];

    if ((byte & lufsIntegrationTimeTold) == 0)
        return std::nullopt;

    return static_cast<std::uint8_t> (byte & lufsIntegrationTimeBits);
}

void ShmPayloadCodec::encodeAutoPlay (bool autoPlay, ShmPayload& payload) noexcept
{
    // On is stored as 0x81 and off as 0x80, so off differs from a byte nobody wrote.
    payload[lufsAutoPlayByte] = static_cast<std::uint8_t> (lufsAutoPlayTold | (autoPlay ? lufsAutoPlayOn : 0));
}

std::optional<bool> ShmPayloadCodec::autoPlayOf (const ShmPayload& payload) noexcept
{
    const auto byte = payload[lufsAutoPlayByte];

    // Callers get three outcomes: on, off or not told. An empty result must not be taken for off.
    if ((byte & lufsAutoPlayTold) == 0)
        return std::nullopt;

    return (byte & lufsAutoPlayOn) != 0;
}

//==============================================================================
void ShmPayloadCodec::encode (const Spectrum& data, double timeStamp, ShmPayload& payload) noexcept
{
    put (payload, 0, timeStamp);

    // Bands past the limit are dropped. With fewer bands than the limit, the remaining bytes keep
    // the buffer's earlier content, and the payload carries no band count to tell a reader so.
    const auto count = std::min (data.bands.size(), maxSpectrumBands);

    for (std::size_t i = 0; i < count; ++i)
        put (payload, bandsOffset + 4 * i, data.bands[i]);
}

void ShmPayloadCodec::decode (const ShmPayload& payload, Spectrum& data) noexcept
{
    // The record's current size decides how many bands are read, so the caller sizes it
    // beforehand; an empty record stays empty.
    const auto count = std::min (data.bands.size(), maxSpectrumBands);

    // Band 29, the last possible one, comes from 8 + 4 * 29 = 124, the final four bytes.
    for (std::size_t i = 0; i < count; ++i)
        data.bands[i] = getFloat (payload, bandsOffset + 4 * i, Spectrum::floorDb);
}

//==============================================================================
void ShmPayloadCodec::encode (const Correlation& data, double timeStamp, ShmPayload& payload) noexcept
{
    put (payload, 0, timeStamp);
    put (payload, 8, data.value);

    const auto count = std::min (data.bands.size(), maxCorrelationBands);

    for (std::size_t i = 0; i < count; ++i)
        put (payload, correlationBandsOffset + 4 * i, data.bands[i]);
}

void ShmPayloadCodec::decode (const ShmPayload& payload, Correlation& data) noexcept
{
    // 0 is the neutral correlation reading, so an unusable value shows neither agreement nor
    // opposition between the channels.
    data.value = getFloat (payload, 8, 0.0f);

    const auto count = std::min (data.bands.size(), maxCorrelationBands);

    // The fallback applies per band, so one bad value does not disturb its neighbours.
    for (std::size_t i = 0; i < count; ++i)
        data.bands[i] = getFloat (payload, correlationBandsOffset + 4 * i, 0.0f);
}

//==============================================================================
void ShmPayloadCodec::encode (const Vu& data, double timeStamp, ShmPayload& payload) noexcept
{
    put (payload, 0, timeStamp);
    putPair (payload, 8, data.peakNeedle);
    putPair (payload, 16, data.heldPeakNeedle);
    putPair (payload, 24, data.peakMarker);
    putPair (payload, 32, data.rmsNeedle);
    putPair (payload, 40, data.rmsMarker);
}

void ShmPayloadCodec::decode (const ShmPayload& payload, Vu& data) noexcept
{
    // Needles and markers have separate fallbacks: an unusable needle drops to its floor, an
    // unusable marker goes to its rest position.
    getPair (payload, 8, data.peakNeedle, Vu::needleFloorDb);
    getPair (payload, 16, data.heldPeakNeedle, Vu::needleFloorDb);
    getPair (payload, 24, data.peakMarker, Vu::markerRestDb);
    getPair (payload, 32, data.rmsNeedle, Vu::needleFloorDb);
    getPair (payload, 40, data.rmsMarker, Vu::markerRestDb);
}

//==============================================================================
void ShmPayloadCodec::encode (const Dorrough& data, double timeStamp, ShmPayload& payload) noexcept
{
    put (payload, 0, timeStamp);
    putPair (payload, 8, data.rms);
    putPair (payload, 16, data.peak);
    putPair (payload, 24, data.heldPeak);
}

void ShmPayloadCodec::decode (const ShmPayload& payload, Dorrough& data) noexcept
{
    // All three pairs share one floor, and nothing beyond byte 31 is read.
    getPair (payload, 8, data.rms, Dorrough::floorDb);
    getPair (payload, 16, data.peak, Dorrough::floorDb);
    getPair (payload, 24, data.heldPeak, Dorrough::floorDb);
}

} // namespace juce
