#include "tests/Dialwise/ProcessorTestHelpers.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/framework/metering/TestSignals.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using Kinds = juce::qs::dsp_meter::MeterKindBits;
using qs::test::getNa;
using qs::test::setNa;

/** The node entry of meter 0 of the kind that screen type `type` shows, on a side. */
int entryOfScreenType (int type, int side)
{
    switch (type)
    {
        case 3:                   return 398 + side;
        case 4:                   return 400 + 8 * side;
        case 5: case 6: case 7: case 8: return 416 + 2 * side;
        case 9:                   return 420 + side;
        case 10:                  return 422 + side;
        case 11:                  return 424 + side;
        case 12:                  return 426 + side;
        case 13: case 14:         return 428 + 4 * side;
        case 15:                  return 436 + side;
        default:                  return -1;
    }
}

void showOwn (Dwis_PluginInstance& processor, int side, int type)
{
    qs::test::showScreenType (processor, side, type);
    setNa (processor, entryOfScreenType (type, side), qs::test::ownEntry (processor));
    processor.setScreenMeterSource (juce::qs::dsp_meter::meterKindOfScreenType (type), side, 0, false);
}

/** A host transport that the test starts and stops. */
class SwitchedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }

    bool playing = false;
};

} // namespace

TEST (DialwiseAudio, ProcessBlockAllocatesNothingAndPassesTheAudioThrough)
{
    struct Screens
    {
        int left, right;
    };

    for (const auto& screens : { Screens { 5, 3 }, Screens { 9, 10 }, Screens { 13, 15 }, Screens { 4, 12 }, Screens { 11, 14 } })
    {
        qs::test::QuietProcessor processor;
        SwitchedPlayHead playHead;
        processor.setPlayHead (&playHead);
        showOwn (processor, 0, screens.left);
        showOwn (processor, 1, screens.right);

        // A node feeds the left loudness screen's entry B: that screen follows the transport.
        setNa (processor, 417, qs::test::foreignEntry (processor));

        constexpr int blockSize = 480;
        processor.prepareToPlay (48000.0, blockSize);

        const auto input = qs::test::signals::toBuffer (qs::test::signals::noise (blockSize, 0.8, 17u), 2);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);

        // Every block counts, from the first (which decodes the masks) through the ones in which the
        // transport starts, stops and starts again; the message thread takes the play states over
        // between blocks.
        for (int i = 0; i < 20; ++i)
        {
            playHead.playing = i >= 2 && (i < 8 || i >= 14);
            buffer.makeCopyOf (input, true);

            qs::test::AllocationCounter allocations;
            processor.processBlock (buffer, midi);
            EXPECT_EQ (allocations.count(), 0u) << screens.left << "/" << screens.right << ", block " << i;

            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < blockSize; ++n)
                    ASSERT_EQ (buffer.getSample (c, n), input.getSample (c, n));

            processor.takeOverPlayStates();

            if (i == 2 || i == 8)
            {
                EXPECT_EQ (static_cast<int> (getNa (processor, 369)), i == 2 ? 2 : 3) << "block " << i;
            }
        }

        EXPECT_EQ (midi.getNumEvents(), 1);
        EXPECT_EQ (processor.getLufsPlayState (0), 2);

        processor.releaseResources();
        processor.setPlayHead (nullptr);
        qs::test::pumpPendingMessages();
    }
}

TEST (DialwiseAudio, PrepareSizesThePipelinesForTheLayoutAndTellsTheScreens)
{
    qs::test::QuietProcessor processor;

    // The correlation screens' band counts and smoothing were set before any prepare.
    for (const auto& [kind, bands] : { std::pair { Kinds::correlation30, 30 }, std::pair { Kinds::correlation10, 10 },
                                      std::pair { Kinds::correlation3, 3 } })
    {
        const auto* pipeline = processor.getCorrelationPipeline (kind);
        ASSERT_NE (pipeline, nullptr);
        EXPECT_FALSE (pipeline->isPrepared());
        EXPECT_EQ (pipeline->getBandCount(), bands);
        EXPECT_EQ (pipeline->getTimeConstant(), 100.0f);
    }

    // Mono in, stereo out.
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (processor.setBusesLayout (layout));

    processor.prepareToPlay (44100.0, 300);

    EXPECT_EQ (processor.getFftPipeline().getPreparedChannels(), 1);
    EXPECT_EQ (processor.getLufsPipeline (0).capture().getNumChannels(), 1);
    EXPECT_EQ (processor.getCorrelationPipeline (Kinds::correlation3)->capture().getNumChannels(), 1);
    EXPECT_EQ (processor.getKmtrPipeline().capture().getNumChannels(), 2);
    EXPECT_EQ (processor.getVuPipeline().capture().getNumChannels(), 2);
    EXPECT_EQ (processor.getLevelPipeline().capture().getNumChannels(), 2);
    EXPECT_EQ (processor.getDorrPipeline().capture().getNumChannels(), 2);
    EXPECT_TRUE (processor.getMeterWorker().isEnabled());
    EXPECT_TRUE (processor.getNodesManager().getWorker().isEnabled());
    EXPECT_TRUE (processor.isStereoProcessor());

    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return static_cast<bool> (getNa (processor, 503)); }));

    // Released, neither the meter worker nor the reader of node results runs.
    processor.releaseResources();
    EXPECT_FALSE (processor.getMeterWorker().isEnabled());
    EXPECT_FALSE (processor.getNodesManager().getWorker().isEnabled());
    ASSERT_TRUE (qs::test::pumpMessagesUntil ([&] { return ! static_cast<bool> (getNa (processor, 503)); }));
}

TEST (DialwiseAudio, TheHostsTrackNameBecomesTheLabel)
{
    qs::test::QuietProcessor processor;
    EXPECT_EQ (processor.getInstanceLabel(), "Dialwise");
    EXPECT_EQ (processor.getInstanceColour(), Dwis_NodesManager::defaultColour);
    EXPECT_FALSE (processor.isHostLabelFlagSet());

    juce::AudioProcessor::TrackProperties unknown;
    processor.updateTrackProperties (unknown);
    EXPECT_EQ (processor.getInstanceLabel(), "Dialwise");
    EXPECT_FALSE (processor.isHostLabelFlagSet());

    juce::AudioProcessor::TrackProperties named;
    named.name = "Drums";
    named.colour = juce::Colours::red;
    processor.updateTrackProperties (named);
    EXPECT_EQ (processor.getInstanceLabel(), "Drums");
    EXPECT_EQ (processor.getInstanceColour(), Dwis_NodesManager::defaultColour); // the track's colour is not taken
    EXPECT_TRUE (processor.isHostLabelFlagSet());
}

//==============================================================================
TEST (DialwiseOwnInputThreaded, TheKMeterMeasuresTheProcessorsOwnInput)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double amplitude = 0.5; // -6.02 dBFS

    qs::test::QuietProcessor processor;
    // Without auto play the own loudness measurements need no input: the K-meter runs alone.
    setNa (processor, 370, false);
    setNa (processor, 377, false);
    processor.prepareToPlay (sampleRate, blockSize);

    setNa (processor, 398, qs::test::ownEntry (processor));
    processor.setScreenMeterSource (Kinds::kMeter, 0, 0, false);
    qs::test::showScreenType (processor, 0, 3);
    ASSERT_EQ (processor.getRegisteredKinds(), Kinds::kMeter);

    const auto sine = qs::test::signals::toBuffer (qs::test::signals::sine (997.0, sampleRate, 100 * blockSize, amplitude), 2);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    // The sine repeats: however slowly the worker runs beside the test, the input lasts until the
    // reading holds.
    const auto feedBlock = [&]
    {
        if (position + blockSize > sine.getNumSamples())
            position = 0;

        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, sine, c, position, blockSize);

        processor.processBlock (block, midi);
        position += blockSize;
    };

    // The peak reads on the K-12 scale (NA 24 is 0): -6.02 dBFS + 12 dB.
    const auto peakReaches = [&] (float expectedDb)
    {
        return qs::test::pumpMessagesUntil ([&]
        {
            feedBlock();
            juce::qs::dsp_meter::MData_KMTR<2> data;
            processor.getKmtrPipeline().readForCallingThread (data);
            return std::abs (data.peak[0] - expectedDb) < 0.1f && std::abs (data.peak[1] - expectedDb) < 0.1f;
        });
    };

    const auto dbfs = static_cast<float> (20.0 * std::log10 (amplitude));
    EXPECT_TRUE (peakReaches (dbfs + 12.0f));

    // The screen's K scale reaches the own engine: K-20.
    setNa (processor, 24, 2);
    EXPECT_TRUE (peakReaches (dbfs + 20.0f));
    EXPECT_EQ (processor.getKmtrPipeline().engine().getOffset(), 20.0f);

    processor.releaseResources();
    qs::test::pumpPendingMessages();
}

TEST (DialwiseOwnInputThreaded, AnEntryThatPointsElsewhereLeavesTheKMeterIdle)
{
    qs::test::QuietProcessor processor;
    // Without auto play the own loudness measurements need no input: the K-meter runs alone.
    setNa (processor, 370, false);
    setNa (processor, 377, false);
    processor.prepareToPlay (48000.0, 256);

    setNa (processor, 398, qs::test::foreignEntry (processor));
    processor.setScreenMeterSource (Kinds::kMeter, 0, 0, false);
    qs::test::showScreenType (processor, 0, 3);

    EXPECT_EQ (processor.getRegisteredKinds(), 0);
    EXPECT_EQ (processor.getMeterWorker().getNumPipelines(), 0);
    EXPECT_FALSE (processor.isListeningTo (24));

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    EXPECT_EQ (processor.getKmtrPipeline().capture().getNumReady(), 0);

    processor.releaseResources();
    qs::test::pumpPendingMessages();
}

//==============================================================================
namespace
{

/** What the own loudness pipeline measured of a whole programme. */
struct MeasuredProgramme
{
    float integrated = 0.0f, range = 0.0f, truePeakMax = 0.0f, momentaryMax = 0.0f;
    int recordsLeft = 0;
};

/** Runs twenty seconds of stereo noise whose level steps every 2.3 s (so that any part of it measures
    otherwise than the whole) through the processor's own loudness meter in 8192-sample blocks, with
    the real worker. Offline, the blocks follow each other as fast as the processor returns; in real
    time each block waits until the worker has taken every complete hop, as a real-time pace allows. */
MeasuredProgramme measureProgramme (bool offline)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 8192;
    constexpr int length = 20 * 48000;

    const auto noise = qs::test::signals::noise (length, 1.0, 99u);
    juce::AudioBuffer<float> programme (2, length);

    for (int i = 0; i < length; ++i)
    {
        constexpr float gains[] { 0.01f, 0.3f, 0.05f, 0.6f, 0.02f };
        const auto gain = gains[static_cast<int> (i / (2.3 * rate)) % 5];
        programme.setSample (0, i, gain * noise[static_cast<size_t> (i)]);
        programme.setSample (1, i, gain * noise[static_cast<size_t> ((i + 4801) % length)]);
    }

    qs::test::QuietProcessor processor;
    processor.setNonRealtime (offline);
    processor.prepareToPlay (rate, blockSize);
    showOwn (processor, 0, 5);
    setNa (processor, 369, 2); // PLAYING

    auto& pipeline = processor.getLufsPipeline (0);
    auto& engine = pipeline.engine();
    const auto workerTookEveryHop = [&] { return pipeline.hopsWaiting() == 0; };

    // The worker starts the measurement at its next publish.
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return engine.getPlayState() == juce::qs::dsp_meter::lufs::LufsPlayState::PLAYING; }));

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = std::min (blockSize, length - start);
        block.setSize (2, n, false, false, true);

        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, programme, c, start, n);

        processor.processBlock (block, midi);

        if (! offline)
        {
            EXPECT_TRUE (qs::test::pumpMessagesUntil (workerTookEveryHop));
        }
    }

    // Every record taken, then a whole pass published after the last of them.
    EXPECT_TRUE (qs::test::pumpMessagesUntil (workerTookEveryHop));
    const auto published = engine.getPublishCount();
    EXPECT_TRUE (qs::test::pumpMessagesUntil ([&] { return engine.getPublishCount() >= published + 2; }));

    juce::qs::dsp_meter::MData_LUFS data;
    pipeline.readForCallingThread (data);
    processor.releaseResources();
    qs::test::pumpPendingMessages();

    return { data.integrated, data.loudnessRange, data.truePeakMax, data.momentaryMax, pipeline.hopsWaiting() };
}

} // namespace

TEST (DialwiseOwnInputThreaded, AnOfflineRenderPushedBackToBackMeasuresTheWholeProgramme)
{
    const auto paced = measureProgramme (false);
    const auto rendered = measureProgramme (true);

    EXPECT_GT (paced.integrated, -40.0f);
    EXPECT_GT (paced.range, 5.0f);
    EXPECT_EQ (rendered.integrated, paced.integrated);
    EXPECT_EQ (rendered.range, paced.range);
    EXPECT_GT (paced.truePeakMax, -10.0f);
    EXPECT_EQ (rendered.truePeakMax, paced.truePeakMax);
    EXPECT_EQ (rendered.momentaryMax, paced.momentaryMax);
    EXPECT_EQ (rendered.recordsLeft, paced.recordsLeft);
}
