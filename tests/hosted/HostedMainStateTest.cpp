// The main plug-in's state across a real host: the built VST3 bundle, loaded by JUCE's VST3 hosting,
// saves a state with snapshots and non-default parameters, and a second instance restores it.
//
// A loaded state reaches the plug-in's parameters on the plug-in's own message thread; once they
// have arrived the plug-in tells the host that its state changed. The test waits for that word
// before it reads a state again, so it never reads what the plug-in is still writing.
//
// The plug-in says so from its own message thread, as every JUCE plug-in in a Linux host without an
// open editor does, and Linux hosts take that call from any thread; JUCE's own VST3 host asserts on
// it. This test lets exactly that assertion pass and counts it; every other assertion still fails.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdio>
#include <memory>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

const juce::Identifier valueProperty { "VALUE" };

/** While it lives, the assertion of JUCE 7.0.5's VST3 host on a restartComponent call from a thread
    other than its message thread is counted instead of logged; every other message is printed and an
    assertion among them fails the test, as the test main's logger does. Create it before the
    plug-ins and destroy it after them. */
class RestartOffHostThreadTolerance final : public juce::Logger
{
public:
    RestartOffHostThreadTolerance() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~RestartOffHostThreadTolerance() override { juce::Logger::setCurrentLogger (previous); }

    std::atomic<int> tolerated { 0 };

protected:
    // Any thread: the plug-ins' message threads log through the host's JUCE.
    void logMessage (const juce::String& message) override
    {
        if (message.contains ("JUCE Assertion failure in juce_VST3PluginFormat.cpp:3635"))
        {
            tolerated.fetch_add (1);
            return;
        }

        std::fprintf (stderr, "%s\n", message.toRawUTF8());

        if (message.contains ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }

private:
    juce::Logger* const previous;
};

/** Hears the plug-in say that its state changed (on whichever thread the plug-in says it). */
class StateChangeListener final : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            changes.fetch_add (1);
    }

    std::atomic<int> changes { 0 };
};

std::unique_ptr<juce::AudioPluginInstance> loadMainPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (QS_DIALWISE_VST3).getFullPathName());

    if (found.size() != 1)
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

/** Sets the state and waits until the plug-in has taken all of it over. */
bool restore (juce::AudioPluginInstance& plugin, StateChangeListener& listener, const juce::MemoryBlock& state)
{
    const auto before = listener.changes.load();
    plugin.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    return qs::test::pumpMessagesUntil ([&] { return listener.changes.load() > before; }, 10000);
}

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

/** The plug-in's own state inside the block a VST3 host keeps: an XML document whose "IComponent"
    holds, in base64, the plug-in's state bytes followed by what the format wrapper adds. */
class HostedState
{
public:
    explicit HostedState (const juce::MemoryBlock& hostBlock)
        : xml (juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), static_cast<int> (hostBlock.getSize())))
    {
        if (auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr)
            componentBytes.fromBase64Encoding (component->getAllSubText());
    }

    /** The plug-in's state tree (the wrapper's bytes after it are not part of it). */
    juce::ValueTree tree() const { return juce::ValueTree::readFromData (componentBytes.getData(), componentBytes.getSize()); }

    /** A host block that carries `edited` in place of the plug-in's tree. */
    juce::MemoryBlock with (const juce::ValueTree& edited) const
    {
        const auto ownSize = bytesOf (tree()).getSize();
        auto bytes = bytesOf (edited);
        bytes.append (static_cast<const char*> (componentBytes.getData()) + ownSize, componentBytes.getSize() - ownSize);

        juce::XmlElement copy (*xml);
        copy.getChildByName ("IComponent")->deleteAllTextElements();
        copy.getChildByName ("IComponent")->addTextElement (bytes.toBase64Encoding());

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (copy, block);
        return block;
    }

private:
    std::unique_ptr<juce::XmlElement> xml;
    juce::MemoryBlock componentBytes;
};

juce::ValueTree settingOf (const juce::ValueTree& state, int id)
{
    return state.getChildWithName ("SETTINGS").getChildWithProperty ("PARAM_ID", id);
}

} // namespace

TEST (HostedMainState, SnapshotsAndParametersComeBackInASecondInstance)
{
    RestartOffHostThreadTolerance tolerance;
    auto first = loadMainPlugin();
    auto second = loadMainPlugin();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    StateChangeListener firstListener, secondListener;
    first->addListener (&firstListener);
    second->addListener (&secondListener);

    // The first instance takes a state with varied snapshots, screens, texts and an identity.
    const HostedState initial (stateOf (*first));
    auto edited = initial.tree().createCopy();
    ASSERT_EQ (edited.getType().toString(), "QS_DIALWISE_1_0_0_BUILD");

    for (int slot = 0; slot < 32; ++slot)
        edited.getChild (slot).getChild (0).setProperty (valueProperty, slot % 4 == 0 ? 0.0 : 1.0, nullptr);

    settingOf (edited, 9).setProperty (valueProperty, "Hosted", nullptr);
    settingOf (edited, 18).setProperty (valueProperty, 75, nullptr);
    settingOf (edited, 330).setProperty (valueProperty, "Vocals", nullptr);
    settingOf (edited, 372).setProperty (valueProperty, -16.0, nullptr);
    settingOf (edited, 496).setProperty (valueProperty, juce::Array<juce::var> { 4, 9 }, nullptr);
    settingOf (edited, 510).setProperty (valueProperty, 9, nullptr);
    settingOf (edited, 16).setProperty (valueProperty, 9, nullptr);
    edited.setProperty ("THIS_INSTANCE_LABEL", "Hosted Bus", nullptr);
    edited.setProperty ("THIS_INSTANCE_COLOUR", static_cast<int> (0xff2080c0u), nullptr);

    ASSERT_TRUE (restore (*first, firstListener, initial.with (edited)));

    // What the first instance saves now is the edited state, ENGAGE off from slot 0.
    const auto saved = stateOf (*first);
    EXPECT_TRUE (HostedState (saved).tree().isEquivalentTo (edited));
    EXPECT_EQ (first->getParameters()[0]->getValue(), 0.0f);

    // The second instance restores it whole.
    ASSERT_TRUE (restore (*second, secondListener, saved));
    EXPECT_EQ (stateOf (*second), saved);
    EXPECT_EQ (second->getParameters()[0]->getValue(), 0.0f);

    first->removeListener (&firstListener);
    second->removeListener (&secondListener);
}
