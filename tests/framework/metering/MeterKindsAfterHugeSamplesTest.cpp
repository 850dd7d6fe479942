// A sample near the float maximum, or a run of such samples, in one channel or both, amid a steady
// tone, through every meter kind's real pipeline (an upstream plug-in that blows up passes such values
// on its way to infinity). Every record stays finite; the huge input counts as what it is (peaks,
// clips and overs above full scale); once the kind's window has passed it, the engine reads the tone
// as a run without it does, and once the ballistics have come down from the ceiling so does what it
// publishes. A reset of the loudness measurement measures the tone alone again.
//
// Infinities and NaN go the same way, and every kind reads them alike: an infinity as the float
// maximum of its sign (a huge sample like the others), a NaN as silence, at every publish.

#include "framework/metering/FrameMeasures.h"
#include "framework/metering/MPipeline_Correl_WMB.h"
#include "framework/metering/MPipeline_Dorr.h"
#include "framework/metering/MPipeline_FFT.h"
#include "framework/metering/MPipeline_KMTR.h"
#include "framework/metering/MPipeline_LEVEL.h"
#include "framework/metering/MPipeline_LUFS.h"
#include "framework/metering/MPipeline_VU_dbfs.h"
#include "tests/framework/metering/MeterPipelineDriver.h"
#include "tests/framework/metering/MeterRecordValues.h"
#include "tests/framework/metering/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

using namespace juce::qs::dsp_meter;
namespace sig = qs::test::signals;
using qs::test::channelValueName;
using qs::test::isMeterValueOf;
using qs::test::MeterValues;
using qs::test::meterValue;
using qs::test::meterValuesOf;

/** The tone: 1 kHz at -20 dBFS on both channels. */
constexpr double hugeToneHz = 1000.0;
constexpr double hugeToneAmplitude = 0.1;

/** The tone before the huge input (every window full, the short-term's too), after it (every ballistic
    back from its ceiling: the loudness true peak falls from about +120 dBTP at 12 dB/s), and after the
    loudness measurement's reset that follows. The huge input starts off any hop's grid. */
constexpr double hugeLeadSeconds = 4.0;
constexpr double hugeSettleSeconds = 13.0;
constexpr double hugeAfterResetSeconds = 1.5;
constexpr std::int64_t hugeStartOffset = 1234;

/** How long after its window the engine may take to read the tone again: a whole hop more (the hop
    with the huge input leaves the window whole), the host block in which the window ends, and the
    ring-down of the K-weighting after an impulse at the ceiling. */
constexpr double hugeWindowMargin = 0.25;

/** Readings of a run and of a run without the huge input agree this closely (dB, or a correlation). */
constexpr double hugeTolerance = 0.02;

/** Readings of a run and of a run of what its input reads as agree this closely: only the rounding of
    the sums differs. */
constexpr double readsAsTolerance = 1.0e-3;

constexpr float hugeFloatMax = std::numeric_limits<float>::max();
constexpr float hugeInfinity = std::numeric_limits<float>::infinity();

struct HugeInput
{
    std::string name;
    std::vector<float> samples; // in place of the tone from the huge input's start on
    std::vector<float> readsAs; // what every kind reads in place of `samples` (empty: the samples themselves)

    /** Whether the input counts as huge: a sample beyond +120 dBFS among what it reads as. */
    bool isHuge() const
    {
        const auto& read = readsAs.empty() ? samples : readsAs;
        return std::any_of (read.begin(), read.end(), [] (float x) { return std::abs (x) > FrameMeasures::sampleLimit; });
    }
};

/** A run of `length` samples cycling through `values`. */
std::vector<float> hugeRun (const std::vector<float>& values, int length)
{
    std::vector<float> run (static_cast<size_t> (length));

    for (size_t i = 0; i < run.size(); ++i)
        run[i] = values[i % values.size()];

    return run;
}

const std::vector<float> hugeValues { hugeFloatMax, -hugeFloatMax, 3.0e38f, -3.0e38f, -2.5e38f, 1.0e38f, -1.0e38f };

const std::vector<HugeInput> hugeInputsAt48k {
    { "PlusFloatMax", { hugeFloatMax }, {} },
    { "MinusFloatMax", { -hugeFloatMax }, {} },
    { "Plus3e38", { 3.0e38f }, {} },
    { "Minus3e38", { -3.0e38f }, {} },
    { "Minus2_5e38", { -2.5e38f }, {} },
    { "Plus1e38", { 1.0e38f }, {} },
    { "Minus1e38", { -1.0e38f }, {} },
    { "RunOfAll", hugeRun (hugeValues, 480), {} },           // 10 ms, every value in turn
    { "RunOfFloatMax", hugeRun ({ hugeFloatMax }, 4800), {} }, // 100 ms at the float maximum
    { "PlusInfinity", { hugeInfinity }, { hugeFloatMax } },
    { "MinusInfinity", { -hugeInfinity }, { -hugeFloatMax } },
    { "NaN", { std::numeric_limits<float>::quiet_NaN() }, { 0.0f } },
};

//==================================================================================================
// The programme and one run of it through a pipeline.

/** The tone at `rate` for a whole programme, made once per rate. */
const std::vector<float>& hugeTone (double rate, std::int64_t length)
{
    static std::map<double, std::vector<float>> tones;
    auto& tone = tones[rate];

    if (static_cast<std::int64_t> (tone.size()) < length)
        tone = sig::sine (hugeToneHz, rate, static_cast<int> (length), hugeToneAmplitude);

    return tone;
}

/** The tone on both channels for the whole programme, with the huge input (if any) in place of it on
    the left channel or on both. A programme without it has the positions of one with `hugeLength`
    samples, so that the two compare at the same samples. */
struct HugeProgramme
{
    HugeProgramme (double sampleRate, const HugeInput* hugeInput, bool inBothChannels, std::int64_t hugeLength)
        : rate (sampleRate), input (hugeInput), both (inBothChannels),
          hugeStart (std::llround (hugeLeadSeconds * sampleRate) + hugeStartOffset), hugeEnd (hugeStart + hugeLength),
          settled (hugeEnd + std::llround (hugeSettleSeconds * sampleRate)),
          total (settled + std::llround (hugeAfterResetSeconds * sampleRate)), tone (hugeTone (sampleRate, total))
    {
    }

    void fill (juce::AudioBuffer<float>& block, std::int64_t first) const
    {
        const auto n = block.getNumSamples();

        for (int c = 0; c < block.getNumChannels(); ++c)
        {
            auto* dest = block.getWritePointer (c);
            std::copy_n (tone.begin() + first, n, dest);

            if (input == nullptr || (c > 0 && ! both))
                continue;

            for (auto i = std::max (first, hugeStart); i < std::min (first + n, hugeEnd); ++i)
                dest[i - first] = input->samples[static_cast<size_t> (i - hugeStart)];
        }
    }

    const double rate;
    const HugeInput* const input;
    const bool both;
    const std::int64_t hugeStart, hugeEnd, settled, total;
    const std::vector<float>& tone;
};

struct HugeRun
{
    std::vector<MeterValues> checkpoints; // the engine's own values at each checkpoint after the huge input
    MeterValues settled;                  // published once every ballistic has come down
    MeterValues highest;                  // the highest published value of each field up to then
    MeterValues lowest;                   // the lowest published value of each field from the huge input on
    MeterValues afterReset;               // published after the reset and the tone alone
    std::string nonFinite;                // the first record with a value that is not finite ("" for none)
};

/** Runs the programme through a fresh `Pipeline` (prepared for the driver's blocks of odd sizes, then
    `setUp`), taking the engine's own record at each of `checkpoints` (seconds after the huge input)
    and the published record after the settle; then `reset`, and the tone alone. */
template <typename Pipeline>
HugeRun runHuge (const HugeProgramme& programme, const std::vector<double>& checkpoints,
                 const std::function<void (Pipeline&, qs::test::MeterPipelineDriver<Pipeline>&)>& setUp,
                 const std::function<void (Pipeline&)>& reset = {})
{
    qs::platform::ManualEngineClock clock { 1000.0 };
    Pipeline pipeline { clock };
    qs::test::MeterPipelineDriver<Pipeline> driver (pipeline, clock, programme.rate, 2);

    if (setUp)
        setUp (pipeline, driver);

    HugeRun run;
    const auto noteNonFinite = [&run, &driver] (const MeterValues& values, const char* what)
    {
        if (const auto name = qs::test::firstNonFiniteValue (values); run.nonFinite.empty() && ! name.empty())
            run.nonFinite = std::string (what) + " " + name + " after " + std::to_string (driver.position) + " samples";
    };

    size_t next = 0;
    const auto afterPublish = [&]
    {
        const auto current = meterValuesOf (pipeline.engine().getCurrentRecord());
        const auto published = meterValuesOf (driver.read());
        noteNonFinite (current, "engine's");
        noteNonFinite (published, "published");

        if (run.highest.empty())
            run.highest = published;

        for (size_t i = 0; i < published.size(); ++i)
            run.highest[i].second = std::max (run.highest[i].second, published[i].second);

        if (driver.position >= programme.hugeStart)
        {
            if (run.lowest.empty())
                run.lowest = published;

            for (size_t i = 0; i < published.size(); ++i)
                run.lowest[i].second = std::min (run.lowest[i].second, published[i].second);
        }

        if (next < checkpoints.size()
            && driver.position >= programme.hugeEnd + std::llround (checkpoints[next] * programme.rate))
        {
            run.checkpoints.push_back (current);
            ++next;
        }
    };

    const auto fill = [&programme] (juce::AudioBuffer<float>& b, std::int64_t first) { programme.fill (b, first); };
    driver.run (programme.settled, fill, afterPublish);
    run.settled = meterValuesOf (driver.read());

    if (reset)
    {
        reset (pipeline);
        driver.run (programme.total - programme.settled, fill);
        run.afterReset = meterValuesOf (driver.read());
    }

    return run;
}

//==================================================================================================
// The kinds.

/** What a kind is checked for, beyond a finite record: at each checkpoint the engine's values named
    by `comparedAt` agree with the run without the huge input, and so, after the settle, do the
    published values but those that `keeps` (maxima, clips, counts and the measurement: they keep
    the huge input, as they should); `countsIt` checks that the huge input counted as what it is. */
struct HugeKind
{
    std::string name;
    std::vector<double> checkpoints;
    std::function<HugeRun (const HugeProgramme&)> run;
    std::function<bool (size_t checkpoint, const std::string& value)> comparedAt = [] (size_t, const std::string&) { return true; };
    std::set<std::string> keeps;
    std::function<void (const HugeRun& run, const HugeRun& reference, const std::vector<int>& hitChannels)> countsIt;
};

/** The level-like kinds read at least `floorDb` in `value` for each channel hit. */
auto hugeReadsAtLeast (std::string value, double floorDb)
{
    return [value, floorDb] (const HugeRun& run, const HugeRun&, const std::vector<int>& hit)
    {
        for (const auto c : hit)
            EXPECT_GE (meterValue (run.highest, channelValueName (value, c)), floorDb) << value << " of channel " << c;
    };
}

std::vector<HugeKind> hugeKinds (double rate)
{
    std::vector<HugeKind> kinds;
    const auto after = [] (double windowSeconds) { return windowSeconds + hugeWindowMargin; };
    const auto spectrumWindow = 4096.0 / rate;

    for (const auto mode : { MEngine_LEVEL<2>::peakMode, MEngine_LEVEL<2>::rmsMode })
    {
        using Pipeline = MPipeline_LEVEL<2>;
        HugeKind k;
        k.name = mode == MEngine_LEVEL<2>::peakMode ? "levels (peak)" : "levels (RMS)";
        k.checkpoints = { after (1.0 / 60.0) };
        k.run = [mode, c = k.checkpoints] (const HugeProgramme& p)
        { return runHuge<Pipeline> (p, c, [mode] (Pipeline& pipeline, auto&) { pipeline.engine().setMode (mode); }); };
        k.keeps = { "max", "clip" };
        k.countsIt = [] (const HugeRun& run, const HugeRun& reference, const std::vector<int>& hit)
        {
            for (int c = 0; c < 2; ++c)
            {
                const auto isHit = std::find (hit.begin(), hit.end(), c) != hit.end();
                EXPECT_EQ (meterValue (run.settled, channelValueName ("clip", c)), isHit ? 1.0 : 0.0) << "channel " << c;

                if (isHit)
                    EXPECT_GE (meterValue (run.settled, channelValueName ("max", c)), 119.0) << "channel " << c; // the ceiling
                else
                    EXPECT_NEAR (meterValue (run.settled, channelValueName ("max", c)), meterValue (reference.settled, channelValueName ("max", c)), hugeTolerance);
            }
        };
        kinds.push_back (k);
    }

    {
        using Pipeline = MPipeline_VU_dbfs<2, 2>;
        HugeKind k;
        k.name = "VU";
        k.checkpoints = { after (0.3) };
        k.run = [c = k.checkpoints] (const HugeProgramme& p) { return runHuge<Pipeline> (p, c, {}); };
        k.countsIt = hugeReadsAtLeast ("peakNeedle", 100.0);
        kinds.push_back (k);
    }

    {
        using Pipeline = MPipeline_Dorr<2, 2>;
        HugeKind k;
        k.name = "Dorrough";
        k.checkpoints = { after (0.3) };
        k.run = [c = k.checkpoints] (const HugeProgramme& p) { return runHuge<Pipeline> (p, c, {}); };
        k.countsIt = hugeReadsAtLeast ("peak", 100.0);
        kinds.push_back (k);
    }

    for (const auto weighted : { true, false })
    {
        using Pipeline = MPipeline_KMTR<2, 2>;
        HugeKind k;
        k.name = weighted ? "K-meter (K-weighted)" : "K-meter (plain)";
        k.checkpoints = { after (0.6) };
        k.run = [weighted, c = k.checkpoints] (const HugeProgramme& p)
        {
            return runHuge<Pipeline> (p, c,
                                      [weighted] (Pipeline& pipeline, auto& driver)
                                      {
                                          pipeline.engine().setRequestedWeighting (weighted);
                                          driver.idlePublish (0.01);
                                      });
        };
        // The engine's maxima and counts run from the prepare on.
        k.comparedAt = [] (size_t, const std::string& v) { return ! isMeterValueOf (v, { "peakMax", "rmsMax", "overCount" }); };
        k.keeps = { "overCount" };
        k.countsIt = [weighted] (const HugeRun& run, const HugeRun& reference, const std::vector<int>& hit)
        {
            // The tone's RMS on K-12: -23.01 dBFS, +0.69 dB of weighting at 1 kHz, +12.
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR (meterValue (reference.checkpoints.back(), channelValueName ("rms", c)), weighted ? -10.32 : -11.01, 0.03);

            for (int c = 0; c < 2; ++c)
            {
                const auto name = channelValueName ("overCount", c);

                if (std::find (hit.begin(), hit.end(), c) != hit.end())
                {
                    EXPECT_GT (meterValue (run.settled, name), meterValue (reference.settled, name)) << "channel " << c;
                    EXPECT_GE (meterValue (run.highest, channelValueName ("peakMax", c)), 36.9) << "channel " << c; // the ceiling, +25 dBFS
                }
                else
                {
                    EXPECT_EQ (meterValue (run.settled, name), meterValue (reference.settled, name)) << "channel " << c;
                }
            }
        };
        kinds.push_back (k);
    }

    {
        using Pipeline = MPipeline_LUFS<2>;
        HugeKind k;
        k.name = "loudness";
        k.checkpoints = { after (0.4), after (3.0) };
        k.run = [c = k.checkpoints] (const HugeProgramme& p)
        {
            return runHuge<Pipeline> (
                p, c,
                [] (Pipeline& pipeline, auto& driver)
                {
                    pipeline.engine().setRequestedPlayState (lufs::LufsPlayState::PLAYING);
                    driver.idlePublish (0.01);
                },
                [] (Pipeline& pipeline) { pipeline.engine().resetMeasurement(); });
        };
        k.comparedAt = [] (size_t checkpoint, const std::string& v)
        { return v == "truePeak" || v == "momentary" || (checkpoint == 1 && v == "shortTerm"); };
        k.keeps = { "integrated", "loudnessRange", "shortTermBelowMin", "shortTermAboveMax", "truePeakMax", "momentaryMax",
                    "lastIntegrated", "integratedMin", "integratedMax", "warning", "warningHeld" };
        k.countsIt = [] (const HugeRun& run, const HugeRun& reference, const std::vector<int>&)
        {
            for (const auto* name : { "momentary", "shortTerm" })
                EXPECT_NEAR (meterValue (reference.checkpoints.back(), name), -20.0, 0.05) << name;

            EXPECT_NEAR (meterValue (reference.settled, "integrated"), -20.0, 0.05);

            // The measurement holds the huge hops (far above the tone) until it is reset; then it
            // measures the tone alone.
            EXPECT_GE (meterValue (run.settled, "truePeakMax"), 100.0);
            EXPECT_GT (meterValue (run.settled, "integrated"), 0.0);

            for (const auto* name : { "momentary", "integrated", "momentaryMax", "truePeakMax", "measuredTime" })
                EXPECT_NEAR (meterValue (run.afterReset, name), meterValue (reference.afterReset, name), hugeTolerance) << name << " after a reset";

            EXPECT_NEAR (meterValue (run.afterReset, "integrated"), -20.0, 0.05);
        };
        kinds.push_back (k);
    }

    {
        using Pipeline = MPipeline_FFT<2>;
        HugeKind k;
        k.name = "spectrum";
        k.checkpoints = { after (spectrumWindow) };
        k.run = [c = k.checkpoints] (const HugeProgramme& p) { return runHuge<Pipeline> (p, c, {}); };
        k.countsIt = [] (const HugeRun& run, const HugeRun&, const std::vector<int>&)
        {
            auto highest = -180.0;

            for (const auto& [name, v] : run.highest)
                highest = std::max (highest, v);

            EXPECT_GE (highest, 0.0); // full scale or above
        };
        kinds.push_back (k);
    }

    {
        using Pipeline = MPipeline_Correl_WMB;
        HugeKind k;
        k.name = "correlation";
        // The products are smoothed exponentially (100 ms): a sample at the limit, 140 dB above the
        // tone, leaves the bands where the tone is weakest after about 40 time constants.
        k.checkpoints = { 5.0 };
        k.run = [c = k.checkpoints] (const HugeProgramme& p)
        {
            return runHuge<Pipeline> (p, c,
                                      [] (Pipeline& pipeline, auto& driver)
                                      {
                                          // As the processors set their 30-band meter.
                                          pipeline.setTimeConstant (100.0f);
                                          pipeline.setBandCount (30); // prepares again
                                          driver.idlePublish (0.01);
                                      });
        };
        kinds.push_back (k);
    }

    return kinds;
}

//==================================================================================================

struct HugeCase
{
    double rate;
    HugeInput input;
    bool inBothChannels;
};

std::vector<HugeCase> hugeCases()
{
    std::vector<HugeCase> cases;

    for (const auto& input : hugeInputsAt48k)
        for (const auto both : { false, true })
            cases.push_back ({ 48000.0, input, both });

    // The designed weighting of 44.1 kHz overflowed from about 2.2e38 on too.
    for (const auto both : { false, true })
        cases.push_back ({ 44100.0, { "Plus3_0e38", { 3.0e38f }, {} }, both });

    return cases;
}

void PrintTo (const HugeCase& c, std::ostream* os)
{
    *os << c.input.name << (c.inBothChannels ? " in both channels" : " in the left channel") << " at " << c.rate << " Hz";
}

class MeterKindsAfterHugeSamples : public ::testing::TestWithParam<HugeCase>
{
protected:
    /** The runs without the huge input, one per kind and rate, shared by the cases. */
    static const HugeRun& reference (const HugeKind& kind, double rate, std::int64_t hugeLength)
    {
        static std::map<std::tuple<std::string, double, std::int64_t>, HugeRun> runs;
        const auto key = std::make_tuple (kind.name, rate, hugeLength);

        if (const auto found = runs.find (key); found != runs.end())
            return found->second;

        return runs[key] = kind.run (HugeProgramme (rate, nullptr, false, hugeLength));
    }
};

/** Expects every value of two runs' records to agree. */
void expectRunsAlike (const HugeRun& run, const HugeRun& like, double tolerance, const std::string& what)
{
    const auto all = [] (const std::string&) { return true; };
    ASSERT_EQ (run.checkpoints.size(), like.checkpoints.size());

    for (size_t k = 0; k < run.checkpoints.size(); ++k)
        qs::test::expectMeterValuesNear (run.checkpoints[k], like.checkpoints[k], tolerance, all, what + ", the engine's at checkpoint " + std::to_string (k));

    qs::test::expectMeterValuesNear (run.settled, like.settled, tolerance, all, what + ", published after the settle");
    qs::test::expectMeterValuesNear (run.highest, like.highest, tolerance, all, what + ", highest published");
    qs::test::expectMeterValuesNear (run.lowest, like.lowest, tolerance, all, what + ", lowest published");
    qs::test::expectMeterValuesNear (run.afterReset, like.afterReset, tolerance, all, what + ", published after the reset");
}

TEST_P (MeterKindsAfterHugeSamples, EveryKindCountsItAndReadsTheToneAgainAfterItsWindow)
{
    const auto& c = GetParam();
    const auto length = static_cast<std::int64_t> (c.input.samples.size());
    const HugeProgramme programme (c.rate, &c.input, c.inBothChannels, length);
    const auto hit = c.inBothChannels ? std::vector<int> { 0, 1 } : std::vector<int> { 0 };

    // What the input reads as, in its place (if it is not read as itself).
    ASSERT_TRUE (c.input.readsAs.empty() || c.input.readsAs.size() == c.input.samples.size());
    const HugeInput readsAs { c.input.name + " read as", c.input.readsAs, {} };
    const HugeProgramme likeProgramme (c.rate, &readsAs, c.inBothChannels, length);

    for (const auto& kind : hugeKinds (c.rate))
    {
        SCOPED_TRACE (kind.name);
        const auto& ref = reference (kind, c.rate, length);
        const auto run = kind.run (programme);

        ASSERT_TRUE (ref.nonFinite.empty()) << ref.nonFinite;
        EXPECT_TRUE (run.nonFinite.empty()) << run.nonFinite;
        ASSERT_EQ (run.checkpoints.size(), kind.checkpoints.size());
        ASSERT_EQ (ref.checkpoints.size(), kind.checkpoints.size());

        for (size_t k = 0; k < kind.checkpoints.size(); ++k)
            qs::test::expectMeterValuesNear (run.checkpoints[k], ref.checkpoints[k], hugeTolerance,
                                             [&] (const std::string& name) { return kind.comparedAt (k, name); },
                                             "the engine's, " + std::to_string (kind.checkpoints[k]) + " s after the huge input");

        qs::test::expectMeterValuesNear (run.settled, ref.settled, hugeTolerance,
                                         [&] (const std::string& name) { return ! isMeterValueOf (name, kind.keeps); },
                                         "published, " + std::to_string (hugeSettleSeconds) + " s after the huge input");

        if (kind.countsIt && c.input.isHuge())
            kind.countsIt (run, ref, hit);

        if (! c.input.readsAs.empty())
            expectRunsAlike (run, kind.run (likeProgramme), readsAsTolerance, "read as what it stands for");
    }
}

INSTANTIATE_TEST_SUITE_P (ValuesAndChannels, MeterKindsAfterHugeSamples, ::testing::ValuesIn (hugeCases()),
                          [] (const auto& info)
                          {
                              return info.param.input.name + (info.param.inBothChannels ? "_Both" : "_Left") + "_"
                                   + std::to_string (static_cast<int> (info.param.rate)) + "Hz";
                          });

} // namespace
