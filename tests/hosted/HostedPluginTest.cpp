// Both plug-ins as a host sees them: the built VST3 bundles, loaded by JUCE's VST3 hosting.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// The two plug-ins' expectations in one shape, so that each parameterised test runs once per
// bundle. The members are bare pointers, so the text behind them has to last for the whole test
// run.
struct BundleCase
{
    const char* bundlePath;
    const char* name;
    const char* description;
};

const BundleCase mainPlugin { QS_DIALWISE_VST3, "QS Dialwise", "Quillstrand Dialwise" };
const BundleCase nodePlugin { QS_DIALWISE_NODE_VST3, "QS Dialwise Node", "Quillstrand Dialwise - Node" };

constexpr double sampleRate = 48000.0;
// Passed as the maximum block size to every instance; no block the tests process is larger.
constexpr int blockSize = 512;

class HostedPlugin : public ::testing::TestWithParam<BundleCase>
{
protected:
    juce::VST3PluginFormat format;

    // Scans the bundle and returns a copy of its one description. If the scan finds none or
    // several, it records a failure and returns a blank description, because a fatal ASSERT cannot
    // be used in a function that returns a value.
    juce::PluginDescription findDescription (const BundleCase& bundle)
    {
        const auto path = juce::File (bundle.bundlePath).getFullPathName();
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, path);

        if (found.size() != 1)
        {
            ADD_FAILURE() << "expected one plug-in in " << path << ", found " << found.size();
            return {};
        }

        // Copied out, because the array deletes its entries when it goes out of scope.
        return *found.getFirst();
    }

    // A failed load is recorded here without ending the test, and null is returned, so callers
    // must assert on the result before using it.
    std::unique_ptr<juce::AudioPluginInstance> instantiate (const juce::PluginDescription& description)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
};

// Channel ch runs at (ch + 1) times the base frequency, so swapped or duplicated channels differ.
// The offset carries the phase from block to block: sample 3 of channel 1 at offset 512 is 0.5 *
// sin (0.031 * 515 * 2).
juce::AudioBuffer<float> makeTestSignal (int channels, int samples, int offset)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, 0.5f * std::sin (0.031f * float (i + offset) * float (ch + 1)));

    return buffer;
}

/** A saved state without what names one live instance: a node's instance id, which two live nodes
    never share, and the display name it shows, which it derives from its label and its slot. */
juce::ValueTree withoutLiveIdentity (const juce::MemoryBlock& hostState)
{
    // JUCE's VST3 host wraps the plug-in's own bytes: XML whose "IComponent" element holds them.
    juce::MemoryBlock state;

    // If the bytes hold no such XML, the state stays empty and the tree read from it is invalid,
    // which the caller has to check.
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
        if (const auto* component = xml->getChildByName ("IComponent"))
            state.fromBase64Encoding (component->getAllSubText());

    // An instance restored from the state of one that lives takes an id of its own.
    auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    tree.removeProperty ("SHM_NODE_INSTANCE_ID", nullptr);
    tree.removeProperty ("SHM_INSTANCE_ID", nullptr);

    // Runs backwards, since removing a child shifts those after it. The loop's tree is a handle to
    // the shared node, so the removal changes the tree returned below.
    for (auto settings : tree)
        for (int i = settings.getNumChildren(); --i >= 0;)
            if (settings.getChild (i)["NAME"].toString() == "DNODE INSTANCE LABEL")
                settings.removeChild (i, nullptr);

    return tree;
}

} // namespace

TEST_P (HostedPlugin, IsFoundWithItsIdentity)
{
    const auto description = findDescription (GetParam());

    EXPECT_EQ (description.name, GetParam().name);
    EXPECT_EQ (description.manufacturerName, "Quillstrand");
    EXPECT_EQ (description.version, "1.0.4");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Analyzer")) << description.category;
}

// The comparison is exact, so the slightest gain change or a delay of one sample fails it.
TEST_P (HostedPlugin, PassesAudioThroughUnchanged)
{
    auto plugin = instantiate (findDescription (GetParam()));
    ASSERT_NE (plugin, nullptr);

    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer midi;

    // Odd block sizes as well as the prepared maximum.
    int offset = 0;
    // The blocks start at offsets 0, 512, 513, 520 and 961, so the tone runs on without a break.
    for (const int samples : { blockSize, 1, 7, 441, blockSize })
    {
        const auto input = makeTestSignal (2, samples, offset);
        // processBlock works in place, so the input is kept apart for the comparison.
        auto buffer = input;
        plugin->processBlock (buffer, midi);
        offset += samples;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samples; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }

    plugin->releaseResources();
}

// Both instances live until the end, so the states are compared without their live identity, and
// the parameter values are then compared one by one.
TEST_P (HostedPlugin, StateRoundTripsIntoASecondInstance)
{
    const auto description = findDescription (GetParam());
    auto first = instantiate (description);
    auto second = instantiate (description);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Change what a host can change, so that the round trip carries something.
    for (auto* parameter : first->getParameters())
        parameter->setValueNotifyingHost (0.0f);
    // Lets messages queued by the parameter changes run before the state is read.
    qs::test::pumpPendingMessages();

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    second->setStateInformation (state.getData(), int (state.getSize()));
    qs::test::pumpPendingMessages();

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    // Two invalid trees count as equivalent, so without this check the comparison below could pass
    // on nothing.
    ASSERT_TRUE (withoutLiveIdentity (state).isValid());
    EXPECT_TRUE (withoutLiveIdentity (restored).isEquivalentTo (withoutLiveIdentity (state)))
        << withoutLiveIdentity (restored).toXmlString() << "\n" << withoutLiveIdentity (state).toXmlString();

    const auto& firstParameters = first->getParameters();
    const auto& secondParameters = second->getParameters();
    ASSERT_EQ (firstParameters.size(), secondParameters.size());
    for (int i = 0; i < firstParameters.size(); ++i)
        EXPECT_EQ (secondParameters[i]->getValue(), firstParameters[i]->getValue()) << i;
}

// Test names may hold no spaces, so the bundles' own names cannot serve. The parameter is a copy
// that keeps the same pointer, so comparing addresses is enough.
INSTANTIATE_TEST_SUITE_P (Bundles, HostedPlugin, ::testing::Values (mainPlugin, nodePlugin),
                          [] (const auto& info) { return std::string (info.param.bundlePath == mainPlugin.bundlePath ? "Main" : "Node"); });

// GoogleTest does not allow TEST and TEST_P to share a suite name, hence the plural.
TEST (HostedPlugins, ExposeOnlyTheirHostParameters)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (mainPlugin.bundlePath).getFullPathName());
    ASSERT_EQ (found.size(), 1);

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;

    // The VST3 wrapper adds its own bypass parameter after ours.
    const auto& parameters = plugin->getParameters();
    // Fatal, because the lines below index both parameters.
    ASSERT_EQ (parameters.size(), 2);
    EXPECT_EQ (parameters[1], plugin->getBypassParameter());
    EXPECT_EQ (parameters[0]->getName (100), "ENGAGE");
    EXPECT_EQ (parameters[0]->getValue(), 1.0f);
    // getText formats the value it is given, not the current one, so both ends can be checked
    // without changing the parameter.
    EXPECT_EQ (parameters[0]->getText (0.0f, 100), "OFF");
    EXPECT_EQ (parameters[0]->getText (1.0f, 100), "ON");
}

// Three instances of each bundle, six in all, are prepared before the first block and then take
// turns block by block.
TEST (HostedPlugins, SeveralInstancesOfBothLiveInOneProcess)
{
    juce::VST3PluginFormat format;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;

    for (const auto* bundle : { &mainPlugin, &nodePlugin })
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, juce::File (bundle->bundlePath).getFullPathName());
        ASSERT_EQ (found.size(), 1);

        for (int i = 0; i < 3; ++i)
        {
            juce::String error;
            auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
            ASSERT_NE (instance, nullptr) << error;
            instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            instance->prepareToPlay (sampleRate, blockSize);
            instances.push_back (std::move (instance));
        }
    }

    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        for (auto& instance : instances)
        {
            const auto input = makeTestSignal (2, blockSize, block * blockSize);
            auto buffer = input;
            instance->processBlock (buffer, midi);
            // One sample per block is enough here; PassesAudioThroughUnchanged compares every
            // sample.
            ASSERT_EQ (buffer.getSample (1, 100), input.getSample (1, 100));
        }

        // Gives the instances' queued messages a chance to run between rounds of audio.
        qs::test::pumpPendingMessages();
    }

    // Every instance is released before the first one is destroyed.
    for (auto& instance : instances)
        instance->releaseResources();

    // Destroy in creation order, not in reverse: no instance may depend on an older one.
    for (auto& instance : instances)
        instance.reset();
}
