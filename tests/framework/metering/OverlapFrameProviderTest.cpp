/*
 * Checks how a stream of audio is cut into overlapping analysis windows: their lengths, their
 * contents sample by sample, and what happens at the limits. Two table-driven tests run four
 * framings at four rates, and the remaining tests build single providers for special cases. Audio
 * reaches a provider either straight through addSamples or by way of a capture, from which
 * pullFramesFromCapture moves one hop at a time while enough samples are ready. The source is a
 * ramp whose value depends on sample index and channel, so a shifted, lost or repeated sample
 * shows as a wrong value. A provider has to be prepared before its lengths or output mean
 * anything.
 */
#include "framework/metering/AudioCapture.h"
#include "framework/metering/OverlapFrameProvider.h"
#include "tests/framework/metering/CaptureTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>

namespace
{

using namespace juce::qs::dsp_meter;
using qs::test::rampBlock;
namespace sig = qs::test::signals;

/** The framing of one meter kind and the frame and hop lengths it must give at each rate. */
struct Framing
{
    const char* name;
    // Both are -1 where the frame length is given in samples instead.
    double windowMs, hopMs;
    // A negative overlapSetting selects the millisecond framing, and powerOfTwoLength is then 0.
    // Otherwise it is the overlap exponent: 1 with a length of 4096 gives a hop of 2048.
    int overlapSetting, powerOfTwoLength;
    std::array<std::pair<int, int>, 4> expected; // (frame, hop) at 44.1, 48, 96 and 192 kHz
};

// Sixty hops a second, in milliseconds: 735 samples at 44.1 kHz, 800 at 48 kHz.
constexpr double hop60 = 1000.0 / 60.0;

const Framing framings[] = {
    { "level", 300.0, hop60, -1, 0, { { { 13230, 735 }, { 14400, 800 }, { 28800, 1600 }, { 57600, 3200 } } } },
    { "kmeter", 600.0, hop60, -1, 0, { { { 26460, 735 }, { 28800, 800 }, { 57600, 1600 }, { 115200, 3200 } } } },
    { "loudness", 400.0, 100.0, -1, 0, { { { 17640, 4410 }, { 19200, 4800 }, { 38400, 9600 }, { 76800, 19200 } } } },
    { "spectrum", -1.0, -1.0, 1, 4096, { { { 4096, 2048 }, { 4096, 2048 }, { 4096, 2048 }, { 4096, 2048 } } } },
};

// The order must match the pairs in Framing::expected, since one index selects from both.
const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };

// The first parameter picks the row of framings, the second picks both the rate and the expected
// pair.
class FramingAtRate : public ::testing::TestWithParam<std::tuple<int, int>>
{
protected:
    const Framing& framing() const { return framings[std::get<0> (GetParam())]; }
    int rateIndex() const { return std::get<1> (GetParam()); }
    double rate() const { return rates[rateIndex()]; }

    OverlapFrameProvider makeProvider (int channels) const
    {
        OverlapFrameProvider provider (framing().windowMs, framing().hopMs, framing().overlapSetting);
        provider.prepare (rate(), framing().powerOfTwoLength, channels);
        return provider;
    }
};

TEST_P (FramingAtRate, FrameAndHopLengthsMatchTheKind)
{
    const auto provider = makeProvider (2);
    const auto [frame, hop] = framing().expected[static_cast<size_t> (rateIndex())];

    EXPECT_EQ (provider.getFrameLength(), frame);
    EXPECT_EQ (provider.getHopLength(), hop);
    // The division is exact for these rows, for example 14400 / 800 = 18 or 4096 / 2048 = 2.
    EXPECT_EQ (provider.getNumFrames(), frame / hop);

    if (framing().overlapSetting < 0)
    {
        // In millisecond framing the requested durations must come back exactly, hence no
        // tolerance.
        EXPECT_EQ (provider.getActualWindowMs(), framing().windowMs);
        EXPECT_EQ (provider.getActualHopMs(), framing().hopMs);
    }
    else
    {
        EXPECT_EQ (provider.getOverlapExponent(), framing().overlapSetting);
        EXPECT_DOUBLE_EQ (provider.getActualWindowMs(), 4096.0 * 1000.0 / rate());
    }
}

/** A ramp pushed through a capture in blocks of odd sizes comes out as exactly the overlapping
    windows: frame k (k = 1, 2, ...) holds samples k·hop - frame ... k·hop - 1, zeros before the start. */
TEST_P (FramingAtRate, ARampInOddBlocksComesOutAsTheOverlappingWindows)
{
    auto provider = makeProvider (2);
    const auto frame = provider.getFrameLength();
    const auto hop = provider.getHopLength();
    // The small blocks often complete no hop, while 8191 samples complete up to eleven hops of
    // 735, so both an empty and a repeated pull are exercised.
    const int blockSizes[] = { 7, 441, 1, 4099, 333, 8191 };

    AudioCapture capture;
    // The capture has to take the largest block, 8191, on top of what earlier blocks left unread.
    capture.prepare (captureSizeFor (8191, frame), 2);

    // Six hops beyond a full window also test frames without leading zeros. The extra 123 samples
    // are fewer than the shortest hop, 735, and so must stay unread at the end.
    const auto total = static_cast<std::int64_t> (frame + 6 * hop + 123);
    std::int64_t pushed = 0;
    int framesOut = 0;
    int mismatches = 0;
    std::string firstMismatch;

    for (int b = 0; pushed < total; ++b)
    {
        const auto size = static_cast<int> (std::min<std::int64_t> (blockSizes[b % 6], total - pushed));
        capture.push (rampBlock (pushed, size));
        pushed += size;

        while (pullFramesFromCapture (capture, provider))
        {
            ++framesOut;
            const auto& out = provider.getOutputBuffer();
            ASSERT_EQ (out.getNumSamples(), frame);
            const auto end = static_cast<std::int64_t> (framesOut) * hop;

            for (int c = 0; c < 2; ++c)
            {
                for (int i = 0; i < frame; ++i)
                {
                    // For the level framing at 48 kHz, frame 1 ends at 800, so index 13599 maps to
                    // sample -1 (silence) and index 13600 to sample 0.
                    const auto n = end - frame + i;
                    const auto expected = n < 0 ? 0.0f : sig::rampValue (n, c);

                    // Samples are only moved, never computed, so exact comparison holds. The
                    // counter rises only on a difference, and just the first one is described,
                    // which keeps a failure from flooding the log.
                    if (out.getSample (c, i) != expected && mismatches++ == 0)
                        firstMismatch = "frame " + std::to_string (framesOut) + " channel " + std::to_string (c) + " index " + std::to_string (i);
                }
            }
        }
    }

    EXPECT_EQ (mismatches, 0) << "first at " << firstMismatch;
    EXPECT_EQ (framesOut, total / hop);
    EXPECT_EQ (capture.getNumReady(), total % hop);
}

// The ranges are the sizes of framings and rates; a row added to either table runs only once its
// range grows too. Names such as level_44100 stay unique because each pair of name and rate is.
INSTANTIATE_TEST_SUITE_P (KindsAndRates, FramingAtRate,
                          ::testing::Combine (::testing::Range (0, 4), ::testing::Range (0, 4)),
                          [] (const auto& info)
                          {
                              return std::string (framings[std::get<0> (info.param)].name) + "_"
                                     + std::to_string (static_cast<int> (rates[std::get<1> (info.param)]));
                          });

TEST (OverlapFrameProvider, TheFirstFrameAfterPrepareIsSilentButForItsNewestHop)
{
    auto provider = OverlapFrameProvider::milliseconds (400.0, 100.0);
    provider.prepare (48000.0, 0, 2);
    const auto block = rampBlock (0, 4800);
    provider.addSamples (block, 0, 4800, 0, 0);

    const auto& out = provider.getOutputBuffer();
    ASSERT_EQ (out.getNumSamples(), 19200);
    // The new hop fills the last 4800 of 19200 samples, from index 14400 on.
    for (int i = 0; i < 19200; ++i)
        ASSERT_EQ (out.getSample (0, i), i < 14400 ? 0.0f : sig::rampValue (i - 14400, 0)) << i;

    // Preparing again restarts from silence.
    provider.prepare (48000.0, 0, 2);
    provider.addSamples (block, 0, 4800, 0, 0);
    // Without the reset, the first hop would have moved down to indices 9600 to 14399, and its
    // last sample would stand here.
    EXPECT_EQ (provider.getOutputBuffer().getSample (1, 14399), 0.0f);
    EXPECT_EQ (provider.getOutputBuffer().getSample (1, 14400), sig::rampValue (0, 1));
}

TEST (OverlapFrameProvider, ChannelsTheSourceLacksAndSilentSourcesGiveSilence)
{
    auto provider = OverlapFrameProvider::milliseconds (300.0, hop60);
    provider.prepare (48000.0, 0, 2);

    const auto mono = rampBlock (0, 800, 1);
    provider.addSamples (mono, 0, 800, 0, 0);
    EXPECT_EQ (provider.getOutputBuffer().getSample (0, 14399), sig::rampValue (799, 0));
    EXPECT_EQ (provider.getOutputBuffer().getSample (1, 14399), 0.0f);

    juce::AudioBuffer<float> silent (2, 800);
    silent.clear();
    // A silent hop still has to move the history on by 800: sample 799 goes from index 14399 to
    // 13599, and zeros take its place.
    provider.addSamples (silent, 0, 800, 0, 0);
    EXPECT_EQ (provider.getOutputBuffer().getSample (0, 13599), sig::rampValue (799, 0));
    EXPECT_EQ (provider.getOutputBuffer().getSample (0, 14399), 0.0f);
}

TEST (OverlapFrameProvider, OneFramePerHopAlsoWhereTheWindowIsNoWholeNumberOfHops)
{
    // 32 kHz: a 600 ms window of 19200 samples and a hop of 533.
    auto provider = OverlapFrameProvider::milliseconds (600.0, hop60);
    provider.prepare (32000.0, 0, 1);
    ASSERT_EQ (provider.getFrameLength(), 19200);
    ASSERT_EQ (provider.getHopLength(), 533);

    AudioCapture capture;
    capture.prepare (captureSizeFor (1000, 19200), 1);
    std::int64_t pushed = 0;

    for (int k = 1; k <= 60; ++k)
    {
        // Blocks of 97 leave fewer than 97 samples over after each pull, so one pull per pass is
        // enough.
        while (capture.getNumReady() < 533)
        {
            capture.push (rampBlock (pushed, 97, 1));
            pushed += 97;
        }

        ASSERT_TRUE (pullFramesFromCapture (capture, provider));
        const auto& out = provider.getOutputBuffer();
        const auto end = static_cast<std::int64_t> (k) * 533;
        EXPECT_EQ (out.getSample (0, 19199), sig::rampValue (end - 1, 0));
        // The window holds about 36.02 hops. Frame 36 ends at 19188 and still starts with silence;
        // frame 37 ends at 19721 and starts with sample 521.
        EXPECT_EQ (out.getSample (0, 0), end - 19200 < 0 ? 0.0f : sig::rampValue (end - 19200, 0));
    }
}

TEST (OverlapFrameProvider, AtRatesTooLowForWholeSampleHopsTheWindowAndHopHoldOneSampleAtLeast)
{
    // (rate, frame, hop) of the K-meter's framing: 600 ms, 1000/60 ms.
    const std::tuple<double, int, int> cases[] = { { 10.0, 6, 1 }, { 1.0, 1, 1 }, { 0.001, 1, 1 }, { 100.0, 60, 2 } };

    for (const auto& [rate, frame, hop] : cases)
    {
        auto provider = OverlapFrameProvider::milliseconds (600.0, hop60);
        provider.prepare (rate, 0, 1);
        EXPECT_EQ (provider.getFrameLength(), frame) << rate;
        EXPECT_EQ (provider.getHopLength(), hop) << rate;

        // Frames keep coming, one per hop, newest sample last.
        AudioCapture capture;
        capture.prepare (captureSizeFor (1, frame), 1);

        for (std::int64_t n = 0; n < 3 * frame; n += hop)
        {
            capture.push (rampBlock (n, hop, 1));
            ASSERT_TRUE (pullFramesFromCapture (capture, provider));
            EXPECT_EQ (provider.getOutputBuffer().getSample (0, frame - 1), sig::rampValue (n + hop - 1, 0));
        }
    }
}

TEST (OverlapFrameProvider, UnusableSettingsNeverYieldAHop)
{
    auto provider = OverlapFrameProvider::milliseconds (300.0, hop60);

    // At 1.0e12 Hz the window would be 3.0e11 samples, more than an int can hold. One provider is
    // prepared again for each rate, so a rejected rate must leave -1 each time.
    for (const auto rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e12 })
    {
        provider.prepare (rate, 0, 2);
        EXPECT_EQ (provider.getHopLength(), -1) << rate;
    }

    // A hop of zero duration is refused, unlike a positive one shorter than a sample, which
    // becomes one sample.
    auto zeroHop = OverlapFrameProvider::milliseconds (300.0, 0.0);
    zeroHop.prepare (48000.0, 0, 2);
    EXPECT_EQ (zeroHop.getHopLength(), -1);

    auto powerOfTwo = OverlapFrameProvider::powerOfTwo (1);
    // Power-of-two framing takes its length from the second argument, so 0 leaves it without a
    // frame.
    powerOfTwo.prepare (48000.0, 0, 2);
    EXPECT_EQ (powerOfTwo.getHopLength(), -1);
}

} // namespace
