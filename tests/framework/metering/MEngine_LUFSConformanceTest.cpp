#include "tests/framework/metering/LufsTestHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using qs::test::LufsHarness;
using Segments = std::vector<std::pair<double, double>>;

//==================================================================================================
// Integrated loudness and gating: stereo 1 kHz tones (dBFS peak, seconds) that must read -23 LUFS or
// their own level.

struct IntegratedCase
{
    std::string name;
    Segments segments;
    double expectedLufs;
};

class LufsIntegratedConformance : public ::testing::TestWithParam<std::tuple<IntegratedCase, double>>
{
};

TEST_P (LufsIntegratedConformance, ReadsTheExpectedIntegratedLoudness)
{
    const auto& [c, rate] = GetParam();
    LufsHarness h (rate);
    h.tones (c.segments);

    EXPECT_NEAR (h.read().integrated, c.expectedLufs, 0.1) << c.name << " at " << rate;
}

INSTANTIATE_TEST_SUITE_P (
    Tones, LufsIntegratedConformance,
    ::testing::Combine (::testing::Values (IntegratedCase { "steady_m23", { { -23.0, 20.0 } }, -23.0 },
                                           IntegratedCase { "steady_m33", { { -33.0, 20.0 } }, -33.0 },
                                           IntegratedCase { "relative_gate", { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } }, -23.0 },
                                           IntegratedCase { "absolute_gate", { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } }, -23.0 },
                                           IntegratedCase { "level_step", { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } }, -23.0 }),
                        ::testing::Values (44100.0, 48000.0)),
    [] (const auto& info) { return std::get<0> (info.param).name + "_" + std::to_string (static_cast<int> (std::get<1> (info.param))); });

//==================================================================================================
// Loudness range: 20 s tones.

struct RangeCase
{
    std::string name;
    std::vector<double> levels;
    double expectedLu;
};

class LufsRangeConformance : public ::testing::TestWithParam<std::tuple<RangeCase, double>>
{
};

TEST_P (LufsRangeConformance, ReadsTheExpectedLoudnessRange)
{
    const auto& [c, rate] = GetParam();
    Segments segments;

    for (const auto level : c.levels)
        segments.emplace_back (level, 20.0);

    LufsHarness h (rate);
    h.tones (segments);

    EXPECT_NEAR (h.read().loudnessRange, c.expectedLu, 1.0) << c.name << " at " << rate;
}

INSTANTIATE_TEST_SUITE_P (
    Tones, LufsRangeConformance,
    ::testing::Combine (::testing::Values (RangeCase { "m20_m30", { -20.0, -30.0 }, 10.0 },
                                           RangeCase { "m20_m15", { -20.0, -15.0 }, 5.0 },
                                           RangeCase { "m40_m20", { -40.0, -20.0 }, 20.0 },
                                           RangeCase { "m50_m35_m20_m35_m50", { -50.0, -35.0, -20.0, -35.0, -50.0 }, 15.0 }),
                        ::testing::Values (44100.0, 48000.0)),
    [] (const auto& info) { return std::get<0> (info.param).name + "_" + std::to_string (static_cast<int> (std::get<1> (info.param))); });

//==================================================================================================
// True peak: sines whose samples miss the waveform's peak.

struct TruePeakCase
{
    std::string name;
    double cyclesPerSample; // frequency / sample rate
    double phaseDegrees;
    double amplitude;
    double expectedDbtp;
};

class LufsTruePeakConformance : public ::testing::TestWithParam<std::tuple<TruePeakCase, double>>
{
};

TEST_P (LufsTruePeakConformance, ReadsTheTruePeakWithinTolerance)
{
    const auto& [c, rate] = GetParam();
    // A 20 ms fade-in: a sine switched on at a non-zero phase is a step, whose reconstruction
    // really overshoots; the cases are about the steady waveform.
    LufsHarness h (rate);
    h.tones ({ { 20.0 * std::log10 (c.amplitude), 3.0 } }, c.cyclesPerSample * rate, c.phaseDegrees * qs::test::signals::twoPi / 360.0, 0.02);

    const auto r = h.read();
    RecordProperty ("dbtp", std::to_string (r.truePeakMax));
    EXPECT_GE (r.truePeakMax, c.expectedDbtp - 0.4) << c.name << " at " << rate;
    EXPECT_LE (r.truePeakMax, c.expectedDbtp + 0.2) << c.name << " at " << rate;
}

INSTANTIATE_TEST_SUITE_P (
    Sines, LufsTruePeakConformance,
    ::testing::Combine (::testing::Values (TruePeakCase { "quarter_0deg", 0.25, 0.0, 0.5, -6.0 },
                                           TruePeakCase { "quarter_45deg", 0.25, 45.0, 0.5, -6.0 },
                                           TruePeakCase { "sixth_60deg", 1.0 / 6.0, 60.0, 0.5, -6.0 },
                                           TruePeakCase { "eighth_67deg", 0.125, 67.5, 0.5, -6.0 },
                                           TruePeakCase { "quarter_45deg_over", 0.25, 45.0, 1.41, 3.0 },
                                           // 0 dBTP near Nyquist (22.7 kHz at 48 kHz), where an interpolator
                                           // of uneven phase or too little image rejection overshoots.
                                           TruePeakCase { "near_nyquist_0deg", 0.473, 0.0, 1.0, 0.0 },
                                           TruePeakCase { "near_nyquist_45deg", 0.473, 45.0, 1.0, 0.0 },
                                           TruePeakCase { "near_nyquist_60deg", 0.473, 60.0, 1.0, 0.0 },
                                           TruePeakCase { "near_nyquist_67deg", 0.473, 67.5, 1.0, 0.0 }),
                        ::testing::Values (44100.0, 48000.0)),
    [] (const auto& info) { return std::get<0> (info.param).name + "_" + std::to_string (static_cast<int> (std::get<1> (info.param))); });

//==================================================================================================

TEST (LufsConformance, SteadySineReadsItsLevelEverywhereAndNoRange)
{
    // 997 Hz at -20 dBFS on both channels: -23.01 dB RMS per channel, +0.691 dB of weighting, +3.01 dB
    // for two channels, -0.691: -20.0 LUFS.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        LufsHarness h (rate);
        h.tones ({ { -20.0, 10.0 } }, 997.0);

        // The published momentary value falls between frames (display ballistics): take the engine's.
        const auto& current = h.engine().getCurrentRecord();
        EXPECT_NEAR (current.momentary, -20.0, 0.02) << rate;

        // Both windows are divided by their true length in samples (3 s is 132300 samples at 44.1 kHz).
        EXPECT_NEAR (current.shortTerm, current.momentary, 0.003) << rate;

        const auto r = h.read();
        EXPECT_NEAR (r.shortTerm, -20.0, 0.02) << rate;
        EXPECT_NEAR (r.integrated, -20.0, 0.06) << rate;
        EXPECT_NEAR (r.loudnessRange, 0.0, 0.05) << rate;
        EXPECT_NEAR (r.momentaryMax, -20.0, 0.02) << rate;
    }
}

TEST (LufsConformance, WindowsFillInFourAndThirtyHops)
{
    // A tone that starts at once: the momentary value rises for 4 hops, the short-term value for 30,
    // each hop entering as soon as its 100 ms are complete.
    LufsHarness h (48000.0);
    auto& engine = h.engine();
    std::vector<float> momentary, shortTerm;

    h.pipeline.prepare (48000.0, 4800, 2);
    juce::AudioBuffer<float> hop (2, 4800);
    qs::test::ToneSequence tone { 997.0, { { -20.0, 100.0 } } };

    for (int k = 0; k < 40; ++k)
    {
        tone.fill (hop, k * 4800, 48000.0);
        h.pipeline.capture().push (hop);

        // The worker's side by hand, to see the hops of the shown grid.
        auto shown = 0;

        for (juce::qs::dsp_meter::LufsHop r; h.pipeline.capture().pop (r);)
        {
            engine.processHop (r);
            shown += r.kind == juce::qs::dsp_meter::LufsHop::Kind::shown ? 1 : 0;
        }

        ASSERT_EQ (shown, 1) << k;
        momentary.push_back (engine.getCurrentRecord().momentary);
        shortTerm.push_back (engine.getCurrentRecord().shortTerm);
    }

    for (int k = 1; k < 4; ++k)
        EXPECT_GT (momentary[static_cast<size_t> (k)], momentary[static_cast<size_t> (k - 1)]) << k;

    EXPECT_NEAR (momentary[0], -20.0 - 10.0 * std::log10 (4.0), 0.05); // a quarter of the window
    EXPECT_NEAR (momentary[3], -20.0, 0.02);
    EXPECT_NEAR (momentary[39], -20.0, 0.02);
    EXPECT_LT (shortTerm[28], -20.01);
    EXPECT_NEAR (shortTerm[29], -20.0, 0.02);
    EXPECT_NEAR (shortTerm[39], -20.0, 0.02);
}

TEST (LufsConformance, EveryEngineHandlesAOneChannelLayout)
{
    // One channel weighs 1.0: the same sine reads 3.01 LU below the stereo value.
    LufsHarness h (48000.0, 1);
    h.tones ({ { -20.0, 6.0 } }, 997.0);

    EXPECT_NEAR (h.engine().getCurrentRecord().momentary, -23.01, 0.03);

    const auto r = h.read();
    EXPECT_NEAR (r.integrated, -23.01, 0.06);
    EXPECT_NEAR (r.truePeakMax, -20.0, 0.2);
}

TEST (LufsConformance, SilenceStaysAtTheFloorAndGivesNoRange)
{
    LufsHarness h (48000.0);
    h.driver.silence (5.0);

    const auto r = h.read();
    EXPECT_EQ (r.momentary, -120.0f);
    EXPECT_EQ (r.shortTerm, -120.0f);
    EXPECT_EQ (r.integrated, -120.0f);
    EXPECT_EQ (r.loudnessRange, -1.0f);
    EXPECT_EQ (r.truePeak, -120.0);
    EXPECT_EQ (r.truePeakMax, -120.0f);
}

// The NaN sample counts as silence, the infinity as a sample at +120 dBFS, which the measurement holds
// until a reset; after the reset (and the weighting's ring of that sample, over within a second) it
// measures the tone alone.
TEST (LufsConformance, ABlockOfNonFiniteSamplesDoesNotPoisonTheMeasurement)
{
    LufsHarness h (48000.0);
    h.tones ({ { -20.0, 2.0 } }, 997.0);

    juce::AudioBuffer<float> bad (2, 480);
    bad.clear();
    bad.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    bad.setSample (1, 200, std::numeric_limits<float>::infinity());
    h.pipeline.capture().push (bad);

    h.tones ({ { -20.0, 1.0 } }, 997.0);
    EXPECT_NEAR (h.read().truePeakMax, 120.0, 0.01);

    h.engine().resetMeasurement();
    h.tones ({ { -20.0, 8.0 } }, 997.0);

    EXPECT_NEAR (h.engine().getCurrentRecord().momentary, -20.0, 0.05);

    const auto r = h.read();
    EXPECT_NEAR (r.integrated, -20.0, 0.1);
    EXPECT_TRUE (std::isfinite (r.truePeakMax));
}

} // namespace
