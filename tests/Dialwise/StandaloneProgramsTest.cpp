// Both plug-ins as their standalone programs run them: a meter plays nothing there, while in a DAW
// the input passes on.

#include "DialwiseNode/DwisNodePluginInstance.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/framework/metering/TestSignals.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ShmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{

constexpr double standaloneRate = 48000.0;
constexpr int standaloneBlock = 480;

// A 997 Hz sine at -12 dBFS.
const float toneAmplitude = juce::Decibels::decibelsToGain (-12.0f);

juce::AudioBuffer<float> toneBlock (int index)
{
    const auto samples = qs::test::signals::sine (997.0, standaloneRate, standaloneBlock * (index + 1), toneAmplitude);
    juce::AudioBuffer<float> block (2, standaloneBlock);

    for (int c = 0; c < 2; ++c)
        block.copyFrom (c, 0, samples.data() + standaloneBlock * index, standaloneBlock);

    return block;
}

enum class Plugin
{
    main,
    node
};

const char* nameOf (Plugin plugin)
{
    return plugin == Plugin::main ? "QS Dialwise" : "QS Dialwise Node";
}

/** The loudest input sample a processor was given. */
struct HeardInput
{
    float loudest = 0.0f;
};

/** A plug-in's processor that notes the loudest sample of its main input before it processes a
    block (on the thread that calls processBlock). */
template <typename Processor>
class Listening final : public Processor
{
public:
    explicit Listening (HeardInput& heardInput) : heard (heardInput) {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const auto inputs = std::min (buffer.getNumChannels(), this->getChannelCountOfBus (true, 0));

        for (int c = 0; c < inputs; ++c)
            heard.loudest = std::max (heard.loudest, buffer.getMagnitude (c, 0, buffer.getNumSamples()));

        Processor::processBlock (buffer, midi);
    }

private:
    HeardInput& heard;
};

/** A processor of `plugin`, of the wrapper type JUCE was told to give the next one. */
std::unique_ptr<juce::AudioProcessor> makeProcessor (Plugin plugin, HeardInput& heard)
{
    if (plugin == Plugin::main)
        return std::make_unique<Listening<qs::test::QuietProcessor>> (heard);

    return std::make_unique<Listening<DwisNodePluginInstance>> (heard);
}

/** A processor of `plugin` as the wrapper of `type` makes it (JUCE names the wrapper while the
    processor is constructed). */
std::unique_ptr<juce::AudioProcessor> makeProcessor (Plugin plugin, HeardInput& heard, juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = makeProcessor (plugin, heard);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

} // namespace

TEST (StandalonePrograms, APluginInAStandaloneProgramPlaysNothingWhileInADawItPassesItsInputOn)
{
    for (const auto plugin : { Plugin::main, Plugin::node })
    {
        for (const auto type : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3 })
        {
            SCOPED_TRACE (juce::String (nameOf (plugin)) + " in " + juce::AudioProcessor::getWrapperTypeDescription (type));
            const qs::test::ScopedSegmentName segmentName ("standaloneOutput");
            HeardInput heard;
            const auto processor = makeProcessor (plugin, heard, type);
            ASSERT_EQ (processor->wrapperType, type);
            processor->prepareToPlay (standaloneRate, standaloneBlock);

            juce::MidiBuffer midi;
            const auto standalone = type == juce::AudioProcessor::wrapperType_Standalone;

            for (int i = 0; i < 10; ++i)
            {
                const auto input = toneBlock (i);
                auto buffer = input;

                qs::test::AllocationCounter allocations;
                processor->processBlock (buffer, midi);
                EXPECT_EQ (allocations.count(), 0u) << "block " << i;

                for (int c = 0; c < 2; ++c)
                    for (int n = 0; n < standaloneBlock; ++n)
                        ASSERT_EQ (buffer.getSample (c, n), standalone ? 0.0f : input.getSample (c, n)) << "block " << i;
            }

            // It measured what it was given all the same.
            EXPECT_NEAR (heard.loudest, toneAmplitude, 0.01f);

            processor->releaseResources();
            qs::test::pumpPendingMessages();
        }
    }
}
