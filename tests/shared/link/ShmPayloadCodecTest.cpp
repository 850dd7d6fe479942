/*
 * Checks how meter readings are written into a fixed payload buffer and read back. A payload
 * starts with an eight-byte time stamp and the values follow from byte 8; the type of the target
 * object picks the decode overload. The tests encode into a buffer filled with a marker byte,
 * which shows the bytes that were not touched, and then decode into a fresh or preset object. The
 * last test feeds in NaNs, infinities and stray bytes and checks what replaces them.
 */
#include "shared/link/ShmPayloadCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

using juce::ShmPayload;
using Codec = juce::ShmPayloadCodec;

namespace
{

// Reads the raw bytes without going through decode, so a position can be checked even where
// encoder and decoder might agree on a wrong one.
float floatAt (const ShmPayload& p, std::size_t offset)
{
    float v = 0;
    std::memcpy (&v, p.data() + offset, 4);
    return v;
}

void putFloat (ShmPayload& p, std::size_t offset, float v)
{
    std::memcpy (p.data() + offset, &v, 4);
}

/** A buffer whose bytes the encoders must leave where they write nothing. */
ShmPayload marked()
{
    ShmPayload p;
    p.fill (0xA5);
    return p;
}

} // namespace

TEST (ShmPayloadCodec, EveryKindSurvivesTheTrip)
{
    // The values differ between fields and channels, so two swapped ones cannot pass.
    Codec::Kmeter k;
    k.peak = { -1.0f, -2.0f };
    k.peakMax = { -3.0f, -4.0f };
    k.rms = { -5.0f, -6.0f };
    k.rmsMax = { -7.0f, -8.0f };
    // The second count does not fit into 32 bits, so a narrowed counter would show.
    k.overCount = { 9, 0x1234567890ull };

    Codec::Levels l;
    l.level = { -10.0f, -11.0f };
    l.peak = { -12.0f, -13.0f };
    l.max = { -14.0f, -15.0f };
    l.clip = { 1, 0 };

    Codec::Lufs u;
    u.truePeak = -0.25;
    u.momentary = -20.0f;
    u.shortTerm = -21.0f;
    u.integrated = -22.0f;
    u.loudnessRange = 6.5f;
    u.shortTermBelowMin = 3;
    u.shortTermAboveMax = 4;
    u.truePeakMax = -0.5f;
    u.momentaryMax = -12.0f;
    u.lastIntegrated = -22.5f;
    u.integratedMin = -24.0f;
    u.integratedMax = -21.5f;
    u.warning = 1;
    u.warningHeld = 1;
    u.timerReached = 0;
    u.measuredTime = 123456.75;
    u.measurementNumber = 17;

    Codec::Dorrough d;
    d.rms = { -30.0f, -31.0f };
    d.peak = { -32.0f, -33.0f };
    d.heldPeak = { -34.0f, -35.0f };

    // Encodes into a marked buffer and hands back the payload with a still empty target. Decoding
    // is left to the caller because Lufs also needs a play state, which extra passes to encode
    // ahead of the time stamp.
    const auto roundTrip = [] (const auto& data, auto decoded, auto&&... extra)
    {
        auto payload = marked();
        Codec::encode (data, extra..., 1.5, payload);
        EXPECT_EQ (Codec::timeStampOf (payload), 1.5);
        return std::pair { payload, decoded };
    };

    {
        auto [p, back] = roundTrip (k, Codec::Kmeter {});
        Codec::decode (p, back);
        EXPECT_EQ (back, k);
        // 8 bytes of time stamp, 8 floats and 2 counts of 8 bytes end at byte 56.
        EXPECT_EQ (p[56], 0xA5) << "bytes beyond the record are left as they were";
    }
    {
        auto [p, back] = roundTrip (l, Codec::Levels {});
        Codec::decode (p, back);
        EXPECT_EQ (back, l);
        EXPECT_EQ (p[34], 0xA5);
    }
    {
        auto [p, back] = roundTrip (u, Codec::Lufs {}, Codec::PlayState::PAUSED);
        // Starts at another value so that PAUSED can only come from the payload.
        auto state = Codec::PlayState::READY;
        Codec::decode (p, back, state);
        EXPECT_EQ (back, u);
        EXPECT_EQ (state, Codec::PlayState::PAUSED);
        EXPECT_EQ (p[75], 3);
        EXPECT_EQ (p[76], 0xA5);

        // The node's integration time goes beside the record; a node that did not tell it left 0.
        EXPECT_EQ (Codec::integrationTimeOf (p), std::optional<std::uint8_t> (1)) << "0xA5 has bit 7";
        // Bit 7 marks the byte as told and the low bits hold the value: the marker 0xA5 reads as
        // 1, while a zero byte reads as no answer rather than as 0.
        Codec::encodeIntegrationTime (2, p);
        EXPECT_EQ (Codec::integrationTimeOf (p), std::optional<std::uint8_t> (2));
        EXPECT_EQ (Codec::integrationTimeOf (ShmPayload {}), std::nullopt);

        // So does its auto play, in the byte after.
        EXPECT_EQ (Codec::autoPlayOf (p), std::optional<bool> (true)) << "0xA5 has bits 7 and 0";
        Codec::encodeAutoPlay (false, p);
        EXPECT_EQ (Codec::autoPlayOf (p), std::optional<bool> (false));
        EXPECT_EQ (Codec::integrationTimeOf (p), std::optional<std::uint8_t> (2));
        EXPECT_EQ (p[78], 0xA5);
        EXPECT_EQ (Codec::autoPlayOf (ShmPayload {}), std::nullopt);
    }
    {
        auto [p, back] = roundTrip (d, Codec::Dorrough {});
        Codec::decode (p, back);
        EXPECT_EQ (back, d);
        EXPECT_EQ (p[32], 0xA5);
    }
}

TEST (ShmPayloadCodec, VuCarriesTheRmsNeedleAfterThePeakMarker)
{
    Codec::Vu vu;
    vu.peakNeedle = { 0.0f, 1.0f };
    vu.heldPeakNeedle = { 2.0f, 3.0f };
    vu.rmsNeedle = { 4.0f, 5.0f };
    vu.peakMarker = { 6.0f, 7.0f };
    vu.rmsMarker = { 8.0f, 9.0f };

    auto payload = marked();
    Codec::encode (vu, 2.0, payload);

    // The peak marker sits at byte 24 and the RMS needle at 32, so a reader that followed the
    // order of the assignments above would exchange the two.
    const float sent[] = { 0, 1, 2, 3, 6, 7, 4, 5, 8, 9 };
    for (std::size_t i = 0; i < std::size (sent); ++i)
        EXPECT_EQ (floatAt (payload, 8 + 4 * i), sent[i]) << i;

    Codec::Vu back;
    Codec::decode (payload, back);
    EXPECT_EQ (back, vu);
}

TEST (ShmPayloadCodec, BandsTravelUpToWhatThePayloadHolds)
{
    // 30 spectrum bands fill the payload to its last byte.
    Codec::Spectrum spectrum;
    for (int i = 0; i < 30; ++i)
        spectrum.bands.push_back (-static_cast<float> (i));

    auto payload = marked();
    Codec::encode (spectrum, 3.0, payload);
    // 8 + 4 * 29 = 124 is where the last of the 30 floats starts in a payload of 128 bytes.
    EXPECT_EQ (floatAt (payload, 124), -29.0f);

    auto back = Codec::Spectrum::atFloor();
    Codec::decode (payload, back);
    EXPECT_EQ (back, spectrum);

    // A 30-band correlation carries 29 bands: the reader's 30th keeps its value.
    Codec::Correlation thirty;
    thirty.value = 0.5f;
    for (int i = 0; i < 30; ++i)
        thirty.bands.push_back (static_cast<float> (i) / 30.0f);

    payload = marked();
    Codec::encode (thirty, 4.0, payload);
    // The wide-band value takes one float, which leaves (128 - 12) / 4 = 29 places for bands.
    EXPECT_EQ (floatAt (payload, 8), 0.5f);
    EXPECT_EQ (floatAt (payload, 12 + 4 * 28), thirty.bands[28]);

    Codec::Correlation reader;
    // Decoding fills the bands the reader has already made room for; the preset value shows which
    // one was not touched.
    reader.bands.assign (30, -0.75f);
    Codec::decode (payload, reader);
    EXPECT_EQ (reader.value, 0.5f);
    for (std::size_t i = 0; i < 29; ++i)
        EXPECT_EQ (reader.bands[i], thirty.bands[i]);
    EXPECT_EQ (reader.bands[29], -0.75f);

    // Three bands: three values after the wide-band value, the rest of the buffer untouched.
    Codec::Correlation three;
    three.value = -0.25f;
    three.bands = { 0.1f, 0.2f, 0.3f };
    payload = marked();
    Codec::encode (three, 5.0, payload);
    EXPECT_EQ (floatAt (payload, 20), 0.3f);
    EXPECT_EQ (payload[24], 0xA5);

    Codec::Correlation threeBack;
    threeBack.bands.assign (3, 0.0f);
    Codec::decode (payload, threeBack);
    EXPECT_EQ (threeBack, three);
}

TEST (ShmPayloadCodec, DamagedValuesComeBackFiniteAndInRange)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    ShmPayload p {};
    const double nanTime = std::numeric_limits<double>::quiet_NaN();
    std::memcpy (p.data(), &nanTime, 8);
    // NaN and minus infinity alternate, so the first channel of a two-channel pair gets one and
    // the second gets the other.
    for (std::size_t offset = 8; offset + 4 <= p.size(); offset += 8)
    {
        putFloat (p, offset, nan);
        putFloat (p, offset + 4, -inf);
    }

    EXPECT_EQ (Codec::timeStampOf (p), 0.0);

    Codec::Kmeter k;
    Codec::decode (p, k);
    // The replacements differ by field: a K-meter level falls to its floor, the peak marker to its
    // rest value, a correlation to 0.
    EXPECT_EQ (k.peak[0], Codec::Kmeter::floorDb);
    EXPECT_EQ (k.rmsMax[1], Codec::Kmeter::floorDb);

    Codec::Vu vu;
    Codec::decode (p, vu);
    EXPECT_EQ (vu.peakNeedle[0], Codec::Vu::needleFloorDb);
    EXPECT_EQ (vu.peakMarker[1], Codec::Vu::markerRestDb);

    auto spectrum = Codec::Spectrum::atFloor();
    Codec::decode (p, spectrum);
    for (const auto band : spectrum.bands)
        EXPECT_EQ (band, Codec::Spectrum::floorDb);

    Codec::Correlation correlation;
    correlation.bands.assign (10, 0.5f);
    Codec::decode (p, correlation);
    EXPECT_EQ (correlation.value, 0.0f);
    for (const auto band : correlation.bands)
        EXPECT_EQ (band, 0.0f);

    ShmPayload levels {};
    levels[32] = 0xFF;
    levels[33] = 7;
    Codec::Levels l;
    Codec::decode (levels, l);
    EXPECT_EQ (l.clip[0], 1);
    EXPECT_EQ (l.clip[1], 1);

    ShmPayload lufs;
    lufs.fill (0xFF); // NaNs everywhere, counts of -1, a play state of 255
    Codec::Lufs u;
    auto state = Codec::PlayState::PLAYING;
    Codec::decode (lufs, u, state);
    // Fields not named here must equal their defaults: the NaNs are dropped, flags become 1, and
    // measurementNumber is passed on as -1.
    EXPECT_EQ (u, (Codec::Lufs { .warning = 1, .warningHeld = 1, .timerReached = 1, .measurementNumber = -1 }));
    // 255 is no play state, so READY replaces the PLAYING set before the call.
    EXPECT_EQ (state, Codec::PlayState::READY);
    EXPECT_EQ (Codec::integrationTimeOf (lufs), std::optional<std::uint8_t> (3));
}
