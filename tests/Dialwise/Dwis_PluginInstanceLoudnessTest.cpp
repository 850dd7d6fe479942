#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

using Kinds = juce::qs::dsp_meter::MeterKindBits;
using PlayState = juce::qs::dsp_meter::lufs::LufsPlayState;
using qs::test::getNa;
using qs::test::setNa;

constexpr int lufsMessageLeft = 268;
constexpr int lufsMessageRight = 269;
constexpr int lufsPlayLeft = 369;
constexpr int lufsAutoPlayLeft = 370;
constexpr int lufsPropertyButtonLeft = 371;
constexpr int lufsPlayRight = 376;
constexpr int integrationTimeLeft = 383;
constexpr int lufsEntryA = 416;

constexpr int playing = static_cast<int> (PlayState::PLAYING);
constexpr int paused = static_cast<int> (PlayState::PAUSED);
constexpr int stopped = static_cast<int> (PlayState::STOPPED);
constexpr int ready = static_cast<int> (PlayState::READY);

/** A processor with a play head, prepared, fed with silent blocks. */
class DialwiseTransport : public ::testing::Test
{
protected:
    DialwiseTransport()
    {
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, blockSize);
        buffer.clear();
    }

    ~DialwiseTransport() override
    {
        processor.releaseResources();
        processor.setPlayHead (nullptr);
        qs::test::pumpPendingMessages();
    }

    void block() { processor.processBlock (buffer, midi); }

    /** Runs the message loop until NA `id` holds `value` (the barrier applies it there). */
    bool naBecomes (int id, const juce::var& value)
    {
        return qs::test::pumpMessagesUntil ([&] { return getNa (processor, id) == value; });
    }

    static constexpr int blockSize = 128;
    qs::test::QuietProcessor processor;
    qs::test::FakePlayHead playHead;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

} // namespace

TEST_F (DialwiseTransport, AutoPlayWithALoudnessEntryFollowsTheHost)
{
    // The left loudness screen shows the own input; auto play is on by default. The right side's own
    // input does not follow the host.
    setNa (processor, lufsEntryA, qs::test::ownEntry (processor));
    setNa (processor, 377, false);
    ASSERT_TRUE (processor.isAutoPlayOn (0));

    setNa (processor, lufsPropertyButtonLeft, 4);
    playHead.isPlaying = true;
    block();

    EXPECT_EQ (processor.getLufsPlayState (0), playing);
    ASSERT_TRUE (naBecomes (lufsPlayLeft, playing));
    EXPECT_EQ (getNa (processor, lufsMessageLeft).toString(), "PLAYING");
    EXPECT_EQ (static_cast<int> (getNa (processor, lufsPropertyButtonLeft)), 0);

    // The right side's own input, its auto play off, is left alone.
    EXPECT_EQ (processor.getLufsPlayState (1), ready);
    EXPECT_EQ (static_cast<int> (getNa (processor, lufsPlayRight)), ready);

    block(); // still playing: nothing new
    playHead.isPlaying = false;
    block();

    EXPECT_EQ (processor.getLufsPlayState (0), paused);
    ASSERT_TRUE (naBecomes (lufsPlayLeft, paused));
    EXPECT_EQ (getNa (processor, lufsMessageLeft).toString(), "PAUSED");
    EXPECT_TRUE (static_cast<bool> (getNa (processor, lufsAutoPlayLeft)));

    // And it plays on when the host starts again.
    playHead.isPlaying = true;
    block();
    ASSERT_TRUE (naBecomes (lufsPlayLeft, playing));
    EXPECT_EQ (getNa (processor, lufsMessageRight).toString(), "READY");
}

// The own input's state changes while its screen shows a node: the screen's message line (which goes
// to the node with the screen's settings, and to the unit) is the node's business; back on the own
// input it shows the own state.
TEST_F (DialwiseTransport, AnOwnStateChangeLeavesTheMessageLineOfANodesScreenAlone)
{
    setNa (processor, lufsEntryA, qs::test::foreignEntry (processor));
    const auto before = getNa (processor, lufsMessageLeft);
    ASSERT_NE (before.toString(), "PLAYING");

    playHead.isPlaying = true;
    block();
    ASSERT_TRUE (naBecomes (lufsPlayLeft, playing)); // the own input plays
    EXPECT_EQ (getNa (processor, lufsMessageLeft), before);

    setNa (processor, lufsEntryA, qs::test::ownEntry (processor));
    EXPECT_EQ (getNa (processor, lufsMessageLeft).toString(), "PLAYING");
}

TEST_F (DialwiseTransport, TheRightScreenFollowsThroughItsOwnParameters)
{
    setNa (processor, 419, qs::test::ownEntry (processor)); // entry B of the right screen
    setNa (processor, lufsAutoPlayLeft, false);
    playHead.isPlaying = true;
    block();

    ASSERT_TRUE (naBecomes (lufsPlayRight, playing));
    EXPECT_EQ (getNa (processor, lufsMessageRight).toString(), "PLAYING");
    EXPECT_EQ (processor.getLufsPlayState (0), ready);
    EXPECT_EQ (getNa (processor, lufsMessageLeft).toString(), "READY");

    playHead.isPlaying = false;
    block();
    ASSERT_TRUE (naBecomes (lufsPlayRight, paused));
    EXPECT_EQ (getNa (processor, lufsMessageRight).toString(), "PAUSED");
    EXPECT_TRUE (processor.isAutoPlayOn (1));
}

TEST_F (DialwiseTransport, AStopWhileTheHostPlaysEndsAutoPlay)
{
    setNa (processor, lufsEntryA, qs::test::ownEntry (processor));
    playHead.isPlaying = true;
    block();
    ASSERT_TRUE (naBecomes (lufsPlayLeft, playing));

    setNa (processor, lufsPlayLeft, stopped);

    EXPECT_FALSE (static_cast<bool> (getNa (processor, lufsAutoPlayLeft)));
    EXPECT_FALSE (processor.isAutoPlayOn (0));
    EXPECT_EQ (getNa (processor, lufsMessageLeft).toString(), "STOPPED");
    EXPECT_EQ (processor.getLufsPlayState (0), stopped);

    block();
    qs::test::pumpPendingMessages();
    EXPECT_EQ (processor.getLufsPlayState (0), stopped);
    EXPECT_EQ (static_cast<int> (getNa (processor, lufsPlayLeft)), stopped);
}

TEST_F (DialwiseTransport, APauseByTheUserWhileTheHostPlaysEndsAutoPlay)
{
    setNa (processor, lufsEntryA, qs::test::ownEntry (processor));
    playHead.isPlaying = true;
    block();
    ASSERT_TRUE (naBecomes (lufsPlayLeft, playing));

    setNa (processor, lufsPlayLeft, paused);

    EXPECT_FALSE (static_cast<bool> (getNa (processor, lufsAutoPlayLeft)));
    EXPECT_EQ (getNa (processor, lufsMessageLeft).toString(), "PAUSED");
}

TEST_F (DialwiseTransport, WithoutAutoPlayOrAPositionTheHostIsNotFollowed)
{
    playHead.isPlaying = true;
    setNa (processor, lufsEntryA, qs::test::foreignEntry (processor));
    setNa (processor, lufsAutoPlayLeft, false);
    block(); // auto play off
    EXPECT_EQ (processor.getLufsPlayState (0), ready);

    setNa (processor, lufsAutoPlayLeft, true);
    playHead.hasPosition = false;
    block(); // no position
    EXPECT_EQ (processor.getLufsPlayState (0), ready);

    processor.setPlayHead (nullptr);
    block(); // no play head
    EXPECT_EQ (processor.getLufsPlayState (0), ready);

    qs::test::pumpPendingMessages();
    EXPECT_EQ (static_cast<int> (getNa (processor, lufsPlayLeft)), ready);
}

//==============================================================================
namespace
{

/** A processor as the wrapper of `type` builds it: JUCE names the wrapper while it is constructed. */
std::unique_ptr<qs::test::QuietProcessor> processorLoadedAs (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<qs::test::QuietProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

struct LoadedAsCase
{
    const char* what;
    juce::AudioProcessor::WrapperType type;
    bool ownInput; // the loudness screen measures the own input, else a node
    int expectedAfterABlock;
};

std::ostream& operator<< (std::ostream& os, const LoadedAsCase& c) { return os << c.what; }

class DialwiseTransportOfAStandaloneProgram : public ::testing::TestWithParam<LoadedAsCase>
{
};

} // namespace

TEST_P (DialwiseTransportOfAStandaloneProgram, LeavesPlayToTheUserWhileADawStillPausesIt)
{
    const auto& c = GetParam();
    auto processor = processorLoadedAs (c.type);
    ASSERT_EQ (processor->wrapperType, c.type);

    // JUCE's standalone program gives a position that never plays.
    qs::test::FakePlayHead playHead;
    playHead.isPlaying = false;
    processor->setPlayHead (&playHead);
    processor->prepareToPlay (48000.0, 128);

    juce::AudioBuffer<float> buffer (2, 128);
    buffer.clear();
    juce::MidiBuffer midi;

    setNa (*processor, lufsEntryA, c.ownInput ? qs::test::ownEntry (*processor) : qs::test::foreignEntry (*processor));
    ASSERT_TRUE (processor->isAutoPlayOn (0));

    // The user starts the measurement with auto play on (the default).
    setNa (*processor, lufsPlayLeft, playing);

    for (int n = 0; n < 4; ++n)
        processor->processBlock (buffer, midi);

    processor->takeOverPlayStates();

    EXPECT_EQ (processor->getLufsPlayState (0), c.expectedAfterABlock);
    EXPECT_EQ (static_cast<int> (getNa (*processor, lufsPlayLeft)), c.expectedAfterABlock);
    // The message line shows the own state while the screen shows the own input; a node's screen
    // leaves it to the node.
    if (c.ownInput)
    {
        EXPECT_EQ (getNa (*processor, lufsMessageLeft).toString(), c.expectedAfterABlock == playing ? "PLAYING" : "PAUSED");
    }
    else
    {
        EXPECT_EQ (getNa (*processor, lufsMessageLeft).toString(), "READY");
    }
    EXPECT_TRUE (processor->isAutoPlayOn (0));

    if (c.ownInput)
    {
        EXPECT_EQ (static_cast<int> (processor->getLufsPipeline (0).engine().getRequestedPlayState()), c.expectedAfterABlock);
    }

    processor->releaseResources();
    processor->setPlayHead (nullptr);
    qs::test::pumpPendingMessages();
}

INSTANTIATE_TEST_SUITE_P (Wrappers, DialwiseTransportOfAStandaloneProgram,
    ::testing::Values (LoadedAsCase { "standalone, own input", juce::AudioProcessor::wrapperType_Standalone, true, playing },
                       LoadedAsCase { "standalone, node", juce::AudioProcessor::wrapperType_Standalone, false, playing },
                       LoadedAsCase { "VST3 in a DAW, own input", juce::AudioProcessor::wrapperType_VST3, true, paused },
                       LoadedAsCase { "VST3 in a DAW, node", juce::AudioProcessor::wrapperType_VST3, false, paused }));

//==============================================================================
TEST (DialwiseLoudness, PlayStatesReachTheSidesOwnEngineWhateverItsScreenShows)
{
    qs::test::QuietProcessor processor;
    auto& engine = processor.getLufsPipeline (0).engine();
    auto& otherSide = processor.getLufsPipeline (1).engine();

    // The side's play parameter is its own input's, also while its screen shows a node.
    setNa (processor, lufsEntryA, qs::test::foreignEntry (processor));
    setNa (processor, lufsPlayLeft, playing);
    EXPECT_EQ (processor.getLufsPlayState (0), playing);
    EXPECT_EQ (engine.getRequestedPlayState(), PlayState::PLAYING);
    EXPECT_EQ (otherSide.getRequestedPlayState(), PlayState::READY);

    // The screen shows the own input again: it finds the measurement as it runs.
    setNa (processor, lufsEntryA, qs::test::ownEntry (processor));
    EXPECT_EQ (engine.getRequestedPlayState(), PlayState::PLAYING);
    EXPECT_EQ (static_cast<int> (getNa (processor, lufsPlayLeft)), playing);

    setNa (processor, lufsPlayLeft, paused);
    EXPECT_EQ (engine.getRequestedPlayState(), PlayState::PAUSED);
    setNa (processor, lufsPlayLeft, ready);
    EXPECT_EQ (engine.getRequestedPlayState(), PlayState::READY);
    EXPECT_EQ (getNa (processor, lufsMessageLeft).toString(), "READY");
    EXPECT_EQ (otherSide.getRequestedPlayState(), PlayState::READY);

    // A value that is no play state changes nothing.
    setNa (processor, lufsPlayLeft, 7);
    EXPECT_EQ (processor.getLufsPlayState (0), ready);
    EXPECT_EQ (engine.getRequestedPlayState(), PlayState::READY);
}

TEST (DialwiseLoudness, ATimerChangeThatStopsTheEngineStopsTheScreenToo)
{
    qs::test::QuietProcessor processor;
    auto& engine = processor.getLufsPipeline (0).engine();

    // The left screen shows this instance's loudness.
    qs::test::showScreenType (processor, 0, 5);
    setNa (processor, lufsEntryA, qs::test::ownEntry (processor));
    processor.setScreenMeterSource (Kinds::loudness, 0, 0, false);
    ASSERT_TRUE (processor.isListeningTo (integrationTimeLeft));

    // While READY a new timer stops nothing.
    setNa (processor, integrationTimeLeft, 2);
    EXPECT_EQ (processor.getLufsPlayState (0), ready);

    setNa (processor, lufsPlayLeft, playing);
    ASSERT_EQ (engine.getRequestedPlayState(), PlayState::PLAYING);

    // The timer the engine runs with already: nothing stops.
    setNa (processor, integrationTimeLeft, 1); // 5000 ms, the engine's timer until it takes another
    EXPECT_EQ (processor.getLufsPlayState (0), playing);

    // Another timer: the engine will stop, and so does the screen, through its play parameter.
    setNa (processor, integrationTimeLeft, 3);
    EXPECT_EQ (processor.getLufsPlayState (0), stopped);
    EXPECT_EQ (static_cast<int> (getNa (processor, lufsPlayLeft)), stopped);
    EXPECT_EQ (getNa (processor, lufsMessageLeft).toString(), "STOPPED");
    EXPECT_EQ (engine.getRequestedPlayState(), PlayState::STOPPED);
    EXPECT_TRUE (processor.isAutoPlayOn (0)) << "a new time leaves auto play as it is, as a node's";

    // A value that is no timer choice changes nothing.
    setNa (processor, lufsPlayLeft, playing);
    setNa (processor, integrationTimeLeft, 4);
    EXPECT_EQ (processor.getLufsPlayState (0), playing);
}

// The side's integration time is its own input's: a preset, an undo or a state load that changes it
// while the screen shows a node reaches the own engine, which ends its running measurement with the
// old time.
TEST (DialwiseLoudness, ATimerChangeWhileTheScreenShowsANodeReachesTheOwnEngine)
{
    qs::test::QuietProcessor processor;
    auto& engine = processor.getLufsPipeline (0).engine();
    qs::test::showScreenType (processor, 0, 5);
    setNa (processor, lufsEntryA, qs::test::ownEntry (processor));
    processor.setScreenMeterSource (Kinds::loudness, 0, 0, false);
    setNa (processor, lufsPlayLeft, playing);

    setNa (processor, lufsEntryA, qs::test::foreignEntry (processor));
    processor.setScreenMeterSource (Kinds::loudness, 0, -1, false);
    setNa (processor, integrationTimeLeft, 3);

    engine.publish (0.01); // the worker takes the new time
    EXPECT_EQ (engine.getTimer(), 45000);
    EXPECT_EQ (engine.getRequestedPlayState(), PlayState::STOPPED);
    EXPECT_EQ (processor.getLufsPlayState (0), stopped);
    EXPECT_EQ (static_cast<int> (getNa (processor, lufsPlayLeft)), stopped);
    EXPECT_EQ (processor.getLufsPipeline (1).engine().getTimer(), 5000);
}

//==============================================================================
TEST (DialwiseTransportThreaded, AutoPlayStaysOnWhileTheHostStartsAndStopsOnItsAudioThread)
{
    /** A transport that the audio thread itself switches, block by block. */
    struct Transport final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            return info;
        }

        bool playing = false; // audio thread
    };

    qs::test::QuietProcessor processor;
    Transport transport;
    processor.setPlayHead (&transport);
    processor.prepareToPlay (48000.0, 32);
    setNa (processor, lufsEntryA, qs::test::ownEntry (processor));
    ASSERT_TRUE (processor.isAutoPlayOn (0));

    // The host plays and stops every few blocks while the message thread keeps taking the play states
    // over: every PAUSED that reaches the screen is the host's, and none may end auto play, also when
    // the host plays again before the message thread has applied it.
    std::atomic<bool> finished { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 32);
        buffer.clear();
        juce::MidiBuffer midi;

        for (int block = 0; block < 200000; ++block)
        {
            transport.playing = (block / 3) % 2 == 0;
            processor.processBlock (buffer, midi);
        }

        transport.playing = false;
        processor.processBlock (buffer, midi);

        finished.store (true);
    });

    while (! finished.load())
        processor.takeOverPlayStates();

    audio.join();
    processor.takeOverPlayStates();

    EXPECT_TRUE (static_cast<bool> (getNa (processor, lufsAutoPlayLeft)));
    EXPECT_TRUE (processor.isAutoPlayOn (0));
    EXPECT_EQ (getNa (processor, lufsMessageLeft).toString(), "PAUSED"); // the host stopped last

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    qs::test::pumpPendingMessages();
}
