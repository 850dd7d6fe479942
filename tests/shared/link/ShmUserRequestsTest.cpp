// The user requests a request body carries: every body, of any kind, carries all of them beside its
// settings, and stamping them changes no setting a node reads. A body of a main plug-in built before
// the request block carried each in the bytes of its own kind, and reads as such.

#include "shared/link/ShmConfigCodec.h"
#include "shared/link/ShmUserRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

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
    r.integrationTime = 2;
    r.integrationTimeChoices = 7;
    r.autoPlay = true;
    r.autoPlayClicks = 9;
    return r;
}

struct StampCase
{
    std::uint16_t kind;
    juce::ShmConfiguration configuration;
};

juce::ShmLufsSettings stampedLufsSettings()
{
    auto lufs = juce::ShmLufsSettings::nodeDefaults();
    juce::ShmLufsSettings::setMessage (lufs.messageA, "ABCDEFGHIJKLMNO");
    lufs.integralWarning = lufs.unit = lufs.holdAllWarnings = lufs.autoPlay = 1;
    lufs.integrationTime = 3;
    lufs.propertyButton = 7;
    lufs.playState = 0;
    return lufs;
}

std::vector<StampCase> stampCases()
{
    return { { 0x0010, ShmConfigCodec::encodeLufs (stampedLufsSettings()) },
             { 0x0004, ShmConfigCodec::encodeLevel ({ 1, 1, 0 }, 2) },
             { 0x0400, ShmConfigCodec::encodeDorrough ({ 3, 2, -4.0f, 0 }) },
             { 0x0020, ShmConfigCodec::encodeSpectrum ({ 1, 1, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 9 } }) },
             { 0x0200, ShmConfigCodec::encodeVu (2) } };
}

juce::ShmRequestBody stampedBody (const StampCase& c)
{
    auto body = ShmConfigCodec::makeBody (5, c.kind, c.kind, c.configuration);
    ShmUserRequestCodec::stamp (body, stampedRequests(), 0x1234);
    return body;
}

} // namespace

TEST (ShmUserRequests, EveryBodyCarriesEveryRequestAndKeepsItsSettings)
{
    for (const auto& c : stampCases())
    {
        SCOPED_TRACE (c.kind);
        const auto unstamped = ShmConfigCodec::makeBody (5, c.kind, c.kind, c.configuration);
        const auto body = stampedBody (c);

        EXPECT_EQ (body.kindWord, unstamped.kindWord);
        EXPECT_EQ (body.subscriberId, unstamped.subscriberId);

        // Settings read as before.
        switch (c.kind)
        {
            case 0x0010:
            {
                // The time is the one asked of the node (AnAskedIntegrationTime... below).
                auto expected = ShmConfigCodec::decodeLufs (unstamped.configuration);
                auto read = ShmConfigCodec::decodeLufs (body.configuration);
                read.playState = expected.playState;
                read.integrationTime = expected.integrationTime;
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

        // Whatever the kind, the node reads every request.
        ShmUserRequestCodec::Reading expected;
        expected.session = 0x1234;
        expected.triggers = { 201, 202, 203, 204, 205 };
        expected.play = ShmUserRequestCodec::PlayRequest { 0xBEEF, 3 };
        expected.integrationTime = ShmUserRequestCodec::IntegrationTimeRequest { 7, 2 };
        expected.autoPlay = ShmUserRequestCodec::AutoPlayRequest { 9, true, std::nullopt };
        EXPECT_EQ (ShmUserRequestCodec::read (body), expected);
    }
}

// A main plug-in built before the block wrote none (the bytes stay zero), and a block that another
// subscriber of the entry left behind is not the body's: each kind then carries its own triggers, and
// only loudness a play request and an integration time (whose change was its user's choice).
TEST (ShmUserRequests, ABodyWithoutItsOwnBlockCarriesWhatItsKindCarried)
{
    for (const auto& c : stampCases())
    {
        for (const auto strangerBlock : { false, true })
        {
            SCOPED_TRACE (testing::Message() << c.kind << (strangerBlock ? " another's block" : " no block"));
            auto body = stampedBody (c);

            if (strangerBlock)
                body.subscriberId = 6;
            else
                body.requestBlock = {};

            const auto reading = ShmUserRequestCodec::read (body);
            const auto loudness = c.kind == 0x0010;
            const std::optional<std::uint8_t> none;
            EXPECT_EQ (reading.session, 0x1234);
            EXPECT_EQ (reading.triggers[0], loudness ? std::optional<std::uint8_t> (201) : none);
            EXPECT_EQ (reading.triggers[1], loudness ? std::optional<std::uint8_t> (202) : none);
            EXPECT_EQ (reading.triggers[2], loudness ? std::optional<std::uint8_t> (203) : none);
            EXPECT_EQ (reading.triggers[3], c.kind == 0x0004 ? std::optional<std::uint8_t> (204) : none);
            EXPECT_EQ (reading.triggers[4], c.kind == 0x0400 ? std::optional<std::uint8_t> (205) : none);
            EXPECT_EQ (reading.play.has_value(), loudness);
            EXPECT_EQ (reading.integrationTime.has_value(), loudness);
            EXPECT_FALSE (reading.autoPlay.has_value());

            if (loudness)
            {
                EXPECT_EQ (*reading.play, (ShmUserRequestCodec::PlayRequest { 0xBEEF, 3 }));
                EXPECT_EQ (*reading.integrationTime, (ShmUserRequestCodec::IntegrationTimeRequest { 2, 2 }));
            }
        }
    }
}

// An integration time asked for the node replaces the side's in a loudness body and nothing else;
// no time asked leaves the side's there and none in the block.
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

    requests.integrationTime.reset();
    body = ShmConfigCodec::makeBody (5, 0x0010, 0x0010, ShmConfigCodec::encodeLufs (lufs));
    ShmUserRequestCodec::stamp (body, requests, 0x1234);
    EXPECT_EQ (ShmConfigCodec::decodeLufs (body.configuration).integrationTime, 3);
    EXPECT_EQ (ShmUserRequestCodec::read (body).integrationTime, (ShmUserRequestCodec::IntegrationTimeRequest { 7, std::nullopt }));
}

// The clicks of AUTO sit in the block's last word, which main plug-ins built before it neither wrote
// nor cleared when they took an entry: a word that another writer left (another session's tag) carries
// no clicks, nor does one never written, while the rest of the block reads as it is.
TEST (ShmUserRequests, ClicksOfAutoPlayAreReadOnlyFromTheirWritersOwnWord)
{
    auto requests = stampedRequests();
    requests.autoPlay = false;
    requests.autoPlayClicks = 0;
    auto body = ShmConfigCodec::makeBody (5, 0x0010, 0x0010, ShmConfigCodec::encodeLufs (stampedLufsSettings()));
    ShmUserRequestCodec::stamp (body, requests, 0x1234);
    EXPECT_EQ (ShmUserRequestCodec::read (body).autoPlay, (ShmUserRequestCodec::AutoPlayRequest { 0, false, std::nullopt }));

    // What the click asks for is the auto play the main plug-in asks for when it writes the body.
    requests.autoPlayClicks = 255;
    requests.autoPlay = true;
    ShmUserRequestCodec::stamp (body, requests, 0x1234);
    EXPECT_EQ (ShmUserRequestCodec::read (body).autoPlay, (ShmUserRequestCodec::AutoPlayRequest { 255, true, std::nullopt }));

    // The AUTO of the side that shows the node, beside it, whichever it is.
    for (const auto shown : { false, true })
    {
        ShmUserRequestCodec::stamp (body, requests, 0x1234, shown);
        EXPECT_EQ (ShmUserRequestCodec::read (body).autoPlay, (ShmUserRequestCodec::AutoPlayRequest { 255, true, shown }));
    }

    // A main plug-in of an earlier build took the entry: it writes its first twelve bytes and its own
    // session, and leaves the word of the one before.
    auto earlier = ShmConfigCodec::makeBody (5, 0x0010, 0x0010, ShmConfigCodec::encodeLufs (stampedLufsSettings()));
    ShmUserRequestCodec::stamp (earlier, stampedRequests(), 0x4321);
    std::copy (body.requestBlock.begin() + 12, body.requestBlock.end(), earlier.requestBlock.begin() + 12);
    auto reading = ShmUserRequestCodec::read (earlier);
    EXPECT_FALSE (reading.autoPlay.has_value());
    EXPECT_EQ (reading.session, 0x4321);
    EXPECT_EQ (reading.play, (ShmUserRequestCodec::PlayRequest { 0xBEEF, 3 }));

    // Its word cleared (the entry was taken from a free state) reads as no clicks either.
    std::fill (earlier.requestBlock.begin() + 12, earlier.requestBlock.end(), std::uint8_t { 0 });
    EXPECT_FALSE (ShmUserRequestCodec::read (earlier).autoPlay.has_value());
}
