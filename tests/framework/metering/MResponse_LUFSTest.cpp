#include "tests/framework/metering/LufsTestHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using juce::qs::dsp_meter::MData_LUFS;
using juce::qs::dsp_meter::MResponse_LUFS;
using qs::test::LufsHarness;

TEST (LufsResponse, ALoudFrameThenSilenceFallsAtTwelveDbPerSecond)
{
    LufsHarness h;

    struct Pass
    {
        double time;
        float published, engine;
    };

    std::vector<Pass> passes;
    const auto start = h.clock.nowSeconds();
    auto& engine = h.engine();

    const auto keepPass = [&] { passes.push_back ({ h.clock.nowSeconds() - start, h.read().momentary, engine.getCurrentRecord().momentary }); };
    h.tones ({ { -10.0, 0.4 } }, 1000.0, 0.0, 0.0, keepPass);
    h.driver.silence (12.0, keepPass);

    // The engine drops as soon as the window has passed the tone ...
    const auto engineSilentAt = std::find_if (passes.begin(), passes.end(), [] (const Pass& p) { return p.engine == -120.0f; });
    ASSERT_NE (engineSilentAt, passes.end());
    EXPECT_LT (engineSilentAt->time, 1.0);

    // ... while the published value, from its highest, falls by 12 dB/s down to -120 and stays there.
    const auto peak = std::max_element (passes.begin(), passes.end(), [] (const Pass& a, const Pass& b) { return a.published < b.published; });
    ASSERT_GT (peak->published, -12.0f);

    // A publish hands out the record and then advances it by that pass's elapsed time, so each
    // published value is the previous one lowered by the previous pass's elapsed time.
    ASSERT_NE (peak, passes.begin());

    for (auto p = std::next (peak); p != passes.end(); ++p)
    {
        const auto previous = std::prev (p);
        const auto previousElapsed = previous->time - std::prev (previous)->time;
        const auto expected = std::max (-120.0, previous->published - 12.0 * previousElapsed);

        if (p->engine < expected)
        {
            EXPECT_NEAR (p->published, expected, 1.0e-3) << "at " << p->time;
        }

        EXPECT_GE (p->published, -120.0f);
    }

    const auto floorReached = std::find_if (peak, passes.end(), [] (const Pass& p) { return p.published == -120.0f; });
    ASSERT_NE (floorReached, passes.end());
    EXPECT_NEAR (floorReached->time - peak->time, (peak->published + 120.0) / 12.0, 0.1);
}

TEST (LufsResponse, MergeKeepsThePeaksAndTakesEverythingElse)
{
    MResponse_LUFS<2> response;
    MData_LUFS acc, fresh;
    acc.truePeak = -3.0;
    acc.momentary = -10.0f;
    acc.integrated = -30.0f;
    fresh.truePeak = -6.0;
    fresh.momentary = -5.0f;
    fresh.shortTerm = -11.0f;
    fresh.integrated = -20.0f;
    fresh.measurementNumber = 7;

    response.merge (fresh, acc);
    EXPECT_EQ (acc.truePeak, -3.0);
    EXPECT_EQ (acc.momentary, -5.0f);
    EXPECT_EQ (acc.shortTerm, -11.0f);
    EXPECT_EQ (acc.integrated, -20.0f);
    EXPECT_EQ (acc.measurementNumber, 7);

    // A late pass lands on the floor, not below it.
    response.advance (acc, 20.0);
    EXPECT_EQ (acc.truePeak, -120.0);
    EXPECT_EQ (acc.momentary, -120.0f);
    EXPECT_EQ (acc.shortTerm, -11.0f);
}

TEST (LufsResponse, ReadersBlendTheLoudnessButNeverLagTheStatistics)
{
    LufsHarness h;
    auto& engine = h.pipeline.engine();
    ASSERT_TRUE (engine.registerReaderThread());

    h.requestPlayState (juce::qs::dsp_meter::lufs::LufsPlayState::PLAYING);
    h.tones ({ { -30.0, 4.0 } });
    engine.setShortTermMax (-28.0);

    // A louder stretch changes the loudness, the maxima, the counts and the measured time; the
    // reader reads after every publish, as a display would.
    int reads = 0, lagging = 0;
    MData_LUFS newest;

    h.tones ({ { -10.0, 2.0 } }, 1000.0, 0.0, 0.0, [&]
    {
        engine.readNewest ([&newest] (const MData_LUFS& r, double) { newest = r; });
        const auto shown = h.read();
        ++reads;

        if (shown.momentary != newest.momentary || shown.shortTerm != newest.shortTerm)
            ++lagging;

        ASSERT_EQ (shown.momentaryMax, newest.momentaryMax);
        ASSERT_EQ (shown.truePeakMax, newest.truePeakMax);
        ASSERT_EQ (shown.shortTermAboveMax, newest.shortTermAboveMax);
        ASSERT_EQ (shown.lastIntegrated, newest.lastIntegrated);
        ASSERT_EQ (shown.measuredTime, newest.measuredTime);
        ASSERT_EQ (shown.measurementNumber, newest.measurementNumber);
    });

    EXPECT_GT (lagging, reads / 4);
    EXPECT_GT (newest.shortTermAboveMax, 0);
    EXPECT_GT (newest.momentaryMax, -11.0f);

    // Once the render time has passed the newest record, the reader shows it.
    h.clock.advance (0.05);
    const auto settled = h.read();
    EXPECT_EQ (settled.momentary, newest.momentary);
    EXPECT_EQ (settled.integrated, newest.integrated);

    engine.unregisterReaderThread();
}

// Halfway between two records a reader blends the loudness of one measurement, but never across a
// reset, and never the integrated loudness or the range between a reading and their rest values:
// those in-between values were never measured (a -12 LUFS measurement reset to -120 would read
// -66 LUFS for a frame).
TEST (LufsResponse, NoBlendCrossesAResetOrARestValue)
{
    struct Case
    {
        const char* name;
        MData_LUFS next;
        bool blendsLoudness; // momentary, short-term
        bool blendsIntegrated;
        bool blendsRange;
    };

    MData_LUFS prev;
    prev.momentary = prev.shortTerm = prev.integrated = -12.0f;
    prev.loudnessRange = 2.0f;
    prev.measuredTime = 10900.0;
    prev.measurementNumber = 3;

    const auto after = [&prev] (auto change)
    {
        auto r = prev;
        r.momentary = r.shortTerm = -20.0f;
        r.integrated = -14.0f;
        r.loudnessRange = 4.0f;
        r.measuredTime += 100.0;
        change (r);
        return r;
    };

    const Case cases[] {
        { "the same measurement", after ([] (MData_LUFS&) {}), true, true, true },
        { "a new number", after ([] (MData_LUFS& r) { ++r.measurementNumber; }), false, false, false },
        { "a time that went back", after ([] (MData_LUFS& r) { r.measuredTime = 33.0; }), false, false, false },
        { "no gated block", after ([] (MData_LUFS& r) { r.integrated = -120.0f; }), true, false, true },
        { "too little material for a range", after ([] (MData_LUFS& r) { r.loudnessRange = -1.0f; }), true, true, false },
    };

    const MResponse_LUFS<2> response;

    for (const auto& c : cases)
    {
        auto shown = prev;
        auto tPrev = 1.0;
        MData_LUFS out;
        response.interpolate (shown, tPrev, c.next, 1.1, out, 1.05 + MResponse_LUFS<2>::renderDelaySeconds);

        const auto expect = [&c] (float value, float from, float to, bool blends, const char* what)
        {
            EXPECT_FLOAT_EQ (value, blends ? 0.5f * (from + to) : to) << c.name << ": " << what;
        };

        expect (out.momentary, prev.momentary, c.next.momentary, c.blendsLoudness, "momentary");
        expect (out.shortTerm, prev.shortTerm, c.next.shortTerm, c.blendsLoudness, "short-term");
        expect (out.integrated, prev.integrated, c.next.integrated, c.blendsIntegrated, "integrated");
        expect (out.loudnessRange, prev.loudnessRange, c.next.loudnessRange, c.blendsRange, "range");
        EXPECT_EQ (out.measuredTime, c.next.measuredTime) << c.name;
        EXPECT_EQ (shown, out) << c.name;
    }
}

} // namespace
