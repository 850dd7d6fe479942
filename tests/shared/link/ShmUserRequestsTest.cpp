// The user requests a request body carries sit beside its settings: stamping them changes no setting
// a node reads, and every kind reads back only what it carries.

#include "shared/link/ShmConfigCodec.h"
#include "shared/link/ShmUserRequests.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace
{

using juce::ShmConfigCodec;
using juce::ShmUserRequestCodec;
using Trigger = ShmUserRequestCodec::Trigger;

juce::ShmUserRequests stampedRequests()
{
    juce::ShmUserRequests r;
    r.loudnessResets = 201;
    r.truePeakResets = 202;
    r.momentaryResets = 203;
    r.levelClipResets = 204;
    r.dorroughHoldResets = 205;
    r.playState = 3;
    r.playRequests = 0xBEEF;
    return r;
}

} // namespace

TEST (ShmUserRequests, StampingKeepsTheSettingsAndReadsBackWhatEachKindCarries)
{
    auto lufs = juce::ShmLufsSettings::nodeDefaults();
    juce::ShmLufsSettings::setMessage (lufs.messageA, "ABCDEFGHIJKLMNO");
    lufs.integralWarning = lufs.unit = lufs.holdAllWarnings = lufs.autoPlay = 1;
    lufs.integrationTime = 3;
    lufs.propertyButton = 7;
    lufs.playState = 0;

    struct Case
    {
        std::uint16_t kind;
        juce::ShmConfiguration configuration;
    };

    const Case cases[] {
        { 0x0010, ShmConfigCodec::encodeLufs (lufs) },
        { 0x0004, ShmConfigCodec::encodeLevel ({ 1, 1, 0 }, 2) },
        { 0x0400, ShmConfigCodec::encodeDorrough ({ 3, 2, -4.0f, 0 }) },
        { 0x0020, ShmConfigCodec::encodeSpectrum ({ 1, 1, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 9 } }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        auto body = ShmConfigCodec::makeBody (5, c.kind, c.kind, c.configuration);
        const auto unstamped = body;
        ShmUserRequestCodec::stamp (body, stampedRequests(), 0x1234);

        EXPECT_EQ (ShmUserRequestCodec::sessionTagOf (body), 0x1234);
        EXPECT_EQ (body.kindWord, unstamped.kindWord);
        EXPECT_EQ (body.subscriberId, unstamped.subscriberId);

        // Settings read as before.
        switch (c.kind)
        {
            case 0x0010:
            {
                auto expected = ShmConfigCodec::decodeLufs (unstamped.configuration);
                auto read = ShmConfigCodec::decodeLufs (body.configuration);
                read.playState = expected.playState;
                read.reset = expected.reset;
                read.truePeakReset = expected.truePeakReset;
                read.momentaryReset = expected.momentaryReset;
                EXPECT_EQ (read, expected);
                break;
            }
            case 0x0004:
            {
                const auto read = ShmConfigCodec::decodeLevel (body.configuration);
                EXPECT_EQ (read.rmsMode, 1);
                EXPECT_EQ (read.stereo, 1);
                break;
            }
            case 0x0400:
            {
                auto read = ShmConfigCodec::decodeDorrough (body.configuration);
                read.resetPeakHold = 0;
                EXPECT_EQ (read, (juce::ShmDorroughSettings { 3, 2, -4.0f, 0 }));
                break;
            }
            default:
                EXPECT_EQ (body.configuration, unstamped.configuration);
                break;
        }

        // Each kind carries its own triggers, and only loudness a play request.
        const auto carried = [&c] (Trigger t) -> std::optional<std::uint8_t>
        {
            switch (t)
            {
                case Trigger::loudnessReset:     return c.kind == 0x0010 ? std::optional<std::uint8_t> (201) : std::nullopt;
                case Trigger::truePeakReset:     return c.kind == 0x0010 ? std::optional<std::uint8_t> (202) : std::nullopt;
                case Trigger::momentaryReset:    return c.kind == 0x0010 ? std::optional<std::uint8_t> (203) : std::nullopt;
                case Trigger::levelClipReset:    return c.kind == 0x0004 ? std::optional<std::uint8_t> (204) : std::nullopt;
                case Trigger::dorroughHoldReset: return c.kind == 0x0400 ? std::optional<std::uint8_t> (205) : std::nullopt;
            }

            return std::nullopt;
        };

        for (std::size_t t = 0; t < ShmUserRequestCodec::numTriggers; ++t)
            EXPECT_EQ (ShmUserRequestCodec::triggerOf (body, static_cast<Trigger> (t)), carried (static_cast<Trigger> (t))) << t;

        const auto play = ShmUserRequestCodec::playRequestOf (body);
        EXPECT_EQ (play.has_value(), c.kind == 0x0010);

        if (play.has_value())
        {
            EXPECT_EQ (*play, (ShmUserRequestCodec::PlayRequest { 0xBEEF, 3 }));
        }
    }
}

// An integration time asked for the node replaces the side's in a loudness body and nothing else;
// other kinds carry none.
TEST (ShmUserRequests, AnAskedIntegrationTimeReplacesOnlyTheLoudnessBodysTime)
{
    auto lufs = juce::ShmLufsSettings::nodeDefaults();
    lufs.integrationTime = 3;
    lufs.propertyButton = 7;
    lufs.autoPlay = 1;
    auto requests = stampedRequests();
    requests.integrationTime = 1;

    auto body = ShmConfigCodec::makeBody (5, 0x0010, 0x0010, ShmConfigCodec::encodeLufs (lufs));
    ShmUserRequestCodec::stamp (body, requests, 0x1234);
    auto read = ShmConfigCodec::decodeLufs (body.configuration);
    EXPECT_EQ (read.integrationTime, 1);
    EXPECT_EQ (read.playState, 3);

    auto expected = lufs;
    expected.integrationTime = 1;
    read.playState = expected.playState;
    read.reset = expected.reset;
    read.truePeakReset = expected.truePeakReset;
    read.momentaryReset = expected.momentaryReset;
    EXPECT_EQ (read, expected);

    const auto level = ShmConfigCodec::makeBody (5, 0x0004, 0x0004, ShmConfigCodec::encodeLevel ({ 1, 1, 0 }, 2));
    auto stampedLevel = level;
    ShmUserRequestCodec::stamp (stampedLevel, requests, 0x1234);
    stampedLevel.configuration[5] = level.configuration[5]; // the clip reset count
    EXPECT_EQ (stampedLevel.configuration, level.configuration);
}
