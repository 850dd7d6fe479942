// The own input's loudness measurement of each side: its auto play decided on its control word at the
// block, whatever the screens show and whenever the message thread runs, and each side's measurement
// its own.

#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/framework/metering/TestSignals.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

namespace
{

using Kinds = juce::qs::dsp_meter::MeterKindBits;
using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;
using LufsPipeline = Dwis_PluginInstance::LufsPipeline;
using qs::test::getNa;
using qs::test::setNa;

constexpr double ownRate = 48000.0;
constexpr int ownHostBlock = 240; // 5 ms
constexpr int ownBlocksPerSecond = 200;

constexpr int ownLufsPlayLeft = 369, ownLufsAutoPlayLeft = 370, ownLufsPlayRight = 376, ownLufsAutoPlayRight = 377;
constexpr int ownIntegrationTimeLeft = 383, ownIntegrationTimeRight = 385;
constexpr int ownLufsEntryALeft = 416, ownLufsEntryARight = 418;
constexpr int ownResetLeft = 446;
constexpr int ownLoudnessScreenType = 5, ownKMeterScreenType = 3;

constexpr int ownPlaying = static_cast<int> (PlayState::PLAYING);
constexpr int ownPaused = static_cast<int> (PlayState::PAUSED);
constexpr int ownStopped = static_cast<int> (PlayState::STOPPED);

/** One worker pass over a pipeline, as the worker would run it after each block. */
void ownRunPass (juce::qs::dsp_meter::MWorkerPipeline<2>& pipeline, double elapsed)
{
    for (auto hops = pipeline.hopsWaiting(); hops > 0 && pipeline.frameReady(); --hops)
        pipeline.processFrame();

    pipeline.publish (elapsed);
}

juce::qs::dsp_meter::MData_LUFS ownNewestOf (LufsPipeline& pipeline)
{
    juce::qs::dsp_meter::MData_LUFS r;
    pipeline.readForCallingThread (r);
    return r;
}

/** A prepared main processor under a host with a transport, fed a 997 Hz tone block by block. The
    worker is held still; each block is followed by a pass over every registered own loudness pipeline
    (the worker keeping up). The message thread's take-over of the play states runs only when the test
    says, at the latest phase it may have: after every `takeOverEveryBlocks` blocks, or never (0). A
    reference pipeline takes the same blocks, with its play state requested exactly at the blocks
    where the host starts and stops. */
class OwnLoudnessHost
{
public:
    explicit OwnLoudnessHost (bool offline, int takeOverEveryBlocks = 0) : takeOverEvery (takeOverEveryBlocks)
    {
        processor.setPlayHead (&playHead);
        processor.setNonRealtime (offline);
        processor.prepareToPlay (ownRate, ownHostBlock);
        processor.getMeterWorker().setEnabled (false);
        reference.prepare (ownRate, ownHostBlock, 2);
    }

    ~OwnLoudnessHost()
    {
        processor.releaseResources();
        processor.setPlayHead (nullptr);
        qs::test::pumpPendingMessages();
    }

    /** `seconds` of the tone at `amplitude` while the host plays or not; `between` runs after each block. */
    void host (double seconds, bool isPlaying, float amplitude, const std::function<void()>& between = {})
    {
        playHead.isPlaying = isPlaying;
        reference.control().requestPlayState (isPlaying ? PlayState::PLAYING : PlayState::PAUSED);
        juce::MidiBuffer midi;

        for (auto blocks = static_cast<int> (std::llround (seconds * ownBlocksPerSecond)); blocks > 0; --blocks)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < ownHostBlock; ++i)
                    buffer.setSample (c, i, amplitude * tone[static_cast<size_t> (i)]);

            processor.processBlock (buffer, midi);
            reference.capture().push (buffer);
            ownRunPass (reference, ownHostBlock / ownRate);

            for (int side = 0; side < 2; ++side)
                if (auto& pipeline = processor.getLufsPipeline (side); processor.getMeterWorker().hasPipeline (&pipeline))
                    ownRunPass (pipeline, ownHostBlock / ownRate);

            if (takeOverEvery > 0 && ++blocksSinceTakeOver == takeOverEvery)
            {
                blocksSinceTakeOver = 0;
                processor.takeOverPlayStates();
            }

            if (between)
                between();
        }
    }

    juce::qs::dsp_meter::MData_LUFS own (int side) { return ownNewestOf (processor.getLufsPipeline (side)); }

    qs::test::QuietProcessor processor;
    qs::test::FakePlayHead playHead;
    LufsPipeline reference;

private:
    const int takeOverEvery;
    int blocksSinceTakeOver = 0;
    const std::vector<float> tone = qs::test::signals::sine (997.0, ownRate, ownHostBlock, 1.0);
    juce::AudioBuffer<float> buffer { 2, ownHostBlock };
};

struct ownRenderCase
{
    const char* what;
    bool offline;
    int takeOverEveryBlocks;
};

std::ostream& operator<< (std::ostream& os, const ownRenderCase& c) { return os << c.what; }

class OwnLoudnessUnderAutoPlay : public ::testing::TestWithParam<ownRenderCase>
{
};

} // namespace

// Under auto play the own measurement starts with the first block the host plays and stops with the
// first it does not, whatever the speed of the render and however late the message thread takes the
// state over: 10 s played measure 10.0 s, and the integrated value is that of exactly the blocks
// played (the tone is far louder while the host stands, so one block too many or too few shows).
TEST_P (OwnLoudnessUnderAutoPlay, MeasuresExactlyTheBlocksTheHostPlayed)
{
    const auto& c = GetParam();
    OwnLoudnessHost rig (c.offline, c.takeOverEveryBlocks);
    ASSERT_TRUE (rig.processor.isAutoPlayOn (0));
    ASSERT_TRUE (rig.processor.isAutoPlayOn (1));

    rig.host (0.5, false, 1.0f);
    rig.host (10.0, true, 0.05f);
    rig.host (1.0, false, 1.0f);

    const auto expected = ownNewestOf (rig.reference);
    ASSERT_EQ (expected.measuredTime, 10000.0);

    for (int side = 0; side < 2; ++side)
    {
        const auto r = rig.own (side);
        EXPECT_EQ (r.measuredTime, 10000.0) << "side " << side;
        EXPECT_NEAR (r.integrated, expected.integrated, 1.0e-4f) << "side " << side;
        EXPECT_EQ (rig.processor.getLufsPlayState (side), ownPaused) << "side " << side;
    }

    // The message thread follows the control word, and the host's stop leaves auto play on.
    rig.processor.takeOverPlayStates();
    EXPECT_EQ (static_cast<int> (getNa (rig.processor, ownLufsPlayLeft)), ownPaused);
    EXPECT_EQ (static_cast<int> (getNa (rig.processor, ownLufsPlayRight)), ownPaused);
    EXPECT_TRUE (static_cast<bool> (getNa (rig.processor, ownLufsAutoPlayLeft)));
    EXPECT_TRUE (rig.processor.isAutoPlayOn (0));
}

INSTANTIATE_TEST_SUITE_P (Renders, OwnLoudnessUnderAutoPlay,
    ::testing::Values (ownRenderCase { "real time, take-over every 20 ms", false, 4 },
                       ownRenderCase { "offline at 50x real time, take-over every 20 ms of the clock", true, 200 },
                       ownRenderCase { "offline, no take-over during the render", true, 0 }));

//==============================================================================
namespace
{

struct ownRoutingCase
{
    const char* what;
    std::function<void (Dwis_PluginInstance&)> routeAway;
};

std::ostream& operator<< (std::ostream& os, const ownRoutingCase& c) { return os << c.what; }

void ownShowOwnLoudness (Dwis_PluginInstance& processor, int side)
{
    qs::test::showScreenType (processor, side, ownLoudnessScreenType);
    setNa (processor, side == 0 ? ownLufsEntryALeft : ownLufsEntryARight, qs::test::ownEntry (processor));
    processor.setScreenMeterSource (Kinds::loudness, side, 0, false);
}

class OwnAutoPlayWhateverTheScreenShows : public ::testing::TestWithParam<ownRoutingCase>
{
};

} // namespace

// The own input's auto play follows its host whatever its screen shows, and the measurement that runs
// takes every block meanwhile: routed away while measuring, the host stops for 3 s and plays again:
// only the played blocks count.
TEST_P (OwnAutoPlayWhateverTheScreenShows, TheTimeCountsOnlyThePlayedBlocks)
{
    OwnLoudnessHost rig (false, 4);
    ownShowOwnLoudness (rig.processor, 0);

    rig.host (0.5, false, 1.0f);
    rig.host (2.0, true, 0.05f);
    GetParam().routeAway (rig.processor);
    rig.host (3.0, false, 1.0f);
    rig.host (1.5, true, 0.05f);

    const auto r = rig.own (0);
    EXPECT_EQ (r.measuredTime, 3500.0);
    EXPECT_NEAR (r.integrated, ownNewestOf (rig.reference).integrated, 1.0e-4f);
    EXPECT_EQ (rig.processor.getLufsPlayState (0), ownPlaying);
}

// And a host that starts while the screen shows something else starts the own measurement at that block.
TEST_P (OwnAutoPlayWhateverTheScreenShows, TheHostsStartMeasuresFromThatBlock)
{
    OwnLoudnessHost rig (false, 4);
    ownShowOwnLoudness (rig.processor, 0);
    GetParam().routeAway (rig.processor);

    rig.host (1.0, false, 1.0f);
    rig.host (2.5, true, 0.05f);

    const auto r = rig.own (0);
    EXPECT_EQ (r.measuredTime, 2500.0);
    EXPECT_NEAR (r.integrated, ownNewestOf (rig.reference).integrated, 1.0e-4f);
    EXPECT_EQ (static_cast<int> (getNa (rig.processor, ownLufsPlayLeft)), ownPlaying);
}

INSTANTIATE_TEST_SUITE_P (Routings, OwnAutoPlayWhateverTheScreenShows,
    ::testing::Values (ownRoutingCase { "a node", [] (Dwis_PluginInstance& p)
                                     {
                                         setNa (p, ownLufsEntryALeft, qs::test::foreignEntry (p));
                                         p.setScreenMeterSource (Kinds::loudness, 0, -1, false);
                                     } },
                       ownRoutingCase { "another kind", [] (Dwis_PluginInstance& p)
                                     {
                                         qs::test::showScreenType (p, 0, ownKMeterScreenType);
                                     } }));

//==============================================================================
// Each side's own input has its measurement of its own: its integration time, its play state and the
// clicks on its screen; the same input feeds both.
TEST (OwnLoudnessOfEachSide, MeasuresWithItsOwnSettingsAndTakesItsOwnClicks)
{
    OwnLoudnessHost rig (false);
    auto& processor = rig.processor;
    processor.setPlayHead (nullptr); // the user plays the measurements
    setNa (processor, ownLufsAutoPlayLeft, false);
    setNa (processor, ownLufsAutoPlayRight, false);
    ownShowOwnLoudness (processor, 0);
    ownShowOwnLoudness (processor, 1);

    setNa (processor, ownIntegrationTimeLeft, 1);  // 5 s
    setNa (processor, ownIntegrationTimeRight, 2); // 20 s
    setNa (processor, ownLufsPlayLeft, ownPlaying);
    setNa (processor, ownLufsPlayRight, ownPlaying);
    rig.host (1.0, false, 0.05f);
    setNa (processor, ownLufsPlayRight, ownPaused);
    rig.host (2.0, false, 0.05f);

    EXPECT_EQ (processor.getLufsPipeline (0).engine().getTimer(), 5000);
    EXPECT_EQ (processor.getLufsPipeline (1).engine().getTimer(), 20000);
    EXPECT_EQ (rig.own (0).measuredTime, 3000.0);
    EXPECT_EQ (rig.own (1).measuredTime, 1000.0);
    EXPECT_EQ (processor.getLufsPlayState (0), ownPlaying);
    EXPECT_EQ (processor.getLufsPlayState (1), ownPaused);

    // RESET on the left screen restarts the left measurement alone.
    setNa (processor, ownResetLeft, ! static_cast<bool> (getNa (processor, ownResetLeft)));
    rig.host (0.5, false, 0.05f);
    EXPECT_EQ (rig.own (0).measuredTime, 500.0);
    EXPECT_EQ (rig.own (1).measuredTime, 1000.0);

    // A new integration time on the right ends the right measurement alone.
    setNa (processor, ownIntegrationTimeRight, 3);
    rig.host (0.5, false, 0.05f);
    EXPECT_EQ (processor.getLufsPlayState (1), ownStopped);
    EXPECT_EQ (static_cast<int> (getNa (processor, ownLufsPlayRight)), ownStopped);
    EXPECT_EQ (processor.getLufsPlayState (0), ownPlaying);
    EXPECT_EQ (rig.own (0).measuredTime, 1000.0);
    EXPECT_EQ (processor.getLufsPipeline (0).engine().getTimer(), 5000);

    // END on the left ends the left alone; the right plays again from its new start.
    setNa (processor, ownLufsPlayLeft, ownStopped);
    setNa (processor, ownLufsPlayRight, ownPlaying);
    rig.host (1.0, false, 0.05f);
    EXPECT_EQ (rig.own (0).measuredTime, 1000.0);
    EXPECT_EQ (rig.own (1).measuredTime, 1000.0);
    EXPECT_EQ (processor.getLufsPipeline (1).engine().getTimer(), 45000);
}

// A side that nothing shows and that measures nothing (not ownPlaying, no auto play) is neither fed nor
// run; a side whose measurement plays is, whatever the screens show.
TEST (OwnLoudnessOfEachSide, OnlyASideThatIsShownOrLiveIsFedAndRun)
{
    OwnLoudnessHost rig (false);
    auto& processor = rig.processor;
    setNa (processor, ownLufsAutoPlayLeft, false);
    setNa (processor, ownLufsAutoPlayRight, false);

    for (int side = 0; side < 2; ++side)
    {
        EXPECT_FALSE (processor.isOwnLoudnessFed (side));
        EXPECT_FALSE (processor.getMeterWorker().hasPipeline (&processor.getLufsPipeline (side)));
    }

    setNa (processor, ownLufsPlayRight, ownPlaying);
    EXPECT_FALSE (processor.isOwnLoudnessFed (0));
    EXPECT_TRUE (processor.isOwnLoudnessFed (1));
    EXPECT_TRUE (processor.getMeterWorker().hasPipeline (&processor.getLufsPipeline (1)));

    setNa (processor, ownLufsAutoPlayLeft, true);
    EXPECT_TRUE (processor.isOwnLoudnessFed (0));

    setNa (processor, ownLufsPlayRight, ownStopped);
    setNa (processor, ownLufsAutoPlayLeft, false);

    for (int side = 0; side < 2; ++side)
    {
        EXPECT_FALSE (processor.isOwnLoudnessFed (side));
        EXPECT_FALSE (processor.getMeterWorker().hasPipeline (&processor.getLufsPipeline (side)));
    }

    ownShowOwnLoudness (processor, 1);
    EXPECT_FALSE (processor.isOwnLoudnessFed (0));
    EXPECT_TRUE (processor.isOwnLoudnessFed (1));
}
