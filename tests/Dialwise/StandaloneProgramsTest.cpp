// Both plug-ins as their standalone programs run them: a meter hears its input from the first start
// and plays nothing, while in a DAW the input passes on; the settings the programs prepare for
// JUCE's standalone holder keep a user's choice of muting the input, and "Save current state..."
// starts from a file that leaves the documents folder free for the presets.

#include "DialwiseNode/DwisNodePluginInstance.h"
#include "framework/standalone/QsStandaloneSettings.h"
#include "platform/UserFolders.h"
#include "tests/Dialwise/QuietProcessor.h"
#include "tests/framework/metering/TestSignals.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ShmTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#if JUCE_MODULE_AVAILABLE_juce_audio_utils
 #include <juce_audio_utils/juce_audio_utils.h>

 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#endif

namespace
{

constexpr double standaloneRate = 48000.0;
constexpr int standaloneBlock = 480;

// A 997 Hz sine at -12 dBFS.
const float standaloneToneGain = juce::Decibels::decibelsToGain (-12.0f);

juce::AudioBuffer<float> toneBlock (int index)
{
    const auto samples = qs::test::signals::sine (997.0, standaloneRate, standaloneBlock * (index + 1), standaloneToneGain);
    juce::AudioBuffer<float> block (2, standaloneBlock);

    for (int c = 0; c < 2; ++c)
        block.copyFrom (c, 0, samples.data() + standaloneBlock * index, standaloneBlock);

    return block;
}

enum class StandalonePlugin
{
    main,
    node
};

const char* programNameOf (StandalonePlugin plugin)
{
    return plugin == StandalonePlugin::main ? "QS Dialwise" : "QS Dialwise Node";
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
std::unique_ptr<juce::AudioProcessor> makeProcessor (StandalonePlugin plugin, HeardInput& heard)
{
    if (plugin == StandalonePlugin::main)
        return std::make_unique<Listening<qs::test::QuietProcessor>> (heard);

    return std::make_unique<Listening<DwisNodePluginInstance>> (heard);
}

/** A processor of `plugin` as the wrapper of `type` makes it (JUCE names the wrapper while the
    processor is constructed). */
std::unique_ptr<juce::AudioProcessor> makeProcessor (StandalonePlugin plugin, HeardInput& heard, juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = makeProcessor (plugin, heard);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

} // namespace

TEST (StandalonePrograms, APluginInAStandaloneProgramPlaysNothingWhileInADawItPassesItsInputOn)
{
    for (const auto plugin : { StandalonePlugin::main, StandalonePlugin::node })
    {
        for (const auto type : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3 })
        {
            SCOPED_TRACE (juce::String (programNameOf (plugin)) + " in " + juce::AudioProcessor::getWrapperTypeDescription (type));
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
            EXPECT_NEAR (heard.loudest, standaloneToneGain, 0.01f);

            processor->releaseResources();
            qs::test::pumpPendingMessages();
        }
    }
}

#if JUCE_MODULE_AVAILABLE_juce_audio_utils

namespace
{

/** Makes the processor that JUCE's standalone holder asks the plug-in entry point for next. */
std::function<std::unique_ptr<juce::AudioProcessor>()> nextStandaloneProcessor;

} // namespace

// The plug-in entry point of this test program, which JUCE's standalone holder calls.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return nextStandaloneProcessor != nullptr ? nextStandaloneProcessor().release() : nullptr;
}

namespace
{

constexpr const char* toneDeviceType = "Test tone";

/** An audio device that plays only when the test asks it to: each `render` is one call of the
    device's audio callback, on the test's thread, with a block of the tone on two input channels. */
class ToneDevice final : public juce::AudioIODevice
{
public:
    ToneDevice() : juce::AudioIODevice ("Tone", toneDeviceType) {}
    ~ToneDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return { "Left", "Right" }; }
    juce::Array<double> getAvailableSampleRates() override { return { standaloneRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { standaloneBlock }; }
    int getDefaultBufferSize() override { return standaloneBlock; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double, int) override
    {
        inputs = ins;
        outputs = outs;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback == nullptr)
            return;

        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }

    void stop() override
    {
        if (auto* stopped = std::exchange (callback, nullptr))
            stopped->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return standaloneBlock; }
    double getCurrentSampleRate() override { return standaloneRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** Block `index` of the tone through the callback; returns the loudest sample it played. */
    float render (int index)
    {
        const auto input = toneBlock (index);
        juce::AudioBuffer<float> output (2, standaloneBlock);
        output.clear();
        callback->audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), 2, output.getArrayOfWritePointers(), 2,
                                                    standaloneBlock, {});
        return std::max (output.getMagnitude (0, 0, standaloneBlock), output.getMagnitude (1, 0, standaloneBlock));
    }

private:
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger inputs, outputs;
    bool opened = false;
};

class ToneDeviceType final : public juce::AudioIODeviceType
{
public:
    ToneDeviceType() : juce::AudioIODeviceType (toneDeviceType) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Tone" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    // The device manager owns what this returns.
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new ToneDevice(); }
};

/** JUCE's standalone holder of `plugin`'s processor, on `settings` as the program prepares them
    (in the test's own home folder `home`, whose documents folder is `home`/Documents), its audio
    played by a tone device. */
class StandaloneHolderRun
{
public:
    StandaloneHolderRun (StandalonePlugin plugin, juce::PropertySet& settings, const juce::File& home)
    {
        juce::QsStandaloneSettings::prepare (settings, programNameOf (plugin), home, home.getChildFile ("Documents"));

        // JUCE names the wrapper itself around this call.
        nextStandaloneProcessor = [this, plugin] { return makeProcessor (plugin, heard); };
        holder = std::make_unique<juce::StandalonePluginHolder> (&settings, false);
        nextStandaloneProcessor = nullptr;

        // The holder takes the stored choice of muting over through a value listener, on the
        // message thread, as it does when the program starts.
        qs::test::pumpPendingMessages();

        // The holder opened the machine's default device, if it has one: it goes, and with it
        // whatever that device played in the meantime.
        auto& devices = holder->deviceManager;
        devices.closeAudioDevice();
        heard = {};
        devices.addAudioDeviceType (std::make_unique<ToneDeviceType>());
        devices.setCurrentAudioDeviceType (toneDeviceType, true);
        device = dynamic_cast<ToneDevice*> (devices.getCurrentAudioDevice());
    }

    ~StandaloneHolderRun()
    {
        holder = nullptr;
        qs::test::pumpPendingMessages();
    }

    HeardInput heard;
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    ToneDevice* device = nullptr;
};

/** A home folder of the test's own, without a documents folder. */
struct StandaloneHome
{
    StandaloneHome() { folder.createDirectory(); }
    ~StandaloneHome() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("qs-standalone-home-" + juce::Uuid().toDashedString());
};

} // namespace

TEST (StandalonePrograms, FedAToneTheyHearItFromTheFirstStartPlayNothingAndKeepAUsersChoiceOfMuting)
{
    const struct
    {
        const char* what;
        std::optional<bool> storedMute;
        bool hears;
    } cases[] {
        { "a first start", std::nullopt, true },
        { "a user who unmuted the input", false, true },
        { "a user who muted the input", true, false },
    };

    for (const auto plugin : { StandalonePlugin::main, StandalonePlugin::node })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (programNameOf (plugin)) + ", " + c.what);
            const qs::test::ScopedSegmentName segmentName ("standaloneHolder");
            const StandaloneHome home;
            juce::PropertySet settings;

            if (c.storedMute)
                settings.setValue ("shouldMuteInput", *c.storedMute);

            StandaloneHolderRun run (plugin, settings, home.folder);
            ASSERT_NE (run.device, nullptr);
            ASSERT_TRUE (run.device->isPlaying());
            EXPECT_EQ (static_cast<bool> (run.holder->getMuteInputValue().getValue()), ! c.hears);

            float loudestOutput = 0.0f;

            for (int i = 0; i < 20; ++i)
                loudestOutput = std::max (loudestOutput, run.device->render (i));

            EXPECT_NEAR (run.heard.loudest, c.hears ? standaloneToneGain : 0.0f, 0.01f);
            EXPECT_EQ (loudestOutput, 0.0f);
        }
    }
}

TEST (StandalonePrograms, SaveCurrentStateInAHomeWithoutDocumentsProposesAFileNamedAfterTheProgramAndLeavesTheDocumentsFolderFree)
{
    for (const auto plugin : { StandalonePlugin::main, StandalonePlugin::node })
    {
        SCOPED_TRACE (programNameOf (plugin));
        const qs::test::ScopedSegmentName segmentName ("standaloneSaveState");
        const StandaloneHome home;
        const auto documents = home.folder.getChildFile ("Documents");
        juce::PropertySet settings;

        StandaloneHolderRun run (plugin, settings, home.folder);

        // What JUCE's dialog proposes, and what it writes when the user accepts the proposal.
        const auto proposed = run.holder->getLastFile();
        EXPECT_EQ (proposed, home.folder.getChildFile (programNameOf (plugin)));
        EXPECT_TRUE (proposed.getParentDirectory().isDirectory());

        juce::MemoryBlock state;
        run.holder->processor->getStateInformation (state);
        ASSERT_TRUE (proposed.replaceWithData (state.getData(), state.getSize()));

        EXPECT_FALSE (documents.exists());
        EXPECT_TRUE (qs::platform::presetsFolder (documents).createDirectory());
    }
}

#endif
