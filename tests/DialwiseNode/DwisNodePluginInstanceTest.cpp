/*
 * Drives a node plug-in as a host would and checks what its meters make of the audio. Most tests
 * set a parameter through NodeRig::setNa, feed blocks to processBlock and then read the result
 * from a pipeline's engine, from the node's parameters or from the slot a main plug-in reads. To
 * keep the results repeatable, many of them switch the node's worker off and call runPass after
 * each block, which takes the waiting hops and publishes on the test's own thread. Play state has
 * a further step: processBlock decides it under auto play, and takeOverPlayState carries the
 * decision into the parameter. The two threaded runs at the end keep the real worker and wait for
 * it by pumping messages.
 */
#include "DialwiseNode/DwisNodePluginInstance.h"
#include "framework/metering/SpectrumBandAnalyser.h"
#include "shared/link/ShmPayloadCodec.h"
#include "tests/DialwiseNode/NodeTestRig.h"
#include "tests/framework/metering/TestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{

using qs::test::NodeParamSpy;
using qs::test::NodeRig;
using qs::test::ScopedSegmentName;
using Kinds = juce::qs::dsp_meter::MeterKindBits;
using PlayState = DwisNodePluginInstance::PlayState;
namespace Na = DwisNodeNa;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// These nine bits together make 0x07F6, the mask the tests use for everything that can be
// measured. A kind missing here would be neither run by runPass nor seen by registeredKinds.
constexpr Kinds::Mask measuredKinds[] { Kinds::kMeter, Kinds::levels, Kinds::loudness, Kinds::spectrum, Kinds::correlation30,
                                        Kinds::correlation10, Kinds::correlation3, Kinds::vuNeedles, Kinds::dorrough };

/** The kinds whose pipelines the worker runs. */
Kinds::Mask registeredKinds (DwisNodePluginInstance& node)
{
    Kinds::Mask mask = 0;

    // The worker is asked for the pipeline object itself, because getPipeline also returns
    // pipelines that are not registered. The cast brings the result of the bitwise or, which is an
    // int, back to the mask's type.
    for (const auto kind : measuredKinds)
        if (node.getMeterWorker().hasPipeline (node.getPipeline (kind)))
            mask = static_cast<Kinds::Mask> (mask | kind);

    return mask;
}

/** A host transport that a test starts and stops. */
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    // The position is present even while stopped, so the node sees a host that reports "not
    // playing" and not a host without a transport. Apart from the play flag nothing is filled in.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (isPlaying);
        return info;
    }

    // A plain bool is enough, since the tests call processBlock on the thread that changes it.
    bool isPlaying = false;
};

/** The worker's pass over every pipeline of the node, run by the test (the worker is switched off). */
void runPass (DwisNodePluginInstance& node, double elapsed)
{
    // Must run on the thread that calls processBlock or in turn with it, and with the worker
    // disabled: otherwise two consumers would take hops from one pipeline.
    for (const auto kind : measuredKinds)
    {
        auto* pipeline = node.getPipeline (kind);

        // Unregistered pipelines are left alone, so audio that wrongly reached one stays waiting
        // and a test can find it.
        if (! node.getMeterWorker().hasPipeline (pipeline))
            continue;

        // The number of hops is read once, so a pass takes no more than was waiting when it began.
        // frameReady ends the loop early when the waiting hops do not yet make up a frame.
        for (auto hops = pipeline->hopsWaiting(); hops > 0 && pipeline->frameReady(); --hops)
            pipeline->processFrame();

        // Publishing happens once for the whole pass, after its last frame and even if there was
        // none. Peaks from all frames of a large block must therefore be gathered until this call.
        pipeline->publish (elapsed);
    }
}

} // namespace

// Checks what a host can ask before it prepares the node: nothing here needs audio or a worker.
TEST (NodeProcessor, ShowsTheHostItsIdentityAndNoParameter)
{
    DwisNodePluginInstance processor;

    EXPECT_EQ (processor.getName(), "QS Dialwise Node");
    EXPECT_TRUE (processor.getParameters().isEmpty());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "QS Dialwise Node");
    // An assertion that ends the test, because the next line dereferences the second input bus.
    ASSERT_EQ (processor.getBusCount (true), 2);
    // The side-chain exists from the start but stays off until a layout enables it.
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());

    // Folding two channels into one is refused, while spreading one channel over two is accepted.
    // The second case is what the side-chain test below builds on.
    juce::AudioProcessor::BusesLayout stereoToMono;
    stereoToMono.inputBuses.add (juce::AudioChannelSet::stereo());
    stereoToMono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_FALSE (processor.isBusesLayoutSupported (stereoToMono));

    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.isBusesLayoutSupported (monoToStereo));
}

// Walks one node through a series of subscriptions and compares the registered set after each, so
// both adding and removing a single kind are seen without a restart.
TEST (NodeProcessor, RegistersThePipelinesOfTheRequestedKinds)
{
    struct Step
    {
        // The kinds sit in the upper 16 bits: 0x02020000 holds 0x0202, which is kMeter (0x0002)
        // with vuNeedles (0x0200). Bit 0 of that half stands for "no subscriber" and registers
        // nothing, but it does not cancel a kind set beside it, as 0x00050000 shows.
        int measureTypeFlags;
        Kinds::Mask registered;
    };

    // Each step follows the one before.
    const Step steps[] {
        { 0x00010000, 0 },                                                  // no subscriber
        { 0x00020000, Kinds::kMeter },
        { 0x02020000, Kinds::kMeter | Kinds::vuNeedles },                   // adds only VU
        { 0x00020000, Kinds::kMeter },                                      // removes only VU
        { 0x07F60000, 0x07F6 },                                             // every measured kind
        { 0x00010000, 0 },
        { 0x00050000, Kinds::levels },                                      // "no subscriber" and levels
        { static_cast<int> (0xF8048000u), Kinds::levels },                  // bits that are no kind
        { 0x00000000, 0 },
    };

    // Declared before the node, so it is still in force when the node is destroyed.
    ScopedSegmentName name ("processorMask");
    DwisNodePluginInstance node;
    node.prepareToPlay (rate, blockSize);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String::toHexString (step.measureTypeFlags).toStdString());
        NodeRig::setNa (node, Na::measureTypeFlags, step.measureTypeFlags);
        EXPECT_EQ (registeredKinds (node), step.registered);
        // The count catches what the mask cannot: a pipeline registered twice, or one that belongs
        // to no kind in measuredKinds.
        EXPECT_EQ (node.getMeterWorker().getNumPipelines(), std::popcount (step.registered));
    }

    // prepareToPlay again keeps what was registered.
    NodeRig::setNa (node, Na::measureTypeFlags, 0x02140000);
    // The flags just set hold 0x0214, that is vuNeedles (0x0200), loudness (0x0010) and levels
    // (0x0004). All three must come through a second prepare and a release.
    node.prepareToPlay (rate, blockSize);
    EXPECT_EQ (registeredKinds (node), Kinds::levels | Kinds::loudness | Kinds::vuNeedles);
    node.releaseResources();
    EXPECT_EQ (registeredKinds (node), Kinds::levels | Kinds::loudness | Kinds::vuNeedles) << "released, not unregistered";
}

// Uses different tones on the input and the side-chain, so that each reading tells which channel
// it was taken from.
TEST (NodeProcessor, FeedsOnlyTheWantedCapturesAndTheKMeterEveryChannel)
{
    ScopedSegmentName name ("processorFeeds");
    DwisNodePluginInstance node;

    // Mono input with an active stereo side-chain: the buffer holds the input, then the side-chain.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // Without this layout the three-channel buffer below would not match the node's buses, so a
    // refusal ends the test.
    ASSERT_TRUE (node.setBusesLayout (layout));
    node.prepareToPlay (rate, blockSize);
    node.getMeterWorker().setEnabled (false);
    // Set after the worker is disabled, so that no pass but the test's own touches the two
    // pipelines. Shifting by 16 puts the kinds into the half of the flags where the node looks for
    // them.
    NodeRig::setNa (node, Na::measureTypeFlags, (Kinds::kMeter | Kinds::levels) << 16);

    // Three channels cover the larger side: one input and two side-chain channels come in, two
    // main channels go out in the same memory.
    juce::AudioBuffer<float> buffer (3, blockSize);
    juce::MidiBuffer midi;
    // The same 512 samples are repeated for each block. The tone jumps where they meet, but no
    // sample exceeds the amplitude, so the sample peaks read below are unaffected.
    const auto input = qs::test::signals::sine (997.0, rate, blockSize, 0.5);       // -6 dBFS
    const auto sideChain = qs::test::signals::sine (1499.0, rate, blockSize, 0.25); // -12 dBFS

    for (int block = 0; block < 40; ++block)
    {
        // Refilled each time because processBlock works in place: channel 1 comes in as the
        // side-chain's left and goes out as a copy of the mono input. The node has to read the
        // side-chain before it writes that output.
        buffer.copyFrom (0, 0, input.data(), blockSize);
        buffer.copyFrom (1, 0, sideChain.data(), blockSize);
        buffer.copyFrom (2, 0, sideChain.data(), blockSize);
        node.processBlock (buffer, midi);

        // The main output carries the mono input on both channels.
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (0, std::memcmp (buffer.getReadPointer (c), input.data(), sizeof (float) * blockSize)) << c;

        runPass (node, blockSize / rate);
    }

    // Nothing reached the captures of the kinds nobody asked for.
    for (const auto kind : measuredKinds)
    {
        if (kind != Kinds::kMeter && kind != Kinds::levels)
        {
            // A hop waiting here would mean that processBlock fed a capture without a subscriber.
            // The pipeline exists all the same, which is why it can be asked.
            EXPECT_EQ (node.getPipeline (kind)->hopsWaiting(), 0) << "kind " << kind;
        }
    }

    const auto& kmtr = node.getKmtrPipeline().engine().getCurrentRecord();
    const auto& levels = node.getLevelPipeline().engine().getCurrentRecord();
    // K-12 puts its zero at -12 dBFS, so the input's -6 dBFS reads -6 + 12 = 6, and the
    // side-chain's -12 dBFS reads 0 on the next channel.
    EXPECT_NEAR (kmtr.peak[0], 6.0f, 0.1f); // K-12
    EXPECT_NEAR (kmtr.peak[1], 0.0f, 0.1f) << "the side-chain's first channel";
    EXPECT_NEAR (levels.peak[0], -6.0f, 0.1f);
    // The main output carries the tone on both channels, yet the second level stays at the floor:
    // levels are taken from the one input channel, neither from the output nor from the
    // side-chain.
    EXPECT_EQ (levels.peak[1], juce::qs::dsp_meter::MData_LEVEL::floorDb) << "the main input only";
    node.releaseResources();
}

// All measured kinds and auto play are on, so the blocks go through the feeding of each capture as
// well as the play state changes.
TEST (NodeProcessor, ProcessBlockAllocatesNothingWhileTheTransportStartsAndStops)
{
    ScopedSegmentName name ("processorAllocations");
    DwisNodePluginInstance node;
    FakePlayHead playHead;
    node.setPlayHead (&playHead);
    node.prepareToPlay (rate, blockSize);
    NodeRig::setNa (node, Na::lufsAutoPlay, true);
    NodeRig::setNa (node, Na::measureTypeFlags, 0x07F60000);

    auto buffer = qs::test::signals::toBuffer (qs::test::signals::sine (997.0, rate, blockSize, 0.5), 2);
    juce::MidiBuffer midi;
    // One block runs before counting starts, so that anything set up by the first call or by the
    // parameters just changed is not charged to the steady run.
    node.processBlock (buffer, midi);

    {
        qs::test::AllocationCounter counter;

        for (int block = 0; block < 64; ++block)
        {
            // Eight blocks stopped, then eight playing, in turn: blocks 0 to 7 are stopped, 8 to
            // 15 play, and so on. The 64 blocks hold seven changes of the transport.
            playHead.isPlaying = (block / 8) % 2 == 1;
            node.processBlock (buffer, midi);
        }

        EXPECT_EQ (counter.count(), 0u);
    }

    node.releaseResources();
}

// Follows play state from the audio thread into the parameter and counts how often the parameter
// is written, not just where it ends.
TEST (NodeProcessor, AutoPlayFollowsTheHostOncePerChange)
{
    ScopedSegmentName name ("processorAutoPlay");
    DwisNodePluginInstance node;
    FakePlayHead playHead;
    node.setPlayHead (&playHead);
    node.prepareToPlay (rate, blockSize);
    NodeRig::setNa (node, Na::measureTypeFlags, Kinds::loudness << 16);
    NodeRig::setNa (node, Na::lufsAutoPlay, true);
    // Attached after the settings above, so that only changes made while the transport runs are
    // recorded.
    NodeParamSpy spy (node.getNodeParamsManager());

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    std::vector<int> states;

    for (const auto playing : { true, true, true, false, false, true })
    {
        playHead.isPlaying = playing;
        node.processBlock (buffer, midi);
        // Called after each block, as the message thread would. If it came only at the end, a
        // change could be replaced by the next before it reached the parameter.
        node.takeOverPlayState();
    }

    // The spy sees other parameters too, so only lufsPlay is kept, in the order it was written.
    for (const auto& [id, value] : spy.changes)
        if (id == Na::lufsPlay)
            states.push_back (static_cast<int> (value));

    // Six blocks give three writes: PLAYING (2) at the first playing block, PAUSED (3) at the
    // first stopped one, PLAYING again at the last. Repeated transport states write nothing.
    EXPECT_EQ (states, (std::vector<int> { 2, 3, 2 }));
    EXPECT_EQ (node.getLufsPipeline().engine().getRequestedPlayState(), PlayState::PLAYING);

    // Without auto play the transport changes nothing.
    NodeRig::setNa (node, Na::lufsAutoPlay, false);
    // The transport stops as it did above, but with auto play off the parameter has to stay at 2.
    playHead.isPlaying = false;
    node.processBlock (buffer, midi);
    node.takeOverPlayState();
    EXPECT_EQ (static_cast<int> (NodeRig::na (node, Na::lufsPlay)), 2);
    node.releaseResources();
}

// Under auto play the measurement starts with the first block the host plays and stops with the first
// it does not, decided on the audio thread: 9.845 s played measure 9.845 s whether the host renders in
// real time or offline, with the message thread never running meanwhile (its timers at their latest),
// and the time stands once the host stops calling.
TEST (NodeProcessor, UnderAutoPlayTheMeasurementIsThePlayedAudioToTheBlock)
{
    // Both modes use the same blocks and the same expected values. takeOverPlayState is not called
    // here, so the result rests on what processBlock decides alone.
    for (const auto offline : { false, true })
    {
        ScopedSegmentName name (offline ? "processorAutoOffline" : "processorAutoRealTime");
        DwisNodePluginInstance node;
        FakePlayHead playHead;
        node.setPlayHead (&playHead);
        node.setNonRealtime (offline);
        // 240 samples are 5 ms, so the three durations are whole numbers of blocks: 9.845 s is
        // 472560 samples or 1969 blocks.
        constexpr int hostBlock = 240;
        node.prepareToPlay (rate, hostBlock);
        node.getMeterWorker().setEnabled (false);
        NodeRig::setNa (node, Na::measureTypeFlags, Kinds::loudness << 16);
        NodeRig::setNa (node, Na::lufsAutoPlay, true);

        const auto tone = qs::test::signals::sine (997.0, rate, hostBlock, 0.1);
        juce::AudioBuffer<float> buffer (2, hostBlock);
        juce::MidiBuffer midi;

        const auto host = [&] (double seconds, bool playing)
        {
            playHead.isPlaying = playing;

            // Rounding comes before the integer division. If 9.845 * 48000 fell a hair below
            // 472560, plain truncation would lose a whole block.
            for (auto blocks = static_cast<int> (std::llround (seconds * rate)) / hostBlock; blocks > 0; --blocks)
            {
                buffer.copyFrom (0, 0, tone.data(), hostBlock);
                buffer.copyFrom (1, 0, tone.data(), hostBlock);
                node.processBlock (buffer, midi);
                runPass (node, hostBlock / rate);
            }
        };

        host (0.5, false);
        host (9.845, true);
        host (1.0, false);
        // One more pass with no new audio stands for the worker running on after the host's last
        // call. It must not add to the measured time.
        runPass (node, 0.02);

        juce::qs::dsp_meter::MData_LUFS r;
        node.getLufsPipeline().readForCallingThread (r);
        // The time is in milliseconds. The half second before and the second after the played
        // stretch must both be absent, hence the exact comparison.
        EXPECT_EQ (r.measuredTime, 9845.0) << (offline ? "offline" : "real time");
        EXPECT_EQ (node.getLufsPlayState(), static_cast<int> (PlayState::PAUSED));
        // The tone, at amplitude 0.1 on both channels, reads about -20, so this bound only tells
        // real audio from silence.
        EXPECT_GT (r.integrated, -30.0f);

        node.releaseResources();
        node.setPlayHead (nullptr);
    }
}

// A host's new block size in the middle of the programme (released and prepared again at the same
// rate): the measurement goes on as if nothing happened: a steady tone reads steady, the short-term
// values count on.
TEST (NodeProcessor, ANewBlockSizeMidProgrammeLeavesTheLoudnessMeasurementAsItWas)
{
    ScopedSegmentName name ("processorNewBlockSize");
    DwisNodePluginInstance node;
    node.prepareToPlay (rate, 512);
    node.getMeterWorker().setEnabled (false);
    NodeRig::setNa (node, Na::measureTypeFlags, Kinds::loudness << 16);
    // The tone reads about -20, above this limit of -25, so the counter of short-term values above
    // the maximum keeps running and shows whether the measurement goes on.
    NodeRig::setNa (node, Na::lufsShortMax, -25);
    NodeRig::setNa (node, Na::lufsPlay, static_cast<int> (PlayState::PLAYING));

    // The reference is taken once and used again after the second prepare, so the node has to keep
    // the same engine object throughout.
    auto& engine = node.getLufsPipeline().engine();
    const auto tone = qs::test::signals::sine (1000.0, rate, 48000, 0.1); // whole periods: -20 dBFS
    juce::MidiBuffer midi;
    // Starts at 0, above the tone's reading, so the first value measured replaces it.
    auto lowest = 0.0f;

    // The parameter hides the file's blockSize, so everything inside goes by the size passed in.
    const auto host = [&] (int seconds, int blockSize)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int start = 0; start < seconds * 48000; start += blockSize)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, tone[static_cast<size_t> ((start + i) % 48000)]);

            node.processBlock (buffer, midi);
            runPass (node, blockSize / rate);
            // Taken after each pass, so that even a brief dip in either window is caught, not just
            // the final value.
            lowest = std::min ({ lowest, engine.getCurrentRecord().momentary, engine.getCurrentRecord().shortTerm });
        }
    };

    // Five seconds fill the three-second short-term window and leave time for the counter to rise.
    host (5, 512);
    const auto before = engine.getCurrentRecord();
    ASSERT_GT (before.shortTermAboveMax, 10);
    // The windows read low while they fill during the first run. Resetting here limits the check
    // to what follows the new block size.
    lowest = 0.0f;

    node.releaseResources();
    node.prepareToPlay (rate, 128);
    // Repeated after the prepare, so that the test does not depend on whether preparing switches
    // the worker on again.
    node.getMeterWorker().setEnabled (false);
    host (1, 128);

    const auto after = engine.getCurrentRecord();
    // A steady -20 must stay within 0.02. Windows emptied by the second prepare would read far
    // lower while filling up.
    EXPECT_GT (lowest, -20.02f);
    // One second adds ten short-term values, one for each 100 ms. A cleared counter or a
    // short-term window that started anew would miss the number.
    EXPECT_EQ (after.shortTermAboveMax, before.shortTermAboveMax + 10);
    EXPECT_EQ (after.integrated, before.integrated);
    node.releaseResources();
}

// A host that changes its block size mid-programme prepares the node again at the same rate: the
// audio goes on, so the true peak of a steady tone reads the tone's across the change, however the
// waveform stands where the blocks change (the stream is not taken to start from silence there).
TEST (NodeProcessor, ANewBlockSizeMidToneLeavesTheTruePeakAtTheTones)
{
    ScopedSegmentName name ("processorNewBlockSizeTruePeak");
    DwisNodePluginInstance node;
    node.prepareToPlay (rate, 480);
    node.getMeterWorker().setEnabled (false);
    NodeRig::setNa (node, Na::measureTypeFlags, Kinds::loudness << 16);
    NodeRig::setNa (node, Na::lufsPlay, static_cast<int> (PlayState::PLAYING));

    auto& engine = node.getLufsPipeline().engine();
    juce::MidiBuffer midi;
    // Runs on across all block sizes and gives the phase of each sample, so the waveform has no
    // jump at a change.
    std::int64_t position = 0;
    // Below any level the tone can give, so the first reading replaces it.
    auto highest = -200.0;

    // 997.125 Hz at -6 dBFS: the blocks end at ever other phases, and the first change (2 s in) falls on
    // a crest.
    const auto host = [&] (int numBlocks, int size)
    {
        juce::AudioBuffer<float> buffer (2, size);

        for (int b = 0; b < numBlocks; ++b, position += size)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < size; ++i)
                    buffer.setSample (c, i, static_cast<float> (0.5 * std::sin (juce::MathConstants<double>::twoPi * 997.125 * static_cast<double> (position + i) / rate)));

            node.processBlock (buffer, midi);
            runPass (node, size / rate);
            highest = std::max (highest, engine.getCurrentRecord().truePeak);
        }
    };

    // 200 blocks of 480 samples are 2 s, in which 997.125 Hz makes 1994.25 cycles. The quarter
    // cycle left over puts the next sample on the crest, where a filter starting from silence
    // would see a step to full amplitude and overshoot.
    host (200, 480);
    const auto before = engine.getCurrentRecord().truePeakMax;
    // Amplitude 0.5 is 20 * log10 (0.5) = -6.02 dB. The later runs are compared with the value
    // actually read, so this small tolerance does not add to theirs.
    ASSERT_NEAR (before, -6.02, 0.05);

    for (const auto size : { 512, 64, 1024 })
    {
        node.releaseResources();
        node.prepareToPlay (rate, size);
        node.getMeterWorker().setEnabled (false);
        // Each size is judged by its own readings, while truePeakMax below also covers the sizes
        // before it.
        highest = -200.0;
        host (100, size);

        EXPECT_LE (highest, before + 0.005) << "blocks of " << size;
        EXPECT_LE (engine.getCurrentRecord().truePeakMax, before + 0.005) << "blocks of " << size;
    }

    node.releaseResources();
}

// The host starts playing, and before the message thread has taken over the PLAYING that the audio
// thread handed over, a user's PAUSE ends auto play and pauses the node (as the node's writer applies
// it): the pause stands, the late PLAYING is out of date.
TEST (NodeProcessor, AUsersPauseBeforeTheHostsStartIsTakenOverStands)
{
    ScopedSegmentName name ("processorLatePlaying");
    DwisNodePluginInstance node;
    FakePlayHead playHead;
    node.setPlayHead (&playHead);
    node.prepareToPlay (rate, blockSize);
    NodeRig::setNa (node, Na::measureTypeFlags, Kinds::loudness << 16);
    NodeRig::setNa (node, Na::lufsAutoPlay, true);

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    playHead.isPlaying = true;
    // The node now holds a PLAYING decided under auto play. takeOverPlayState is left out on
    // purpose, so that the user's change comes in between.
    node.processBlock (buffer, midi);

    // Auto play ends before the pause is written; the other way round, the pause would be set
    // while the transport still governed the play state.
    NodeRig::setNa (node, Na::lufsAutoPlay, false);
    NodeRig::setNa (node, Na::lufsPlay, static_cast<int> (PlayState::PAUSED));
    // The first call after the user's pause is the one that could bring the old PLAYING back.
    node.takeOverPlayState();

    // The host is still playing during these blocks, so they also show that the transport no
    // longer has a say.
    for (int n = 0; n < 4; ++n)
    {
        node.processBlock (buffer, midi);
        node.takeOverPlayState();
    }

    // The node's state, the parameter and the engine's request are checked one by one, since a
    // late hand-over could change one and leave the others.
    EXPECT_EQ (node.getLufsPlayState(), static_cast<int> (PlayState::PAUSED));
    EXPECT_EQ (static_cast<int> (NodeRig::na (node, Na::lufsPlay)), static_cast<int> (PlayState::PAUSED));
    EXPECT_EQ (node.getLufsPipeline().engine().getRequestedPlayState(), PlayState::PAUSED);

    node.releaseResources();
    node.setPlayHead (nullptr);
}

// Runs the same steps under two wrappers with a stopped transport. Only the wrapper type decides
// whether the user's PLAYING (2) survives or becomes PAUSED (3).
TEST (NodeProcessor, InAStandaloneProgramAutoPlayLeavesPlayToTheUserWhileADawStillPausesIt)
{
    const struct
    {
        juce::AudioProcessor::WrapperType type;
        int expected;
    } cases[] { { juce::AudioProcessor::wrapperType_Standalone, 2 }, { juce::AudioProcessor::wrapperType_VST3, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (c.type));
        ScopedSegmentName name ("processorStandalone");

        // JUCE names the wrapper while the processor is constructed.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.type);
        auto node = std::make_unique<DwisNodePluginInstance>();
        // Reset at once, so that nodes constructed later do not inherit this type.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (node->wrapperType, c.type);

        // JUCE's standalone program gives a position that never plays.
        FakePlayHead playHead;
        node->setPlayHead (&playHead);
        node->prepareToPlay (rate, blockSize);
        NodeRig::setNa (*node, Na::measureTypeFlags, Kinds::loudness << 16);
        NodeRig::setNa (*node, Na::lufsAutoPlay, true);

        // The user starts the measurement.
        NodeRig::setNa (*node, Na::lufsPlay, 2);

        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;

        // The hand-over comes once, after several blocks, so what counts is the state the blocks
        // settle on.
        for (int n = 0; n < 4; ++n)
            node->processBlock (buffer, midi);

        node->takeOverPlayState();

        EXPECT_EQ (node->getLufsPlayState(), c.expected);
        EXPECT_EQ (static_cast<int> (NodeRig::na (*node, Na::lufsPlay)), c.expected);
        EXPECT_EQ (static_cast<int> (node->getLufsPipeline().engine().getRequestedPlayState()), c.expected);

        node->releaseResources();
        // The play head is declared after the node and so is destroyed first; clearing the pointer
        // keeps the node from holding on to it.
        node->setPlayHead (nullptr);
    }
}

// Each case uses a fresh node and compares the node's own parameter with what a main reads from
// its slot.
TEST (NodeProcessor, TakesTheHostsTrackColourWithFullAlphaButNotBlackOrWhite)
{
    struct Case
    {
        std::uint32_t hostColour;
        std::uint32_t expected;
    };

    // The colour a node shows as long as no acceptable one has come from the host.
    constexpr auto untouched = 0xFFE3A018u;

    // Black and white are recognised by their colour part alone: 0x00FFFFFF is refused just like
    // 0xFFFFFFFF. An accepted colour gets full alpha, so 0x12345678 becomes 0xFF345678.
    for (const auto& c : { Case { 0xFF000000u, untouched }, Case { 0x00000000u, untouched }, Case { 0xFFFFFFFFu, untouched },
                           Case { 0x00FFFFFFu, untouched }, Case { 0x12345678u, 0xFF345678u }, Case { 0xFF00A0B0u, 0xFF00A0B0u } })
    {
        SCOPED_TRACE (juce::String::toHexString (static_cast<int> (c.hostColour)).toStdString());
        NodeRig rig ("processorColour");
        auto& node = rig.addNode();
        node.updateTrackProperties ({ "Drums", juce::Colour (c.hostColour) });
        // The new properties are looked at only after the pending messages have run.
        qs::test::pumpPendingMessages();

        // The parameter holds the colour as a signed int, so it goes through int before it is
        // compared as unsigned.
        EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (NodeRig::na (node, Na::instanceColour))), c.expected);
        EXPECT_EQ (rig.main.access().colour (NodeRig::slotOf (node)), c.expected);
        // The name is taken in all six cases, also where the colour is refused.
        EXPECT_EQ (NodeRig::na (node, Na::instanceLabel).toString(), "Drums");
    }
}

// The user names a node ("Lead Vox", in a main's node list) and recolours it; the host reports the
// track without a name (JUCE's VST3 wrapper hands on a track context without its name as an empty
// name: a host that reports only a new colour), or the track's colour again with its new name. The
// user's name stays while no name comes, and the user's colour while the track keeps its colour; a
// new name and a new colour are the track's, which the node takes.
TEST (NodeProcessor, AUsersNameAndColourStayWhileTheHostReportsNoNameAndTheTracksColourAgain)
{
    NodeRig rig ("processorUsersNameAndColour");
    auto& node = rig.addNode();
    // Ticks the node once and then expects the same name and colour in its parameters and in its
    // slot, so a change that reached only one side fails.
    const auto shows = [&] (const juce::String& name, std::uint32_t colour, const char* when)
    {
        NodeRig::tick (node);
        EXPECT_EQ (NodeRig::na (node, Na::instanceLabel).toString(), name) << when;
        EXPECT_EQ (rig.main.access().label (NodeRig::slotOf (node)), name.toStdString()) << when;
        EXPECT_EQ (static_cast<std::uint32_t> (static_cast<int> (NodeRig::na (node, Na::instanceColour))), colour) << when;
        EXPECT_EQ (rig.main.access().colour (NodeRig::slotOf (node)), colour) << when;
    };

    node.updateTrackProperties ({ "Audio 1", juce::Colour (0xFF2080C0u) });
    NodeRig::tick (node, DwisNode_ShmWriter::syncTicks);
    // Written from the main's side straight into the slot; the tick inside shows has to bring it
    // into the node's parameters.
    rig.main.access().setLabel (NodeRig::slotOf (node), "Lead Vox");
    rig.main.access().setColour (NodeRig::slotOf (node), 0xFFC04020u);
    shows ("Lead Vox", 0xFFC04020u, "the user's");

    // The track's colour equals the one the host reported before, though it differs from the one
    // shown. The node must compare with the last report and not with its present colour, or it
    // would undo the user's choice.
    node.updateTrackProperties ({ {}, juce::Colour (0xFF2080C0u) });
    shows ("Lead Vox", 0xFFC04020u, "no name, the track's colour");

    node.updateTrackProperties ({ {}, juce::Colour (0xFF10A040u) });
    shows ("Lead Vox", 0xFF10A040u, "no name, a new colour");

    // The user recolours the node again, after which the host repeats 0xFF10A040. Name and colour
    // are decided separately: "Drums" is new and is taken, the colour is not and stays the user's.
    rig.main.access().setColour (NodeRig::slotOf (node), 0xFFC04020u);
    node.updateTrackProperties ({ "Drums", juce::Colour (0xFF10A040u) });
    shows ("Drums", 0xFFC04020u, "a new name, the track's colour");
}

// A table of settings, each with a test of the engine it ends up in. A refused value has to leave
// a defined setting behind, such as level mode 0 for the value 5.
TEST (NodeProcessor, PassesSettingsToTheEnginesAndRefusesValuesTheyCannotTake)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const std::uint8_t grid48[9] { 0x00, 0xF4, 0xE8, 0xDC, 0xD0, 0xC4, 0xB8, 0xAC, 0xD0 };
    const std::uint8_t grid96[9] { 0x00, 0xF4, 0xE8, 0xDC, 0xD0, 0xC4, 0xB8, 0xAC, 0xA0 };

    struct Case
    {
        const char* what;
        int id;
        juce::var value;
        // Takes the node as non-const, because some settings become visible only after the check
        // has called publish.
        std::function<bool (DwisNodePluginInstance&)> holds;
    };

    const auto fallRate = [] (DwisNodePluginInstance& n) { return n.getFftPipeline().engine().getSpectrumResponse().getFallRate(); };

    // The two known grids give a fall rate of a third of their depth: 48 / 3 = 16 and 96 / 3 = 32.
    // Both refused values, a block one byte short and a plain number, give 24.
    const std::vector<Case> cases {
        { "grid down to -48 dB", Na::rtaScale, juce::var (grid48, 9), [=] (auto& n) { return fallRate (n) == 16.0f; } },
        { "grid down to -96 dB", Na::rtaScale, juce::var (grid96, 9), [=] (auto& n) { return fallRate (n) == 32.0f; } },
        { "grid of other marks", Na::rtaScale, juce::var (grid96, 8), [=] (auto& n) { return fallRate (n) == 24.0f; } },
        { "grid that is no block", Na::rtaScale, 0xA0, [=] (auto& n) { return fallRate (n) == 24.0f; } },
        { "integration time 2", Na::lufsIntegrationTime, 2, [] (auto& n)
          {
              // The engine's timer shows the new integration time only after a publish, so reading
              // it directly would return the earlier value.
              n.getLufsPipeline().engine().publish (0.01);
              return n.getLufsPipeline().engine().getTimer() == 20000;
          } },
        { "integration time 7", Na::lufsIntegrationTime, 7, [] (auto& n)
          {
              n.getLufsPipeline().engine().publish (0.01);
              return n.getLufsPipeline().engine().getTimer() == 1; // setting 0, the node's default
          } },
        { "RMS levels", Na::levelRms, 1, [] (auto& n) { return n.getLevelPipeline().engine().getMode() == 1; } },
        { "a level mode that is none", Na::levelRms, 5, [] (auto& n) { return n.getLevelPipeline().engine().getMode() == 0; } },
        { "Dorrough type 4", Na::dorrType, 4, [] (auto& n) { return n.getDorrPipeline().engine().getScaleType() == 4; } },
        { "Dorrough type 99", Na::dorrType, 99, [] (auto& n) { return n.getDorrPipeline().engine().getScaleType() == 0; } },
        { "Dorrough shift -6", Na::dorrReferenceShift, -6.0, [] (auto& n) { return n.getDorrPipeline().engine().getReferenceShift() == -6.0f; } },
        { "Dorrough shift NaN", Na::dorrReferenceShift, nan, [] (auto& n) { return n.getDorrPipeline().engine().getReferenceShift() == 0.0f; } },
        { "Dorrough shift infinite", Na::dorrReferenceShift, inf, [] (auto& n) { return n.getDorrPipeline().engine().getReferenceShift() == 0.0f; } },
        { "Dorrough hold 2", Na::dorrPeakHoldTimeId, 2, [] (auto& n) { return n.getDorrPipeline().engine().getRequestedHoldMode() == 2; } },
        { "K-20", Na::kmtrMode, 2, [] (auto& n)
          {
              // The K scale is also taken over in publish. Mode 2 gives an offset of 20 dB, and
              // the unknown mode 9 below falls back to the 12 dB of K-12.
              n.getKmtrPipeline().engine().publish (0.01);
              return n.getKmtrPipeline().engine().getOffset() == 20.0f;
          } },
        { "a K scale that is none", Na::kmtrMode, 9, [] (auto& n)
          {
              n.getKmtrPipeline().engine().publish (0.01);
              return n.getKmtrPipeline().engine().getOffset() == 12.0f;
          } },
        { "ITU-R weighting", Na::kmtrItur, 1, [] (auto& n)
          {
              n.getKmtrPipeline().engine().publish (0.01);
              return n.getKmtrPipeline().engine().isWeightingOn();
          } },
        { "play state 9", Na::lufsPlay, 9, [] (auto& n) { return n.getLufsPlayState() == 0; } },
        { "play state PLAYING", Na::lufsPlay, 2, [] (auto& n) { return n.getLufsPipeline().engine().getRequestedPlayState() == PlayState::PLAYING; } },
        { "short-term minimum infinite", Na::lufsShortMin, -inf, [] (auto& n)
          {
              // Publishing makes the engine work with whatever it was given, so an infinite limit
              // that slipped through would take effect here.
              n.getLufsPipeline().engine().publish (0.01);
              return true; // ignored: nothing to see but that nothing broke
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedSegmentName name ("processorSettings");
        // A new node for each case keeps one setting from hiding another. It is not prepared, so
        // settings have to be accepted before any prepareToPlay.
        DwisNodePluginInstance node;
        NodeRig::setNa (node, c.id, c.value);
        EXPECT_TRUE (c.holds (node));
    }
}

// Runs the same programme twice and compares the highest value a main could have read for each
// field.
TEST (NodeProcessor, PublishesTheSamePeaksAtAnyHostBlockSize)
{
    // A -30 dBFS tone with a 10 ms burst at -3 dBFS, 2.048 s, pushed in blocks of 64 and of 16384
    // samples with one worker pass per block: a pass over a large block takes many frames, and the
    // burst's peaks must reach the slot however many frames the pass took.
    constexpr int length = 98304;
    const auto programme = [&]
    {
        // Both host block sizes divide the length without rest: 98304 is 1536 * 64 and 6 * 16384.
        // The burst, samples 40000 to 40479, lies wholly inside the third large block and is long
        // over when that block's single pass publishes.
        juce::AudioBuffer<float> b (2, length);

        for (int n = 0; n < length; ++n)
        {
            const auto burst = n >= 40000 && n < 40480;
            // The factors are 10^(-3/20) and 10^(-30/20). A 1 kHz period is 48 samples, so a
            // sample falls exactly on each crest and the sample peak equals the amplitude.
            const auto v = static_cast<float> ((burst ? 0.70794578 : 0.031622777) * std::sin (qs::test::signals::twoPi * 1000.0 * n / rate));
            b.setSample (0, n, v);
            b.setSample (1, n, -v);
        }

        return b;
    }();

    using Codec = juce::ShmPayloadCodec;

    const auto highestPublished = [&] (int hostBlock)
    {
        NodeRig rig ("processorBlockSizes" + std::to_string (hostBlock));
        auto& node = rig.addNode();
        node.setPlayConfigDetails (2, 2, rate, hostBlock);
        node.prepareToPlay (rate, hostBlock);
        node.getMeterWorker().setEnabled (false);
        // With the writer's timer stopped, its ticks come from the test alone and cannot fall at
        // random between blocks.
        node.getShmWriter().stopTimer();
        rig.request (node, 7, Kinds::levels, Kinds::levels | Kinds::kMeter | Kinds::loudness | Kinds::vuNeedles | Kinds::dorrough | Kinds::spectrum);
        // Lets the node take up the request before the first block. No tick follows in the loop,
        // so the records read there have to reach the slot without one.
        NodeRig::tick (node);

        std::map<std::string, float> highest;
        const auto keep = [&highest] (const std::string& field, float v)
        {
            // emplace stores the first value of a field as it is, however low, and later ones only
            // raise it.
            auto [it, inserted] = highest.emplace (field, v);

            if (! inserted)
                it->second = std::max (it->second, v);
        };

        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += hostBlock)
        {
            // A fresh buffer for each block, since processBlock may overwrite what it is given.
            juce::AudioBuffer<float> block (2, hostBlock);
            block.copyFrom (0, 0, programme, 0, start, hostBlock);
            block.copyFrom (1, 0, programme, 1, start, hostBlock);
            node.processBlock (block, midi);
            runPass (node, hostBlock / rate);

            const auto slot = NodeRig::slotOf (node);
            juce::ShmPayload payload {};

            // A read can fail while nothing has been published yet; the field then simply has no
            // entry for this block. The same holds for the reads below.
            if (rig.main.access().readRecord (slot, Kinds::levels, payload))
            {
                Codec::Levels r;
                Codec::decode (payload, r);
                keep ("level", r.level[0]);
                // Some fields are read from the second channel. It is the inverted first, so its
                // peaks are equal in size and both channels get covered.
                keep ("clip", r.clip[1]);
            }

            if (rig.main.access().readRecord (slot, Kinds::kMeter, payload))
            {
                Codec::Kmeter r;
                Codec::decode (payload, r);
                keep ("kmeter peak", r.peak[1]);
            }

            if (rig.main.access().readRecord (slot, Kinds::loudness, payload))
            {
                Codec::Lufs r;
                Codec::PlayState s;
                Codec::decode (payload, r, s);
                keep ("true peak", static_cast<float> (r.truePeak));
                keep ("momentary", r.momentary);
            }

            if (rig.main.access().readRecord (slot, Kinds::vuNeedles, payload))
            {
                Codec::Vu r;
                Codec::decode (payload, r);
                keep ("vu peak", r.peakNeedle[0]);
            }

            if (rig.main.access().readRecord (slot, Kinds::dorrough, payload))
            {
                Codec::Dorrough r;
                Codec::decode (payload, r);
                keep ("dorrough peak", r.peak[1]);
            }

            if (rig.main.access().readRecord (slot, Kinds::spectrum, payload))
            {
                Codec::Spectrum r { std::vector<float> (30, -180.0f) };
                Codec::decode (payload, r);
                // The field is the loudest of all bands, which for this programme is where the
                // tone lies.
                keep ("1 kHz band", *std::max_element (r.bands.begin(), r.bands.end()));
            }
        }

        node.releaseResources();
        return highest;
    };

    const auto small = highestPublished (64);
    EXPECT_NEAR (small.at ("level"), -3.0f, 0.1f);
    // -3 dBFS reads -3 + 12 = 9 on the K-12 scale.
    EXPECT_NEAR (small.at ("kmeter peak"), 9.0f, 0.1f); // K-12
    EXPECT_NEAR (small.at ("vu peak"), -3.0f, 0.1f);
    EXPECT_NEAR (small.at ("dorrough peak"), -3.0f, 0.1f);
    EXPECT_NEAR (small.at ("true peak"), -3.0f, 0.5f); // the burst starts and stops with a step

    const auto large = highestPublished (16384);
    // Checked first, so that a field the large blocks never delivered fails here and at() below
    // finds each name.
    ASSERT_EQ (large.size(), small.size());

    for (const auto& [field, value] : small)
        EXPECT_NEAR (large.at (field), value, 1.0e-3) << field;
}

//==============================================================================
// A host may give blocks larger than it announced at its prepare: in real time, with one worker pass
// per block, what a main reads of every kind of the node is still the tone's.

namespace
{

struct NodeLargeBlockCase
{
    int announced; // the block size the node is prepared for
    int given;     // the block size the host then gives
};

class NodeProcessorBeyondTheAnnouncedBlockSize : public ::testing::TestWithParam<NodeLargeBlockCase>
{
};

} // namespace

// Reads each kind once after the last block, by which time audio lost inside the oversized blocks
// would show as a wrong level or correlation.
TEST_P (NodeProcessorBeyondTheAnnouncedBlockSize, AMainReadsTheToneOfEveryKind)
{
    const auto c = GetParam();
    constexpr double toneHz = rate / 4096.0 * 85.0; // on a bin of the spectrum's FFT (996.1 Hz)
    const auto toneDb = static_cast<float> (20.0 * std::log10 (0.5));

    // Both sizes go into the name, so the six cases do not share a segment.
    NodeRig rig ("processorLargeBlocks" + std::to_string (c.announced) + "_" + std::to_string (c.given));
    auto& node = rig.addNode();
    node.setPlayConfigDetails (2, 2, rate, c.announced);
    node.prepareToPlay (rate, c.announced);
    node.getMeterWorker().setEnabled (false);
    node.getShmWriter().stopTimer();
    rig.request (node, 7, Kinds::levels, Kinds::kMeter | Kinds::levels | Kinds::loudness | Kinds::spectrum | Kinds::correlation30
                                             | Kinds::correlation10 | Kinds::correlation3 | Kinds::vuNeedles | Kinds::dorrough);
    NodeRig::tick (node);

    // The tone with R = -L, 5.5 s.
    juce::AudioBuffer<float> block (2, c.given);
    juce::MidiBuffer midi;

    // 262144 samples are a whole number of blocks for the three sizes given: 32 of 8192, 16 of
    // 16384 or 4 of 65536. The phase comes from the running position, so the tone is unbroken
    // across blocks.
    for (std::int64_t first = 0; first + c.given <= 4 * 65536; first += c.given)
    {
        for (int i = 0; i < c.given; ++i)
        {
            const auto v = static_cast<float> (0.5 * std::sin (qs::test::signals::twoPi * toneHz * static_cast<double> (first + i) / rate));
            block.setSample (0, i, v);
            block.setSample (1, i, -v);
        }

        node.processBlock (block, midi);
        runPass (node, c.given / rate);
    }

    using Codec = juce::ShmPayloadCodec;
    const auto slot = NodeRig::slotOf (node);
    juce::ShmPayload payload {};

    ASSERT_TRUE (rig.main.access().readRecord (slot, Kinds::spectrum, payload));
    Codec::Spectrum spectrum { std::vector<float> (30, -180.0f) };
    Codec::decode (payload, spectrum);
    size_t toneBand = 0;

    // Looks for the band whose centre is less than a sixth of an octave from the tone, half the
    // width of a third-octave band. A centre at 1000 Hz, for example, is only 0.006 octaves away.
    for (int b = 0; b < juce::qs::dsp_meter::MData_FFT::numBands; ++b)
        if (std::abs (std::log2 (juce::qs::dsp_meter::SpectrumBandAnalyser::bandCentreHz (b) / toneHz)) < 1.0 / 6.0)
            toneBand = static_cast<size_t> (b);

    EXPECT_NEAR (spectrum.bands[toneBand], toneDb, 0.3f) << "spectrum band " << toneBand;

    for (const auto kind : { Kinds::correlation30, Kinds::correlation10, Kinds::correlation3 })
    {
        ASSERT_TRUE (rig.main.access().readRecord (slot, kind, payload));
        const auto& engine = node.getCorrelationPipeline (kind)->engine();
        // The band vector is sized from the engine before decoding, since the number of bands is
        // asked of each correlation engine.
        Codec::Correlation correlation { 0.0f, std::vector<float> (static_cast<size_t> (engine.getBandCount()), 0.0f) };
        Codec::decode (payload, correlation);
        // The right channel is the inverted left, so the correlation is -1 whatever the level.
        EXPECT_NEAR (correlation.value, -1.0f, 0.02f) << "correlation kind " << kind;

        // Bounded by the engine's bands as well as by the number a payload can carry; bands beyond
        // that do not reach the main.
        for (int b = 0; b < std::min (engine.getBandCount(), static_cast<int> (Codec::maxCorrelationBands)); ++b)
        {
            // The lower edge belongs to the band and the upper does not, so a tone exactly on an
            // edge counts for one band. The other bands hold next to nothing of the tone, so their
            // values are not checked.
            if (toneHz >= engine.getBandLowerEdgeHz (b) && toneHz < engine.getBandUpperEdgeHz (b))
            {
                EXPECT_NEAR (correlation.bands[static_cast<size_t> (b)], -1.0f, 0.02f) << "correlation kind " << kind << ", band " << b;
            }
        }
    }

    ASSERT_TRUE (rig.main.access().readRecord (slot, Kinds::levels, payload));
    Codec::Levels levels;
    Codec::decode (payload, levels);
    EXPECT_NEAR (levels.level[0], toneDb, 0.1f);

    ASSERT_TRUE (rig.main.access().readRecord (slot, Kinds::kMeter, payload));
    Codec::Kmeter kMeter;
    Codec::decode (payload, kMeter);
    EXPECT_NEAR (kMeter.peak[1], toneDb + 12.0f, 0.1f); // K-12

    ASSERT_TRUE (rig.main.access().readRecord (slot, Kinds::vuNeedles, payload));
    Codec::Vu needles;
    Codec::decode (payload, needles);
    EXPECT_NEAR (needles.peakNeedle[0], toneDb, 0.1f);

    ASSERT_TRUE (rig.main.access().readRecord (slot, Kinds::dorrough, payload));
    Codec::Dorrough dorrough;
    Codec::decode (payload, dorrough);
    EXPECT_NEAR (dorrough.peak[1], toneDb, 0.1f);

    ASSERT_TRUE (rig.main.access().readRecord (slot, Kinds::loudness, payload));
    Codec::Lufs loudness;
    Codec::PlayState state;
    Codec::decode (payload, loudness, state);
    // A sine's mean square is 3 dB below its peak, and adding the power of two equal channels
    // gives the 3 dB back: -9.03 + 3.01 = -6.02. Powers are added, so the opposite polarity
    // cancels nothing.
    EXPECT_NEAR (loudness.momentary, toneDb, 0.1f); // both channels at the tone's level read as one at full scale

    node.releaseResources();
}

// The last argument builds each case's name, such as 512_given8192, from letters, digits and
// underscores, the characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P (AnnouncedAndGiven, NodeProcessorBeyondTheAnnouncedBlockSize,
                          ::testing::Values (NodeLargeBlockCase { 512, 8192 }, NodeLargeBlockCase { 512, 16384 }, NodeLargeBlockCase { 512, 65536 },
                                             NodeLargeBlockCase { 1024, 8192 }, NodeLargeBlockCase { 1024, 16384 }, NodeLargeBlockCase { 1024, 65536 }),
                          [] (const auto& info) { return std::to_string (info.param.announced) + "_given" + std::to_string (info.param.given); });

//==============================================================================
namespace
{

/** What a main plug-in reads of a node's loudness record after twenty seconds of stereo noise whose
    level steps every 2.3 s, pushed in 8192-sample blocks through the node (every kind requested) with
    its real worker:
    offline back to back, or in real time with each block waiting until the worker took every hop. */
juce::ShmPayloadCodec::Lufs publishedLoudnessOf (bool offline)
{
    constexpr int hostBlock = 8192;
    constexpr int length = 20 * 48000;
    // Static, so both runs are fed the very same samples and the noise is made only once.
    static const auto programme = []
    {
        const auto noise = qs::test::signals::noise (length, 1.0, 99u);
        juce::AudioBuffer<float> b (2, length);

        for (int i = 0; i < length; ++i)
        {
            constexpr float gains[] { 0.01f, 0.3f, 0.05f, 0.6f, 0.02f };
            // A step lasts 2.3 * 48000 = 110400 samples. Twenty seconds hold nine stretches, the
            // last one cut short, so the five gains are run through almost twice.
            const auto gain = gains[static_cast<int> (i / (2.3 * rate)) % 5];
            b.setSample (0, i, gain * noise[static_cast<size_t> (i)]);
            // The second channel is the same noise read 4801 samples later, wrapping at the end,
            // so the channels differ without a second generator.
            b.setSample (1, i, gain * noise[static_cast<size_t> ((i + 4801) % length)]);
        }

        return b;
    }();

    NodeRig rig (offline ? "processorOffline" : "processorPaced");
    auto& node = rig.addNode();
    // Set before the prepare, so the node knows its mode when it is set up.
    node.setNonRealtime (offline);
    node.prepareToPlay (rate, hostBlock);
    // Every kind, so that the worker has more to do than the pushes: a render runs ahead of it.
    rig.request (node, 7, Kinds::loudness, 0x07F6);
    NodeRig::tick (node);
    NodeRig::setNa (node, Na::lufsPlay, static_cast<int> (PlayState::PLAYING));

    auto& pipeline = node.getLufsPipeline();
    auto& engine = pipeline.engine();
    // Only the loudness pipeline is watched, as its record is the one compared.
    const auto workerTookEveryHop = [&] { return pipeline.hopsWaiting() == 0; };
    // The state asked for and the state the engine is in are separate. Pushing audio before the
    // engine has switched could leave the start of the programme out of one run and not the other.
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return engine.getPlayState() == PlayState::PLAYING; }, 60000));

    juce::AudioBuffer<float> block (2, hostBlock);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += hostBlock)
    {
        const auto n = std::min (hostBlock, length - start);
        // The last block is shorter: 117 blocks of 8192 leave 1536 samples. Shrinking keeps the
        // memory already allocated.
        block.setSize (2, n, false, false, true);

        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, programme, c, start, n);

        node.processBlock (block, midi);

        // Waiting here makes the paced run: the worker never falls behind by more than one block.
        // Offline the next block follows at once, and the audio must still all be measured.
        if (! offline)
        {
            EXPECT_TRUE (qs::test::pumpMessagesUntil (workerTookEveryHop, 60000));
        }
    }

    // Every record taken, then a whole pass published after the last of them.
    EXPECT_TRUE (qs::test::pumpMessagesUntil (workerTookEveryHop, 60000));
    // Two more publishes are needed, because one may already be under way when the count is read
    // and might not include the last hops. The second is certain to begin after them.
    const auto published = engine.getPublishCount();
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return engine.getPublishCount() >= published + 2; }, 60000));
    node.releaseResources();

    juce::ShmPayload payload {};
    // Read after the release, so the slot must still hold the last published record.
    EXPECT_TRUE (rig.main.access().readRecord (NodeRig::slotOf (node), Kinds::loudness, payload));
    juce::ShmPayloadCodec::Lufs record;
    juce::ShmPayloadCodec::PlayState state;
    juce::ShmPayloadCodec::decode (payload, record, state);
    EXPECT_EQ (state, PlayState::PLAYING);
    return record;
}

} // namespace

TEST (NodeProcessorThreaded, AnOfflineRenderPushedBackToBackPublishesWhatAPacedRunPublishes)
{
    const auto paced = publishedLoudnessOf (false);
    const auto rendered = publishedLoudnessOf (true);

    // These bounds make sure the paced run measured something; otherwise two empty records would
    // pass the comparisons below.
    EXPECT_GT (paced.integrated, -40.0f);
    EXPECT_GT (paced.loudnessRange, 5.0f);
    EXPECT_GT (paced.truePeakMax, -10.0f);
    // Compared exactly and not within a tolerance: the same samples went in, so the timing of the
    // pushes must leave no trace in the results.
    EXPECT_EQ (rendered.integrated, paced.integrated);
    EXPECT_EQ (rendered.loudnessRange, paced.loudnessRange);
    EXPECT_EQ (rendered.truePeakMax, paced.truePeakMax);
    EXPECT_EQ (rendered.momentaryMax, paced.momentaryMax);
}
